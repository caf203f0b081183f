// One line of text laid out as QPainter::drawText lays out a single line, for a widget that
// shapes a text once and draws it many times.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

class QLabel;

namespace quenvar {

// Lays out `text` in `layout` as one line: the text's own direction given by `direction`, the line
// at the left of its box (the caller aligns it by placing it), no wrapping, trailing spaces
// counted, the shaping kept for drawing. Returns the line (invalid for an empty layout), to be
// measured (horizontalAdvance, naturalTextWidth, ascent + descent) while `layout` lives.
QUENVAR_APP_EXPORT QTextLine layOutSingleLine(QTextLayout& layout, const QString& text,
                                              const QFont& font, Qt::LayoutDirection direction);

// For a label that measures its own plain text the way QLabel does: whether QLabel adds nothing
// around that text but the contents margins (plain text, no margin, indent or frame, and no
// mnemonic for a buddy), the only case a label may measure outside QLabel.
QUENVAR_APP_EXPORT bool labelAddsOnlyContentsMargins(const QLabel& label);
// The flags QLabel lays its text out with for QFontMetrics::boundingRect: `alignment` made visual
// for `direction`, centring dropped (in a box as wide as the text it could only round).
QUENVAR_APP_EXPORT int labelTextFlags(Qt::LayoutDirection direction, Qt::Alignment alignment);

}  // namespace quenvar
