// Line icons of the account and business screens, drawn on a 24-unit square in one colour with a
// round stroke, so they follow the theme (make them again when the palette changes).
//
//   field->addAction(lineIcon(LineGlyph::lock, theme.scheme.onSurfaceVariant),
//                    QLineEdit::LeadingPosition);
//
// Arrows (log in, log out) point along the reading direction of `rightToLeft`.
//
// bindLineIcon gives a button (its icon) or a label (its picture) a glyph in a colour of the
// theme, drawn again whenever the theme or the layout direction of the widget changes.
//   bindLineIcon(device, LineGlyph::phoneLock, [](const QuenvarTheme& t) { return t.scheme.primary; });
#pragma once

#include "app/screens/app_export.h"

#include <QColor>
#include <QIcon>

#include <functional>

class QPainter;
class QWidget;

namespace quenvar {

enum class LineGlyph {
  person,         // a head and shoulders
  lock,           // a padlock
  eye,            // an open eye
  eyeOff,         // an eye crossed out
  server,         // two stacked server units
  phoneLock,      // a phone with a padlock on its screen
  storefront,     // a shop with an awning
  cloudOff,       // a cloud crossed out
  login,          // an arrow into a door
  logout,         // an arrow out of a door
  addBusiness,    // a storefront with a plus
  upload,         // an arrow up out of a tray
  deleteForever,  // a bin with a cross
  box,            // a closed parcel: goods
  handshake,      // two hands clasped: a service
  lorry,          // a delivery lorry: a supplier
  aeroplane,      // an aeroplane seen from above: travel
  briefcase,      // a briefcase: an office
  barcode,        // bars of a barcode between scanner corners
  listAdd,        // three lines of a list and a plus
};

QUENVAR_APP_EXPORT void paintLineGlyph(QPainter& painter, LineGlyph glyph, const QColor& color,
                                       double size, bool rightToLeft = false);
QUENVAR_APP_EXPORT QIcon lineIcon(LineGlyph glyph, const QColor& color, int size = 20,
                                  bool rightToLeft = false);

struct QuenvarTheme;
using ThemeColor = std::function<QColor(const QuenvarTheme& theme)>;
QUENVAR_APP_EXPORT void bindLineIcon(QWidget* widget, LineGlyph glyph, ThemeColor color,
                                     int size = 20);

}  // namespace quenvar
