#include "ui/text/paragraph.h"

#include "ui/forms/text_binding.h"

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

}  // namespace quenvar
