#include "ui/theme/line_icons.h"

#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quenvar {

namespace {

using P = QPointF;

constexpr double kStroke = 1.8;

// The pen and brush of one glyph being drawn. A solid glyph fills its closed shapes and cuts its
// inner lines out of them (it is drawn on a transparent layer of its own).
class Ink {
 public:
  Ink(QPainter& p, const QColor& color, bool solid) : p_(p), color_(color), solid_(solid) {
    stroke();
  }

  bool solid() const { return solid_; }
  // The outline pen, and the fill of a solid glyph.
  void stroke() {
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_.setPen(QPen(color_, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(solid_ ? QBrush(color_) : QBrush(Qt::NoBrush));
  }
  // Outline only, whatever the fill.
  void hollow() {
    stroke();
    p_.setBrush(Qt::NoBrush);
  }
  // Dots and small marks: filled in the glyph's colour.
  void fill() {
    stroke();
    p_.setBrush(color_);
  }
  // Inner lines of `width`: drawn in the colour on an outline, cut out of a solid shape.
  void inner(double width) {
    p_.setBrush(Qt::NoBrush);
    if (solid_) {
      p_.setCompositionMode(QPainter::CompositionMode_Clear);
      p_.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
      p_.setPen(QPen(color_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
  }
  // A hole of a solid glyph (an outline on an outlined one).
  void hole() {
    inner(kStroke);
    if (solid_) p_.setBrush(Qt::black);
  }

 private:
  QPainter& p_;
  QColor color_;
  bool solid_;
};

void arrow(QPainter& p, P from, P to, P headA, P headB) {
  p.drawLine(from, to);
  p.drawPolyline(QPolygonF({headA, to, headB}));
}

// A head and shoulders centred on `x`; `small` leaves room for a mark at the end side.
void person(QPainter& p, double x, bool small) {
  const double head = small ? 3.5 : 4;
  const double half = small ? 6.5 : 8;
  p.drawEllipse(P(x, 8), head, head);
  p.drawArc(QRectF(x - half, 14, 2 * half, 12), 0, 180 * 16);
}

// A padlock; an open one has its shackle raised, free of the body on the end side.
void padlock(QPainter& p, Ink& ink, bool open) {
  const double lift = open ? 2 : 0;
  QPainterPath shackle;
  shackle.moveTo(8, 10);
  shackle.lineTo(8, 7 - lift);
  shackle.arcTo(QRectF(8, 3 - lift, 8, 8), 180, -180);
  shackle.lineTo(16, open ? 6 : 10);
  p.drawPath(shackle);
  p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
  if (ink.solid()) {
    // The keyhole cut out of the filled body.
    ink.inner(2.8);
    p.drawPoint(P(12, 15.5));
  } else {
    ink.fill();
    p.drawEllipse(P(12, 15.5), 1.4, 1.4);
  }
  ink.stroke();
}

void eye(QPainter& p) {
  QPainterPath outline;
  outline.moveTo(2, 12);
  outline.cubicTo(5, 6, 19, 6, 22, 12);
  outline.cubicTo(19, 18, 5, 18, 2, 12);
  p.drawPath(outline);
  p.drawEllipse(P(12, 12), 3, 3);
}

void arrowAndDoor(QPainter& p, bool out) {
  // The door frame at the end side, the arrow through it.
  p.drawPolyline(QPolygonF({P(14, 4), P(20, 4), P(20, 20), P(14, 20)}));
  if (out) {
    arrow(p, P(16, 12), P(4, 12), P(8, 8), P(8, 16));
  } else {
    arrow(p, P(3, 12), P(15, 12), P(11, 8), P(11, 16));
  }
}

void storefront(QPainter& p) {
  // The awning, the shop below it and its door.
  p.drawPolyline(QPolygonF({P(3, 9), P(4.5, 4), P(19.5, 4), P(21, 9)}));
  p.drawLine(P(3, 9), P(21, 9));
  p.drawPolyline(QPolygonF({P(4.5, 9), P(4.5, 20), P(19.5, 20), P(19.5, 9)}));
  p.drawRect(QRectF(9.5, 14, 5, 6));
}

void bin(QPainter& p) {
  p.drawLine(P(4, 6), P(20, 6));
  p.drawPolyline(QPolygonF({P(9, 6), P(9.5, 3.5), P(14.5, 3.5), P(15, 6)}));
  p.drawPolyline(QPolygonF({P(6, 6), P(7, 21), P(17, 21), P(18, 6)}));
}

QPainterPath shieldPath() {
  QPainterPath shield;
  shield.moveTo(12, 2.5);
  shield.lineTo(20, 5.5);
  shield.lineTo(20, 11);
  shield.cubicTo(20, 16, 16.5, 20, 12, 21.5);
  shield.cubicTo(7.5, 20, 4, 16, 4, 11);
  shield.lineTo(4, 5.5);
  shield.closeSubpath();
  return shield;
}

QPainterPath cloudPath() {
  QPainterPath cloud;
  cloud.moveTo(7, 19);
  cloud.cubicTo(3, 19, 2, 14, 5.5, 12.5);
  cloud.cubicTo(6, 7, 13, 5, 16, 9.5);
  cloud.cubicTo(21, 9.5, 23, 15, 19, 18);
  cloud.lineTo(18, 19);
  cloud.closeSubpath();
  return cloud;
}

// A ring with a bar and a dot: an i (`dotAbove`) or an exclamation mark.
void ringMark(QPainter& p, bool dotAbove) {
  p.drawEllipse(P(12, 12), 9, 9);
  if (dotAbove) {
    p.drawLine(P(12, 11), P(12, 16.5));
    p.drawPoint(P(12, 7.5));
  } else {
    p.drawLine(P(12, 7), P(12, 12.5));
    p.drawPoint(P(12, 16.5));
  }
}

void letters(QPainter& p, const QString& text, double pixelSize) {
  QFont font = p.font();
  font.setPixelSize(static_cast<int>(pixelSize));
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
}

void draw(QPainter& p, LineGlyph glyph, const QColor& color, Ink& ink) {
  using G = LineGlyph;
  switch (glyph) {
    // ---- people and access
    case G::person:
      person(p, 12, false);
      break;
    case G::personAdd:
      person(p, 9, true);
      p.drawLine(P(19, 7), P(19, 13));
      p.drawLine(P(16, 10), P(22, 10));
      break;
    case G::personSearch:
      person(p, 9, true);
      p.drawEllipse(P(18, 14), 3, 3);
      p.drawLine(P(20.2, 16.2), P(22.5, 18.5));
      break;
    case G::personRemove:
      person(p, 9, true);
      p.drawLine(P(16, 10), P(22, 10));
      break;
    case G::group:
      // Shoulders open at the foot when outlined, closed to be filled.
      p.drawEllipse(QRectF(5, 4, 6, 6));
      p.drawEllipse(QRectF(14, 5, 5, 5));
      if (ink.solid()) {
        p.drawChord(QRectF(2, 12, 12, 14), 0, 180 * 16);
        p.drawChord(QRectF(13, 13, 9, 12), 0, 180 * 16);
      } else {
        p.drawArc(QRectF(2, 12, 12, 14), 0, 180 * 16);
        p.drawArc(QRectF(13, 13, 9, 12), 0, 180 * 16);
      }
      break;
    case G::badge:
      // A card with a face at one side and two lines of text at the other.
      p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
      p.drawEllipse(QRectF(6, 8.5, 4, 4));
      p.drawArc(QRectF(5, 13, 6, 5), 0, 180 * 16);
      p.drawLine(P(13.5, 10), P(18.5, 10));
      p.drawLine(P(13.5, 14), P(17, 14));
      break;
    case G::lock:
    case G::lockOpen:
      padlock(p, ink, glyph == G::lockOpen);
      break;
    case G::phoneLock:
      p.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
      p.drawLine(P(10.5, 19), P(13.5, 19));
      p.drawRect(QRectF(9.5, 10.5, 5, 4));
      p.drawArc(QRectF(10.2, 7.5, 3.6, 6), 0, 180 * 16);
      break;
    case G::fingerprint:
      p.drawArc(QRectF(5, 4, 14, 16), 0, 180 * 16);
      p.drawArc(QRectF(8, 7, 8, 10), 0, 180 * 16);
      p.drawLine(P(5, 12), P(5, 17));
      p.drawLine(P(19, 12), P(19, 19));
      p.drawLine(P(8, 12), P(8, 20));
      p.drawLine(P(16, 12), P(16, 19));
      p.drawLine(P(12, 11), P(12, 20));
      break;
    case G::password:
      p.setPen(color);
      letters(p, QStringLiteral("***"), 12);
      break;
    case G::shield:
      p.drawPath(shieldPath());
      break;
    case G::verifiedShield:
      p.drawPath(shieldPath());
      p.drawPolyline(QPolygonF({P(8.5, 12), P(11, 14.5), P(15.5, 9.5)}));
      break;
    case G::eye:
      eye(p);
      break;
    case G::eyeOff:
      eye(p);
      p.drawLine(P(4, 4), P(20, 20));
      break;
    case G::login:
      arrowAndDoor(p, false);
      break;
    case G::logout:
      arrowAndDoor(p, true);
      break;

    // ---- actions
    case G::add:
      p.drawLine(P(12, 5), P(12, 19));
      p.drawLine(P(5, 12), P(19, 12));
      break;
    case G::addCircle:
    case G::removeCircle:
      p.drawEllipse(P(12, 12), 9, 9);
      p.drawLine(P(8, 12), P(16, 12));
      if (glyph == G::addCircle) p.drawLine(P(12, 8), P(12, 16));
      break;
    case G::edit: {
      QPainterPath pen;
      pen.moveTo(4, 20);
      pen.lineTo(5, 15.5);
      pen.lineTo(15.5, 5);
      pen.lineTo(19, 8.5);
      pen.lineTo(8.5, 19);
      pen.closeSubpath();
      p.drawPath(pen);
      p.drawLine(P(13, 7.5), P(16.5, 11));
      break;
    }
    case G::editNote:
      p.drawLine(P(3.5, 6), P(14, 6));
      p.drawLine(P(3.5, 10.5), P(12, 10.5));
      p.drawLine(P(3.5, 15), P(8, 15));
      p.drawPolygon(QPolygonF({P(11, 20.5), P(11.5, 17.5), P(18.5, 10.5), P(21, 13), P(14, 20)}));
      break;
    case G::deleteBin:
      bin(p);
      p.drawLine(P(10, 10), P(10, 17));
      p.drawLine(P(14, 10), P(14, 17));
      break;
    case G::deleteForever:
      bin(p);
      p.drawLine(P(9.5, 11), P(14.5, 16));
      p.drawLine(P(14.5, 11), P(9.5, 16));
      break;
    case G::search:
      p.drawEllipse(P(10, 10), 6, 6);
      p.drawLine(P(14.5, 14.5), P(20.5, 20.5));
      break;
    case G::share:
      p.drawEllipse(P(18, 5.5), 2.5, 2.5);
      p.drawEllipse(P(6, 12), 2.5, 2.5);
      p.drawEllipse(P(18, 18.5), 2.5, 2.5);
      p.drawLine(P(8.2, 10.8), P(15.8, 6.7));
      p.drawLine(P(8.2, 13.2), P(15.8, 17.3));
      break;
    case G::print:
      p.drawRect(QRectF(7, 3.5, 10, 5));
      p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8.5), 1.5, 1.5);
      p.drawRect(QRectF(7, 14, 10, 6.5));
      break;
    case G::link:
      p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      break;
    case G::upload:
      p.drawPolyline(QPolygonF({P(4, 15), P(4, 20), P(20, 20), P(20, 15)}));
      arrow(p, P(12, 15), P(12, 4), P(7.5, 8.5), P(16.5, 8.5));
      break;
    case G::unarchive:
      p.drawRect(QRectF(3.5, 4, 17, 4.5));
      p.drawPolyline(QPolygonF({P(5, 8.5), P(5, 20), P(19, 20), P(19, 8.5)}));
      arrow(p, P(12, 18), P(12, 11.5), P(9.5, 14), P(14.5, 14));
      break;
    case G::undo: {
      QPainterPath path;
      path.moveTo(5, 10);
      path.lineTo(14, 10);
      path.cubicTo(21, 10, 21, 20, 14, 20);
      path.lineTo(9, 20);
      p.drawPath(path);
      p.drawPolyline(QPolygonF({P(9, 6), P(5, 10), P(9, 14)}));
      break;
    }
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
    case G::tune:
      p.drawLine(P(3.5, 6), P(20.5, 6));
      p.drawLine(P(3.5, 12), P(20.5, 12));
      p.drawLine(P(3.5, 18), P(20.5, 18));
      ink.fill();
      p.drawEllipse(P(15, 6), 2, 2);
      p.drawEllipse(P(8, 12), 2, 2);
      p.drawEllipse(P(13, 18), 2, 2);
      break;

    // ---- finding one's way
    case G::chevronForward:
      p.drawPolyline(QPolygonF({P(9, 6), P(15, 12), P(9, 18)}));
      break;
    case G::chevronBack:
      p.drawPolyline(QPolygonF({P(15, 6), P(9, 12), P(15, 18)}));
      break;
    case G::arrowBack:
      arrow(p, P(19, 12), P(5, 12), P(11, 6), P(11, 18));
      break;
    case G::expandMore:
      p.drawPolyline(QPolygonF({P(7, 10), P(12, 15), P(17, 10)}));
      break;

    // ---- the business and its money
    case G::storefront:
      storefront(p);
      break;
    case G::addBusiness:
      p.save();
      p.translate(0, 1);
      p.scale(0.8, 0.8);
      storefront(p);
      p.restore();
      p.drawLine(P(19, 14.5), P(19, 21.5));
      p.drawLine(P(15.5, 18), P(22.5, 18));
      break;
    case G::pointOfSale:
      p.drawRoundedRect(QRectF(4, 3.5, 16, 6), 1, 1);
      p.drawRoundedRect(QRectF(3, 12, 18, 8.5), 1.5, 1.5);
      p.drawLine(P(7, 16), P(17, 16));
      p.drawLine(P(12, 9.5), P(12, 12));
      break;
    case G::receipt:
      p.drawPolygon(QPolygonF({P(5, 2.5), P(19, 2.5), P(19, 21.5), P(16.5, 20), P(14, 21.5),
                               P(12, 20), P(10, 21.5), P(7.5, 20), P(5, 21.5)}));
      ink.inner(ink.solid() ? 1.6 : kStroke);
      p.drawLine(P(8.5, 8), P(15.5, 8));
      p.drawLine(P(8.5, 12), P(15.5, 12));
      p.drawLine(P(8.5, 16), P(12.5, 16));
      break;
    case G::cart:
      p.drawPolyline(
          QPolygonF({P(2.5, 4), P(5.5, 4), P(8, 15.5), P(18.5, 15.5), P(20.5, 7.5), P(6.5, 7.5)}));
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
      p.drawPolyline(QPolygonF(
          {P(3.5, 15.5), P(8.5, 15.5), P(9.5, 17.5), P(14.5, 17.5), P(15.5, 15.5), P(20.5, 15.5)}));
      arrow(p, P(12, 13), P(12, 3), P(8.5, 6.5), P(15.5, 6.5));
      break;
    case G::wallet:
      p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
      p.drawPolyline(QPolygonF({P(5, 6), P(16, 3), P(17, 6)}));
      p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1, 1);
      break;
    case G::savings:
      p.drawEllipse(P(11.5, 13), 8, 6.5);
      p.drawLine(P(9, 5.5), P(14, 5.5));
      p.drawLine(P(8, 19), P(8, 21.5));
      p.drawLine(P(15, 19), P(15, 21.5));
      break;
    case G::arrowSouthWest:
      arrow(p, P(18, 6), P(6, 18), P(6, 10), P(14, 18));
      break;
    case G::arrowNorthEast:
      arrow(p, P(6, 18), P(18, 6), P(10, 6), P(18, 14));
      break;
    case G::flag:
      p.drawLine(P(5, 21.5), P(5, 3));
      p.drawPolygon(QPolygonF({P(5, 3.5), P(19, 3.5), P(16, 8), P(19, 12.5), P(5, 12.5)}));
      break;
    case G::article:
      p.drawRoundedRect(QRectF(4, 3.5, 16, 17), 2, 2);
      p.drawLine(P(8, 8.5), P(16, 8.5));
      p.drawLine(P(8, 12), P(16, 12));
      p.drawLine(P(8, 15.5), P(13, 15.5));
      break;
    case G::accountTree:
      p.drawRect(QRectF(3, 4, 6, 5));
      p.drawRect(QRectF(15, 4, 6, 5));
      p.drawRect(QRectF(15, 15, 6, 5));
      p.drawLine(P(9, 6.5), P(15, 6.5));
      p.drawLine(P(12, 6.5), P(12, 17.5));
      p.drawLine(P(12, 17.5), P(15, 17.5));
      break;
    case G::balance:
      p.drawLine(P(12, 3), P(12, 20));
      p.drawLine(P(5, 7), P(19, 7));
      p.drawLine(P(8, 20), P(16, 20));
      p.drawArc(QRectF(2, 9, 7, 6), 180 * 16, 180 * 16);
      p.drawArc(QRectF(15, 9, 7, 6), 180 * 16, 180 * 16);
      break;
    case G::category:
      p.drawEllipse(P(7.5, 7.5), 3.5, 3.5);
      p.drawRect(QRectF(13, 4, 7, 7));
      p.drawRect(QRectF(4, 13, 7, 7));
      p.drawEllipse(P(16.5, 16.5), 3.5, 3.5);
      break;
    case G::inventory:
      p.drawRect(QRectF(4, 4, 16, 5));
      p.drawRect(QRectF(5, 9, 14, 11));
      p.drawLine(P(10, 13), P(14, 13));
      break;
    case G::shipping:
      p.drawRect(QRectF(2, 6, 12, 10));
      p.drawPolygon(QPolygonF({P(14, 9), P(19, 9), P(22, 13), P(22, 16), P(14, 16)}));
      ink.fill();
      p.drawEllipse(QRectF(4.5, 15.5, 4, 4));
      p.drawEllipse(QRectF(15.5, 15.5, 4, 4));
      break;
    case G::dashboard:
      p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
      p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
      break;
    case G::barChart:
      p.drawRect(QRectF(4, 12, 4, 9));
      p.drawRect(QRectF(10, 4, 4, 17));
      p.drawRect(QRectF(16, 9, 4, 12));
      break;
    case G::settings:
      p.save();
      p.translate(12, 12);
      for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.5, -10.5, 3, 4));
        p.rotate(45);
      }
      p.restore();
      p.drawEllipse(QRectF(5, 5, 14, 14));
      ink.hole();
      p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
      break;

    // ---- things and places
    case G::calendar:
      p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
      p.drawLine(P(3.5, 9.5), P(20.5, 9.5));
      p.drawLine(P(8, 3), P(8, 6.5));
      p.drawLine(P(16, 3), P(16, 6.5));
      break;
    case G::history:
      p.drawEllipse(P(12, 12), 8, 8);
      p.drawPolyline(QPolygonF({P(12, 7), P(12, 12), P(15.5, 14)}));
      break;
    case G::server:
      p.drawRoundedRect(QRectF(3, 3.5, 18, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3, 13.5, 18, 7), 1.5, 1.5);
      p.drawLine(P(11, 7), P(18, 7));
      p.drawLine(P(11, 17), P(18, 17));
      ink.fill();
      p.drawEllipse(P(7, 7), 0.9, 0.9);
      p.drawEllipse(P(7, 17), 0.9, 0.9);
      break;
    case G::cloudOff:
      ink.hollow();
      p.drawPath(cloudPath());
      p.drawLine(P(3, 3), P(21, 21));
      break;
    case G::cloudDone:
      ink.hollow();
      p.drawPath(cloudPath());
      p.drawPolyline(QPolygonF({P(9, 13.5), P(11.5, 16), P(16, 11.5)}));
      break;
    case G::globe:
      // The outline, the central meridian as an ellipse and two parallels.
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawEllipse(QRectF(8, 3, 8, 18));
      p.drawLine(P(3.5, 9), P(20.5, 9));
      p.drawLine(P(3.5, 15), P(20.5, 15));
      break;
    case G::computer:
      p.drawRoundedRect(QRectF(3, 5, 18, 11), 1.5, 1.5);
      p.drawLine(P(2, 19.5), P(22, 19.5));
      break;
    case G::smartphone:
      p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
      p.drawLine(P(11, 18.5), P(13, 18.5));
      break;
    case G::devices:
      p.drawRoundedRect(QRectF(2, 5, 14, 10), 1.5, 1.5);
      p.drawLine(P(2, 18), P(13, 18));
      p.drawRoundedRect(QRectF(16, 9, 6, 10), 1.5, 1.5);
      break;
    case G::openBook: {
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
      p.drawLine(P(12, 7), P(12, 20));
      break;
    }
    case G::bolt:
      p.drawPolygon(QPolygonF(
          {P(13.5, 2), P(5, 13.5), P(11.5, 13.5), P(10.5, 22), P(19, 10.5), P(12.5, 10.5)}));
      break;
    case G::school:
      p.drawPolygon(QPolygonF({P(2, 9), P(12, 4), P(22, 9), P(12, 14)}));
      p.drawArc(QRectF(6, 8, 12, 12), 180 * 16, 180 * 16);
      break;
    case G::info:
      ringMark(p, true);
      break;
    case G::error:
      ringMark(p, false);
      break;
    case G::theme: {
      p.drawEllipse(P(12, 12), 8, 8);
      QPainterPath half;
      half.moveTo(12, 4);
      half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
      half.closeSubpath();
      p.fillPath(half, color);
      break;
    }
    case G::textSize:
      p.setPen(color);
      letters(p, QStringLiteral("Aa"), 13);
      break;
    case G::digits:
      p.setPen(color);
      letters(p, QStringLiteral("12"), 12);
      break;
    case LineGlyph::box:
      // A parcel seen from the front corner: top face, two sides, the tape across the top.
      p.drawPolygon(
          QPolygonF({QPointF(12, 3), QPointF(21, 7.5), QPointF(12, 12), QPointF(3, 7.5)}));
      p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(3, 16.5), QPointF(12, 21),
                                QPointF(21, 16.5), QPointF(21, 7.5)}));
      p.drawLine(QPointF(12, 12), QPointF(12, 21));
      p.drawLine(QPointF(7.5, 5.25), QPointF(16.5, 9.75));
      break;
    case LineGlyph::handshake:
      // Two forearms meeting in the middle, the clasped hands as a rounded knot over them.
      p.drawPolyline(QPolygonF({QPointF(2, 9), QPointF(6, 8), QPointF(9.5, 10)}));
      p.drawPolyline(QPolygonF({QPointF(22, 9), QPointF(18, 8), QPointF(14.5, 10)}));
      p.drawPolyline(QPolygonF({QPointF(2, 15), QPointF(5, 15), QPointF(9.5, 18.5)}));
      p.drawPolyline(QPolygonF({QPointF(22, 15), QPointF(19, 15), QPointF(17, 16.5)}));
      p.drawRoundedRect(QRectF(8, 9, 9, 6.5), 3, 3);
      p.drawLine(QPointF(10.5, 15.5), QPointF(12.5, 18));
      p.drawLine(QPointF(13, 15.5), QPointF(15, 17.5));
      break;
    case LineGlyph::aeroplane: {
      // Nose up: the body, the wings and the tail fins.
      QPainterPath plane;
      plane.moveTo(12, 2.5);
      plane.cubicTo(13.2, 2.5, 13.2, 4, 13.2, 5);
      plane.lineTo(13.2, 9.5);
      plane.lineTo(21, 14);
      plane.lineTo(21, 15.5);
      plane.lineTo(13.2, 13);
      plane.lineTo(13.2, 18);
      plane.lineTo(15.5, 19.8);
      plane.lineTo(15.5, 21);
      plane.lineTo(12, 20);
      plane.lineTo(8.5, 21);
      plane.lineTo(8.5, 19.8);
      plane.lineTo(10.8, 18);
      plane.lineTo(10.8, 13);
      plane.lineTo(3, 15.5);
      plane.lineTo(3, 14);
      plane.lineTo(10.8, 9.5);
      plane.lineTo(10.8, 5);
      plane.cubicTo(10.8, 4, 10.8, 2.5, 12, 2.5);
      p.drawPath(plane);
      break;
    }
    case LineGlyph::briefcase:
      p.drawRoundedRect(QRectF(3, 7.5, 18, 12.5), 2, 2);
      p.drawPolyline(
          QPolygonF({QPointF(9, 7.5), QPointF(9, 4.5), QPointF(15, 4.5), QPointF(15, 7.5)}));
      p.drawLine(QPointF(3, 13), QPointF(21, 13));
      p.drawLine(QPointF(12, 12), QPointF(12, 14.5));
      break;
    case LineGlyph::barcode:
      // The scanner's corners and the bars between them.
      p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 4), QPointF(6, 4)}));
      p.drawPolyline(QPolygonF({QPointF(18, 4), QPointF(21, 4), QPointF(21, 7)}));
      p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(3, 20), QPointF(6, 20)}));
      p.drawPolyline(QPolygonF({QPointF(18, 20), QPointF(21, 20), QPointF(21, 17)}));
      for (double x : {7.0, 9.5, 11.0, 13.5, 16.0, 17.0}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      break;
    case LineGlyph::listAdd:
      p.drawLine(QPointF(3, 6), QPointF(15, 6));
      p.drawLine(QPointF(3, 11), QPointF(15, 11));
      p.drawLine(QPointF(3, 16), QPointF(10, 16));
      p.drawLine(QPointF(17, 13), QPointF(17, 21));
      p.drawLine(QPointF(13, 17), QPointF(21, 17));
      break;
    case LineGlyph::download:
      p.drawPolyline(QPolygonF({P(4, 15), P(4, 20), P(20, 20), P(20, 15)}));
      arrow(p, P(12, 4), P(12, 15), P(7.5, 10.5), P(16.5, 10.5));
      break;
    case LineGlyph::folderOpen:
      p.drawPolyline(QPolygonF({P(3, 19), P(3, 5), P(9, 5), P(11, 7.5), P(18, 7.5), P(18, 10.5)}));
      p.drawPolygon(QPolygonF({P(3, 19), P(6.5, 10.5), P(21.5, 10.5), P(18, 19)}));
      break;
    case LineGlyph::save:
      p.drawPolygon(QPolygonF({P(4, 4), P(17, 4), P(20, 7), P(20, 20), P(4, 20)}));
      ink.inner(kStroke);
      p.drawRect(QRectF(8, 4, 7, 5));
      p.drawRect(QRectF(7.5, 13, 9, 7));
      break;
    case LineGlyph::chat: {
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
      bubble.moveTo(7, 17);
      bubble.lineTo(6, 21);
      bubble.lineTo(11, 17);
      p.drawPath(bubble.simplified());
      ink.inner(kStroke);
      p.drawLine(P(7.5, 9), P(16.5, 9));
      p.drawLine(P(7.5, 12.5), P(13.5, 12.5));
      break;
    }
    case LineGlyph::warning:
      p.drawPolygon(QPolygonF({P(12, 3), P(21.5, 20), P(2.5, 20)}));
      ink.inner(kStroke);
      p.drawLine(P(12, 9), P(12, 14));
      p.drawPoint(P(12, 17));
      break;
    case LineGlyph::check:
      p.drawPolyline(QPolygonF({P(4.5, 12.5), P(9.5, 17.5), P(19.5, 6.5)}));
      break;
    case LineGlyph::close:
      p.drawLine(P(6, 6), P(18, 18));
      p.drawLine(P(18, 6), P(6, 18));
      break;
    case LineGlyph::moreVert:
      ink.fill();
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(P(12, y), 1.2, 1.2);
      break;
    case LineGlyph::lightMode:
      p.drawEllipse(P(12, 12), 4, 4);
      for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        p.drawLine(P(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                   P(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
      }
      break;
    case LineGlyph::darkMode: {
      QPainterPath moon;
      moon.addEllipse(P(12, 12), 8.5, 8.5);
      QPainterPath bite;
      bite.addEllipse(P(17, 8), 7, 7);
      p.drawPath(moon.subtracted(bite));
      break;
    }
  }
}

void paintGlyph(QPainter& p, LineGlyph glyph, const QColor& color, double size, bool rightToLeft,
                GlyphFill fill) {
  if (size <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  if (rightToLeft && mirrorsRightToLeft(glyph)) {
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  Ink ink(p, color, fill == GlyphFill::solid);
  draw(p, glyph, color, ink);
  p.restore();
}

// Draws its glyph at each size and pixel ratio it is asked for, keeping the last picture.
class LineIconEngine final : public QIconEngine {
 public:
  LineIconEngine(LineGlyph glyph, const QColor& color, int size, bool rightToLeft, GlyphFill fill)
      : glyph_(glyph), color_(color), size_(size), rightToLeft_(rightToLeft), fill_(fill) {}

  QIconEngine* clone() const override { return new LineIconEngine(*this); }
  QString key() const override { return QStringLiteral("quenvar.lineIcon"); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    painter->drawPixmap(rect, render(rect.size() * ratio, ratio, mode));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return render(size, 1, mode);
  }
  // `size` counts device pixels.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    return render(size, scale, mode);
  }

 private:
  QPixmap render(const QSize& pixels, qreal ratio, QIcon::Mode mode) {
    if (pixels.isEmpty()) return {};
    if (pixels == cachedPixels_ && ratio == cachedRatio_ && mode == cachedMode_) return cached_;
    // Every screen makes its icons anew: the same glyph, colour and size drawn once for all of
    // them (a glyph's antialiased outline is costly to draw; the application's pixmap cache
    // keeps the pictures). A mode other than Normal is made from the application's palette too.
    const qint64 palette =
        mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())
            ? QApplication::palette().cacheKey()
            : 0;
    const QString key = QStringLiteral("quenvar.lineIcon/%1/%2/%3/%4/%5x%6/%7/%8/%9")
                            .arg(static_cast<int>(glyph_))
                            .arg(color_.rgba64().toArgb32(), 8, 16, QLatin1Char('0'))
                            .arg(int(rightToLeft_))
                            .arg(static_cast<int>(fill_))
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio)
                            .arg(static_cast<int>(mode))
                            .arg(palette);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
      pixmap = draw(pixels, ratio, mode);
      QPixmapCache::insert(key, pixmap);
    }
    cachedPixels_ = pixels;
    cachedRatio_ = ratio;
    cachedMode_ = mode;
    cached_ = pixmap;
    return pixmap;
  }

  QPixmap draw(const QSize& pixels, qreal ratio, QIcon::Mode mode) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      const int edge = std::min(pixels.width(), pixels.height());
      painter.translate((pixels.width() - edge) / 2.0, (pixels.height() - edge) / 2.0);
      paintGlyph(painter, glyph_, color_, edge, rightToLeft_, fill_);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option;
      option.palette = QApplication::palette();
      const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
      if (!styled.isNull()) pixmap = styled;
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
  }

  LineGlyph glyph_;
  QColor color_;
  int size_;
  bool rightToLeft_;
  GlyphFill fill_;
  QSize cachedPixels_;
  qreal cachedRatio_ = 0;
  QIcon::Mode cachedMode_ = QIcon::Normal;
  QPixmap cached_;
};

}  // namespace

bool mirrorsRightToLeft(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::login:
    case LineGlyph::logout:
    case LineGlyph::chevronForward:
    case LineGlyph::chevronBack:
    case LineGlyph::arrowBack:
      return true;
    default:
      return false;
  }
}

void paintLineGlyph(QPainter& p, LineGlyph glyph, const QColor& color, double size,
                    bool rightToLeft) {
  paintGlyph(p, glyph, color, size, rightToLeft, GlyphFill::outline);
}

QIcon lineIcon(LineGlyph glyph, const QColor& color, int size, bool rightToLeft, GlyphFill fill) {
  return QIcon(new LineIconEngine(glyph, color, size, rightToLeft, fill));
}

QLabel* lineIconLabel(LineGlyph glyph, QWidget* parent, int size) {
  auto* label = new QLabel(parent);
  const QuenvarTheme theme = themeOf(parent);
  const bool rtl = parent != nullptr ? parent->layoutDirection() == Qt::RightToLeft
                                     : theme.layoutDirection() == Qt::RightToLeft;
  label->setPixmap(lineIcon(glyph, theme.scheme.onSurfaceVariant, size, rtl)
                       .pixmap(QSize(size, size), label->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

namespace {

// Draws its widget's icon again after a change of theme or direction (once, after the restyling
// pass that such a change starts).
class IconBinding final : public QObject {
 public:
  IconBinding(QWidget* widget, LineGlyph glyph, ThemeColor color, int size)
      : QObject(widget), widget_(widget), glyph_(glyph), color_(std::move(color)), size_(size) {
    setObjectName(QStringLiteral("quenvar.iconBinding"));
    widget->installEventFilter(this);
    refresh();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == widget_ && !pending_ &&
        (type == QEvent::PaletteChange || type == QEvent::StyleChange ||
         type == QEvent::LayoutDirectionChange || type == QEvent::ScreenChangeInternal)) {
      pending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            pending_ = false;
            refresh();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void refresh() {
    const QIcon icon = lineIcon(glyph_, color_(themeOf(widget_)), size_,
                                widget_->layoutDirection() == Qt::RightToLeft);
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->setIcon(icon);
      button->setIconSize(QSize(size_, size_));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setPixmap(icon.pixmap(QSize(size_, size_), widget_->devicePixelRatioF()));
    }
  }

  QWidget* widget_;
  LineGlyph glyph_;
  ThemeColor color_;
  int size_;
  bool pending_ = false;
};

}  // namespace

void bindLineIcon(QWidget* widget, LineGlyph glyph, ThemeColor color, int size) {
  if (widget == nullptr) return;
  for (QObject* child : widget->children()) {
    if (dynamic_cast<IconBinding*>(child) != nullptr) {
      delete child;
      break;
    }
  }
  new IconBinding(widget, glyph, std::move(color), size);
}

void makeRowMenuButton(QToolButton* button) {
  if (button == nullptr) return;
  button->setText(QString());
  button->setPopupMode(QToolButton::InstantPopup);
  button->setProperty("role", QStringLiteral("rowMenu"));
  button->style()->unpolish(button);
  button->style()->polish(button);
  bindLineIcon(button, LineGlyph::moreVert,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; });
}

}  // namespace quenvar
