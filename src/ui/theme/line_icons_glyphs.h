// The line icons' glyphs as data: every LineGlyph has a short drawing program (the table is in
// line_icons_glyphs.cpp, with the words it is written in), and one painter runs them. The icons
// themselves (sizes, mirroring, caching) are ui/theme/line_icons.h.
#pragma once

#include "core/line_glyph.h"

class QColor;
class QPainter;

namespace quenvar {

// Draws `glyph` on the 24-unit square of the painter's coordinates in `color`, with a round pen of
// 1.8 units. A `solid` glyph fills its closed shapes and cuts its inner lines out, so it is drawn
// on a transparent layer of its own.
void drawLineGlyph(QPainter& painter, LineGlyph glyph, const QColor& color, bool solid);

}  // namespace quenvar
