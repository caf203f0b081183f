// One line of text laid out as QPainter::drawText lays out a single line, for a widget that
// shapes a text once and draws it many times.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace quenvar {

// Lays out `text` in `layout` as one line: the text's own direction given by `direction`, the line
// at the left of its box (the caller aligns it by placing it), no wrapping, trailing spaces
// counted, the shaping kept for drawing. Returns the line (invalid for an empty layout), to be
// measured (horizontalAdvance, naturalTextWidth, ascent + descent) while `layout` lives.
QUENVAR_APP_EXPORT QTextLine layOutSingleLine(QTextLayout& layout, const QString& text,
                                              const QFont& font, Qt::LayoutDirection direction);

}  // namespace quenvar
