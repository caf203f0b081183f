/*
 * Draws line icons with QPainter instead of loading image files. Each glyph is laid out on a
 * square of 24 units; begin scales that square to the wanted size and sets the pen, and the paint
 * functions then draw fixed coordinates. paintedIcon supplies a pixmap for such drawing and wraps
 * it as a QIcon, while the paint functions can also be called on a painter that is already in use,
 * whose state they put back.
 */
#include "ledger/screens/ledger_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>

namespace quenvar {

namespace {

using P = QPointF;

// Saves the painter, scales a 24-unit square to `size` and sets a round outline pen.
void begin(QPainter& p, const QColor& color, double size) {
  // Paired with the restore at the end of each paint function, so a glyph's case has to leave the
  // switch with break and not return.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // At size 48 the factor is 2: the centre P(12, 12) lands at (24, 24) and the pen of 1.8 units
  // becomes 3.6 wide. Line weight therefore grows with the icon.
  p.scale(size / 24.0, size / 24.0);
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// The head is one open stroke from headA through the tip to headB, so the tip gets a round join;
// the caller picks both head points to suit the direction.
void arrow(QPainter& p, P from, P to, P headA, P headB) {
  p.drawLine(from, to);
  p.drawPolyline(QPolygonF({headA, to, headB}));
}

// Keeps to the left, from x 2.5 to 15.5, which leaves room for the plus sign of personAdd. The
// shoulders rise from y 20 to 16.25 at the middle of the curve, clear of the head that ends at
// 11.5.
void person(QPainter& p) {
  p.drawEllipse(P(9, 8), 3.5, 3.5);
  QPainterPath body;
  body.moveTo(2.5, 20);
  body.cubicTo(2.5, 15, 15.5, 15, 15.5, 20);
  p.drawPath(body);
}

}  // namespace

// Draws at twice the resolution for sharp edges on dense screens. For size 24 the pixmap has 48 by
// 48 pixels, but its ratio of 2 lets draw work in coordinates from 0 to 24.
QIcon paintedIcon(const std::function<void(QPainter&)>& draw, int size) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap starts with undefined content, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  draw(painter);
  // Painting has to end before the pixmap is handed to the icon.
  painter.end();
  return QIcon(pixmap);
}

void paintLedgerGlyph(QPainter& p, LedgerGlyph glyph, const QColor& color, double size) {
  // Returns before begin, so there is no saved state to put back and no scaling by zero.
  if (size <= 0) return;
  begin(p, color, size);
  switch (glyph) {
    case LedgerGlyph::add:
      p.drawLine(P(12, 4), P(12, 20));
      p.drawLine(P(4, 12), P(20, 12));
      break;
    case LedgerGlyph::personAdd:
      person(p);
      p.drawLine(P(19, 7), P(19, 13));
      p.drawLine(P(16, 10), P(22, 10));
      break;
    case LedgerGlyph::search:
      p.drawEllipse(P(10, 10), 6, 6);
      p.drawLine(P(14.5, 14.5), P(20.5, 20.5));
      break;
    case LedgerGlyph::calendar:
      p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
      p.drawLine(P(3.5, 9.5), P(20.5, 9.5));
      p.drawLine(P(8, 3), P(8, 6.5));
      p.drawLine(P(16, 3), P(16, 6.5));
      break;
    case LedgerGlyph::editNote:
      p.drawLine(P(3.5, 6), P(14, 6));
      p.drawLine(P(3.5, 10.5), P(12, 10.5));
      p.drawLine(P(3.5, 15), P(8, 15));
      p.drawPolygon(QPolygonF({P(11, 20.5), P(11.5, 17.5), P(18.5, 10.5), P(21, 13), P(14, 20)}));
      break;
    case LedgerGlyph::unarchive:
      p.drawRect(QRectF(3.5, 4, 17, 4.5));
      p.drawPolyline(QPolygonF({P(5, 8.5), P(5, 20), P(19, 20), P(19, 8.5)}));
      arrow(p, P(12, 18), P(12, 11.5), P(9.5, 14), P(14.5, 14));
      break;
    case LedgerGlyph::share:
      p.drawEllipse(P(18, 5.5), 2.5, 2.5);
      p.drawEllipse(P(6, 12), 2.5, 2.5);
      p.drawEllipse(P(18, 18.5), 2.5, 2.5);
      // Both lines stop on the edges of the circles, about 2.5 units from their centres, because
      // the circles are unfilled and a line to the centre would show inside.
      p.drawLine(P(8.2, 10.8), P(15.8, 6.7));
      p.drawLine(P(8.2, 13.2), P(15.8, 17.3));
      break;
    case LedgerGlyph::print:
      p.drawRect(QRectF(7, 3.5, 10, 5));
      p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8.5), 1.5, 1.5);
      p.drawRect(QRectF(7, 14, 10, 6.5));
      break;
    case LedgerGlyph::link:
      // A radius of half the height gives fully round ends. The two links overlap by one unit,
      // from x 11.5 to 12.5.
      p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      break;
    case LedgerGlyph::pointOfSale:
      p.drawRoundedRect(QRectF(4, 3.5, 16, 6), 1, 1);
      p.drawRoundedRect(QRectF(3, 12, 18, 8.5), 1.5, 1.5);
      p.drawLine(P(7, 16), P(17, 16));
      p.drawLine(P(12, 9.5), P(12, 12));
      break;
  }
  p.restore();
}

void paintTransactionGlyph(QPainter& p, TransactionGlyph glyph, const QColor& color, double size) {
  if (size <= 0) return;
  begin(p, color, size);
  using G = TransactionGlyph;
  switch (glyph) {
    case G::arrowSouthWest:
      arrow(p, P(18, 6), P(6, 18), P(6, 10), P(14, 18));
      break;
    case G::arrowNorthEast:
      arrow(p, P(6, 18), P(18, 6), P(10, 6), P(18, 14));
      break;
    case G::receipt:
      p.drawPolygon(QPolygonF({P(5, 2.5), P(19, 2.5), P(19, 21.5), P(16.5, 20), P(14, 21.5),
                               P(12, 20), P(10, 21.5), P(7.5, 20), P(5, 21.5)}));
      p.drawLine(P(8.5, 8), P(15.5, 8));
      p.drawLine(P(8.5, 12), P(15.5, 12));
      p.drawLine(P(8.5, 16), P(12.5, 16));
      break;
    case G::cart:
      p.drawPolyline(QPolygonF({P(2.5, 4), P(5.5, 4), P(8, 15.5), P(18.5, 15.5), P(20.5, 7.5),
                                P(6.5, 7.5)}));
      p.drawEllipse(P(9, 19.5), 1.5, 1.5);
      p.drawEllipse(P(17.5, 19.5), 1.5, 1.5);
      break;
    case G::payments:
      p.drawRoundedRect(QRectF(2.5, 5.5, 15, 10), 1.5, 1.5);
      p.drawEllipse(P(10, 10.5), 2.5, 2.5);
      p.drawPolyline(QPolygonF({P(6.5, 19), P(21.5, 19), P(21.5, 9.5)}));
      break;
    case G::outbox:
      p.drawPolyline(QPolygonF({P(3.5, 12), P(3.5, 20.5), P(20.5, 20.5), P(20.5, 12)}));
      p.drawPolyline(QPolygonF({P(3.5, 15.5), P(8.5, 15.5), P(9.5, 17.5), P(14.5, 17.5),
                                P(15.5, 15.5), P(20.5, 15.5)}));
      arrow(p, P(12, 13), P(12, 3), P(8.5, 6.5), P(15.5, 6.5));
      break;
    case G::flag:
      p.drawLine(P(5, 21.5), P(5, 3));
      p.drawPolygon(QPolygonF({P(5, 3.5), P(19, 3.5), P(16, 8), P(19, 12.5), P(5, 12.5)}));
      break;
    // The braces give path its own scope; without them the later case labels would jump past its
    // initialisation, which C++ does not allow.
    case G::undo: {
      QPainterPath path;
      path.moveTo(5, 10);
      path.lineTo(14, 10);
      // The control points at x 21 pull the curve out to x 19.25, making the turn from the upper
      // line back to the lower one.
      path.cubicTo(21, 10, 21, 20, 14, 20);
      path.lineTo(9, 20);
      p.drawPath(path);
      p.drawPolyline(QPolygonF({P(9, 6), P(5, 10), P(9, 14)}));
      break;
    }
    case G::article:
      p.drawRoundedRect(QRectF(4, 3.5, 16, 17), 2, 2);
      p.drawLine(P(8, 8.5), P(16, 8.5));
      p.drawLine(P(8, 12), P(16, 12));
      p.drawLine(P(8, 15.5), P(13, 15.5));
      break;
    case G::tune:
      p.drawLine(P(3.5, 6), P(20.5, 6));
      p.drawLine(P(3.5, 12), P(20.5, 12));
      p.drawLine(P(3.5, 18), P(20.5, 18));
      // Fills the three knobs so the slider lines do not show through them. The restore at the end
      // takes the brush away again.
      p.setBrush(color);
      p.drawEllipse(P(15, 6), 2, 2);
      p.drawEllipse(P(8, 12), 2, 2);
      p.drawEllipse(P(13, 18), 2, 2);
      break;
    case G::savings:
      p.drawEllipse(P(11.5, 13), 8, 6.5);
      p.drawLine(P(9, 5.5), P(14, 5.5));
      // The legs begin at y 19, where the outline of the body passes at these x positions.
      p.drawLine(P(8, 19), P(8, 21.5));
      p.drawLine(P(15, 19), P(15, 21.5));
      break;
    case G::wallet:
      p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
      p.drawPolyline(QPolygonF({P(5, 6), P(16, 3), P(17, 6)}));
      p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1, 1);
      break;
    case G::swap:
      arrow(p, P(4, 8), P(20, 8), P(16.5, 4.5), P(16.5, 11.5));
      arrow(p, P(20, 16), P(4, 16), P(7.5, 12.5), P(7.5, 19.5));
      break;
    case G::compare:
      arrow(p, P(3.5, 8), P(13, 8), P(10, 5), P(10, 11));
      arrow(p, P(20.5, 16), P(11, 16), P(14, 13), P(14, 19));
      p.drawLine(P(16.5, 5), P(16.5, 11));
      p.drawLine(P(7.5, 13), P(7.5, 19));
      break;
  }
  p.restore();
}

QIcon ledgerIcon(LedgerGlyph glyph, const QColor& color, int size) {
  // Capturing by reference is enough, as paintedIcon calls the function before it returns and does
  // not keep it.
  return paintedIcon([&](QPainter& p) { paintLedgerGlyph(p, glyph, color, size); }, size);
}

QIcon transactionIcon(TransactionGlyph glyph, const QColor& color, int size) {
  return paintedIcon([&](QPainter& p) { paintTransactionGlyph(p, glyph, color, size); }, size);
}

}  // namespace quenvar
