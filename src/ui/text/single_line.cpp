#include "ui/text/single_line.h"

#include <QLabel>
#include <QPointF>
#include <QStyle>
#include <QTextOption>

namespace quenvar {

QTextLine layOutSingleLine(QTextLayout& layout, const QString& text, const QFont& font,
                           Qt::LayoutDirection direction) {
  QTextOption option(Qt::AlignLeft);
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setText(text);
  layout.setFont(font);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  return line;
}

bool labelAddsOnlyContentsMargins(const QLabel& label) {
  // A buddy changes QLabel's measuring only through a mnemonic: with an "&" in the text the
  // label measures it with its mnemonic shown or hidden; without one, as a label of its own.
  return label.textFormat() == Qt::PlainText && label.margin() == 0 && label.indent() <= 0 &&
         label.frameWidth() == 0 &&
         (label.buddy() == nullptr || !label.text().contains(QLatin1Char('&')));
}

int labelTextFlags(Qt::LayoutDirection direction, Qt::Alignment alignment) {
  return static_cast<int>(QStyle::visualAlignment(direction, alignment) &
                          ~(Qt::AlignVCenter | Qt::AlignHCenter));
}

}  // namespace quenvar
