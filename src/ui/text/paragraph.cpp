#include "ui/text/paragraph.h"

#include "ui/forms/text_binding.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/quenvar_theme.h"

#include <QLabel>
#include <QPalette>

namespace quenvar {

QLabel* paragraph(const Text& text, const QString& key) {
  auto* label = new QLabel;
  label->setObjectName(key);
  label->setWordWrap(true);
  bindText(label, text);
  return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QLabel* styledLabel(const QString& text, const char* textStyle, const QString& tone,
                    const QString& weight) {
  // A WrappedLabel with its wrapping off measures its line once for both size hints, where a
  // QLabel shapes it three times (and again after each restyle).
  auto* label = new WrappedLabel(text);
  label->setWordWrap(false);
  setStyleRole(label, "textStyle", QString::fromLatin1(textStyle));
  if (!tone.isEmpty()) setStyleRole(label, "tone", tone);
  if (!weight.isEmpty()) setStyleRole(label, "weight", weight);
  return label;
}

}  // namespace quenvar
