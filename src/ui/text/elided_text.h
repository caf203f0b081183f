// One line of text cut to a width, with an ellipsis at its end.
#pragma once

#include "ui/app_export.h"

#include <QFontMetrics>
#include <QString>

namespace quenvar {

// The text as QFontMetrics::elidedText cuts it at its end (Qt::ElideRight: the end of the reading
// order, so the left of a right-to-left line) to fit `width`, always with the ellipsis "…". Qt
// writes three full stops instead when the font's first family lacks the ellipsis, as Noto Sans
// Arabic (the first family of the Dari and Pashto interface) does; the ellipsis is then drawn from
// the next family, and is kept only where it still fits.
QUENVAR_APP_EXPORT QString elidedText(const QFontMetrics& metrics, const QString& text, int width);

}  // namespace quenvar
