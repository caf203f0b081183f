/*
 * Draws line glyphs as vector strokes and can turn one into an icon. The shapes use fixed
 * coordinates on a small design square that the painter scales to the wanted size, so one set of
 * numbers serves every size. The icon function runs the same drawing on a transparent pixmap.
 */
#include "onboarding/screens/welcome_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace quenvar {

void paintWelcomeGlyph(QPainter& p, WelcomeGlyph glyph, const QColor& color, double size) {
  if (size <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 24-unit square.
  p.scale(size / 24.0, size / 24.0);
  // The pen width is in design units and scales with the shape: at size 48 the factor is 2, so the
  // stroke comes out 3.6 wide.
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case WelcomeGlyph::openBook: {
      // Two pages meeting at the spine, their top edges curving up to the outer corners.
      QPainterPath left;
      left.moveTo(12, 7);
      left.cubicTo(9.5, 5, 5.5, 4.6, 2.5, 5.5);
      left.lineTo(2.5, 18.5);
      left.cubicTo(5.5, 17.6, 9.5, 18, 12, 20);
      QPainterPath right;
      right.moveTo(12, 7);
      right.cubicTo(14.5, 5, 18.5, 4.6, 21.5, 5.5);
      right.lineTo(21.5, 18.5);
      right.cubicTo(18.5, 17.6, 14.5, 18, 12, 20);
      p.drawPath(left);
      p.drawPath(right);
      p.drawLine(QPointF(12, 7), QPointF(12, 20));
      break;
    }
    case WelcomeGlyph::bolt:
      // The outline is unchanged by a half turn about (12, 12): the tip (13.5, 2) answers to
      // (10.5, 22), and (5, 13.5) to (19, 10.5).
      p.drawPolygon(QPolygonF({QPointF(13.5, 2), QPointF(5, 13.5), QPointF(11.5, 13.5),
                               QPointF(10.5, 22), QPointF(19, 10.5), QPointF(12.5, 10.5)}));
      break;
    case WelcomeGlyph::verifiedShield: {
      QPainterPath shield;
      shield.moveTo(12, 2.5);
      shield.lineTo(20, 5.5);
      shield.lineTo(20, 11);
      shield.cubicTo(20, 16, 16.5, 20, 12, 21.5);
      shield.cubicTo(7.5, 20, 4, 16, 4, 11);
      shield.lineTo(4, 5.5);
      shield.closeSubpath();
      p.drawPath(shield);
      p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
      break;
    }
    case WelcomeGlyph::badge:
      // A card with a face at one side and two lines of text at the other.
      p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
      p.drawEllipse(QRectF(6, 8.5, 4, 4));
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 180 * 16
      // is thus the upper half of the ellipse, which forms the shoulders.
      p.drawArc(QRectF(5, 13, 6, 5), 0, 180 * 16);
      p.drawLine(QPointF(13.5, 10), QPointF(18.5, 10));
      p.drawLine(QPointF(13.5, 14), QPointF(17, 14));
      break;
    case WelcomeGlyph::serverRack:
      // Two stacked units, each with a status light.
      p.drawRoundedRect(QRectF(3, 3.5, 18, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3, 13.5, 18, 7), 1.5, 1.5);
      // The lights are filled discs without an outline, so brush and pen are swapped here; the pen
      // has to be set again before the lines, which would otherwise not show.
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(5.8, 6.0, 2.2, 2.2));
      p.drawEllipse(QRectF(5.8, 16.0, 2.2, 2.2));
      p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(11, 7.1), QPointF(18, 7.1));
      p.drawLine(QPointF(11, 17.1), QPointF(18, 17.1));
      break;
    case WelcomeGlyph::globe:
      // The outline, the central meridian as an ellipse and two parallels.
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawEllipse(QRectF(8, 3, 8, 18));
      // The ends meet the circle: 3 units from the centre its half-width is the root of 81 - 9,
      // about 8.5, giving x from 3.5 to 20.5.
      p.drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
      p.drawLine(QPointF(3.5, 15), QPointF(20.5, 15));
      break;
  }
  p.restore();
}

// With the ratio of 2 the painter works in logical pixels: size 20 gives a 40 by 40 pixmap still
// drawn in a square of 20. The fill is needed because a new pixmap's content is undefined, and the
// painter is ended before the pixmap is handed on.
QIcon welcomeIcon(WelcomeGlyph glyph, const QColor& color, int size) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintWelcomeGlyph(painter, glyph, color, size);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace quenvar
