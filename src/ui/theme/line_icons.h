// The program's one set of line icons (the names are in core/line_glyph.h): each is drawn on a
// 24-unit square in one colour with a round stroke of 1.8 units, so they follow the theme (make
// them again when the palette changes).
//
//   field->addAction(lineIcon(LineGlyph::lock, theme.scheme.onSurfaceVariant),
//                    QLineEdit::LeadingPosition);
//   label->setPixmap(lineIcon(LineGlyph::badge, colour).pixmap(24));
//
// An icon is drawn again at whatever size and device pixel ratio it is asked for, so it stays
// crisp on any screen; the style greys a disabled one as it does any icon. The glyphs that point
// along the reading direction (login, logout, the chevrons, the back arrow) are mirrored when
// `rightToLeft` is set; the others never are. The solid fill is for a selected tab: the shapes
// are filled and their inner lines cut out.
//
// drawLineIconAhead puts a picture that a page will paint into the application's pixmap cache
// beforehand (in an idle turn), so that the page's first paint blits it instead of drawing it:
// the same glyph, colour, size, direction and fill, at the same device pixel ratio, as the widget
// paints it (a button's icon at its icon size, a row's glyph at its size).
//
// bindLineIcon gives a button (its icon) or a label (its picture) a glyph in a colour of the
// theme, drawn again whenever the theme or the layout direction of the widget changes.
//   bindLineIcon(device, LineGlyph::phoneLock,
//                [](const QuenvarTheme& t) { return t.scheme.primary; });
#pragma once

#include "core/line_glyph.h"
#include "ui/app_export.h"

#include <QColor>
#include <QIcon>

#include <functional>

class QLabel;
class QToolButton;
class QPainter;
class QWidget;

namespace quenvar {

enum class GlyphFill { outline, solid };

// Whether the glyph is mirrored for right-to-left reading.
QUENVAR_APP_EXPORT bool mirrorsRightToLeft(LineGlyph glyph);

// Draws the outlined glyph into the square (0, 0, size, size) of the painter's coordinates.
QUENVAR_APP_EXPORT void paintLineGlyph(QPainter& painter, LineGlyph glyph, const QColor& color,
                                       double size, bool rightToLeft = false);
// The glyph as an icon; `size` is the size it offers (QIcon::availableSizes), and it is drawn
// at the size and pixel ratio each use asks for.
QUENVAR_APP_EXPORT QIcon lineIcon(LineGlyph glyph, const QColor& color, int size = 24,
                                  bool rightToLeft = false, GlyphFill fill = GlyphFill::outline);
// A line icon as one use paints it: `size` logical pixels square, normal (enabled) mode.
struct LineIconPicture {
  LineGlyph glyph;
  QColor color;
  int size = 24;
  bool rightToLeft = false;
  GlyphFill fill = GlyphFill::outline;
};
// Gives the picture kept (the one that such a paint takes).
QUENVAR_APP_EXPORT QPixmap drawLineIconAhead(const LineIconPicture& picture, qreal ratio);
// A label of `size` showing the glyph in the theme's on-surface-variant colour, mirrored when
// `parent` (or the application) reads right to left.
QUENVAR_APP_EXPORT QLabel* lineIconLabel(LineGlyph glyph, QWidget* parent = nullptr, int size = 24);

struct QuenvarTheme;
using ThemeColor = std::function<QColor(const QuenvarTheme& theme)>;
QUENVAR_APP_EXPORT void bindLineIcon(QWidget* widget, LineGlyph glyph, ThemeColor color,
                                     int size = 20);

// Makes `button` a row's menu button: the three-dot glyph, the menu on a click, and no menu
// arrow beside it.
QUENVAR_APP_EXPORT void makeRowMenuButton(QToolButton* button);

}  // namespace quenvar
