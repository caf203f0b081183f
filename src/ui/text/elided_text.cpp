/*
 * Replaces Qt's trailing full stops with one ellipsis where the width allows.
 */
#include "ui/text/elided_text.h"

namespace quenvar {

QString elidedText(const QFontMetrics& metrics, const QString& text, int width) {
  const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
  static const QString kDots = QStringLiteral("...");
  // An uncut text may itself end in three full stops; those stay.
  if (shown == text || !shown.endsWith(kDots)) return shown;
  const QString withEllipsis = shown.chopped(kDots.size()) + QChar(0x2026);
  return metrics.horizontalAdvance(withEllipsis) <= width ? withEllipsis : shown;
}

}  // namespace quenvar
