/*
 * Draws small line icons from code and keeps those on widgets in step with theme and direction.
 * paintLineGlyph strokes a glyph on a grid of 24 by 24 units scaled to the wanted size; lineIcon
 * renders that into a transparent pixmap. bindLineIcon attaches a helper object to a button or
 * label, which draws the icon at once and again after each relevant change event. Colours are
 * therefore bound as functions of the theme, not as fixed values.
 */
#include "app/screens/line_icons.h"

#include "app/screens/quenvar_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace quenvar {

namespace {

// Shared by the storefront glyph and, shrunk, by addBusiness, so a change here alters both.
void storefront(QPainter& p) {
  // The awning, the shop below it and its door.
  p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(4.5, 4), QPointF(19.5, 4), QPointF(21, 9)}));
  p.drawLine(QPointF(3, 9), QPointF(21, 9));
  p.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20),
                            QPointF(19.5, 9)}));
  p.drawRect(QRectF(9.5, 14, 5, 6));
}

// Drawn for left to right: out puts the arrow's tip at x 4, in puts it at x 15. paintLineGlyph
// mirrors both for the other direction.
void arrowAndDoor(QPainter& p, bool out) {
  // The door frame at the end side, the arrow through it.
  p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 20), QPointF(14, 20)}));
  if (out) {
    p.drawLine(QPointF(16, 12), QPointF(4, 12));
    p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(4, 12), QPointF(8, 16)}));
  } else {
    p.drawLine(QPointF(3, 12), QPointF(15, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(15, 12), QPointF(11, 16)}));
  }
}

void eye(QPainter& p) {
  QPainterPath outline;
  outline.moveTo(2, 12);
  // The curve stays short of its control points: with them at y 6 the lid peaks at y 7.5, and the
  // lower one mirrors it at 16.5. The pupil, from 9 to 15, fits between.
  outline.cubicTo(5, 6, 19, 6, 22, 12);
  outline.cubicTo(19, 18, 5, 18, 2, 12);
  p.drawPath(outline);
  p.drawEllipse(QPointF(12, 12), 3, 3);
}

}  // namespace

void paintLineGlyph(QPainter& p, LineGlyph glyph, const QColor& color, double size,
                    bool rightToLeft) {
  // Returns before save(), so the painter is left untouched and never gets a scale of zero.
  if (size <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  // Only the two glyphs with a sideways arrow follow the reading direction; the rest look the same
  // in both.
  const bool mirrored = rightToLeft && (glyph == LineGlyph::login || glyph == LineGlyph::logout);
  if (mirrored) {
    // A point is scaled first and moved second, so x becomes 24 - x: the login tip goes from 15 to
    // 9. In the other order the glyph would land left of the picture.
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  // The width is in grid units and grows with the icon: 1.8 at size 24, 3.6 at size 48.
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case LineGlyph::person:
      p.drawEllipse(QPointF(12, 8), 4, 4);
      // Arc angles count in sixteenths of a degree, anticlockwise from the right, so 180 * 16 is
      // the upper half. The ellipse reaches down to y 26, but the shoulders end at its middle, y
      // 20, inside the grid.
      p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
      break;
    case LineGlyph::lock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      // The half circle ends at y 9, and the two short lines carry it down to the body's top edge
      // at 10.5.
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
      p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
      break;
    case LineGlyph::eye:
      eye(p);
      break;
    case LineGlyph::eyeOff:
      eye(p);
      p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case LineGlyph::server:
      p.drawRoundedRect(QRectF(3, 3.5, 18, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3, 13.5, 18, 7), 1.5, 1.5);
      p.drawLine(QPointF(11, 7), QPointF(18, 7));
      p.drawLine(QPointF(11, 17), QPointF(18, 17));
      // Set after the outlines, which must stay hollow; the closing restore() takes the fill away
      // again.
      p.setBrush(color);
      p.drawEllipse(QPointF(7, 7), 0.9, 0.9);
      p.drawEllipse(QPointF(7, 17), 0.9, 0.9);
      break;
    case LineGlyph::phoneLock:
      p.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
      p.drawLine(QPointF(10.5, 19), QPointF(13.5, 19));
      p.drawRect(QRectF(9.5, 10.5, 5, 4));
      // The middle of this ellipse is at y 10.5, so the shackle ends right on the top edge of the
      // lock.
      p.drawArc(QRectF(10.2, 7.5, 3.6, 6), 0, 180 * 16);
      break;
    case LineGlyph::storefront:
      storefront(p);
      break;
    case LineGlyph::cloudOff: {
      QPainterPath cloud;
      cloud.moveTo(7, 19);
      cloud.cubicTo(3, 19, 2, 14, 5.5, 12.5);
      cloud.cubicTo(6, 7, 13, 5, 16, 9.5);
      cloud.cubicTo(21, 9.5, 23, 15, 19, 18);
      cloud.lineTo(18, 19);
      cloud.closeSubpath();
      p.drawPath(cloud);
      p.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    }
    case LineGlyph::login:
      arrowAndDoor(p, false);
      break;
    case LineGlyph::logout:
      arrowAndDoor(p, true);
      break;
    case LineGlyph::addBusiness:
      // The inner save and restore confine the shrinking to the shop, so the plus uses the full
      // grid. The shop's right end moves from 21 to 16.8 and its base from 20 to 17; its lines
      // become thinner by the same 0.8.
      p.save();
      p.translate(0, 1);
      p.scale(0.8, 0.8);
      storefront(p);
      p.restore();
      p.drawLine(QPointF(19.5, 14), QPointF(19.5, 22));
      p.drawLine(QPointF(15.5, 18), QPointF(23.5, 18));
      break;
    case LineGlyph::upload:
      p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
      p.drawLine(QPointF(12, 4), QPointF(12, 15));
      p.drawPolyline(QPolygonF({QPointF(7.5, 8.5), QPointF(12, 4), QPointF(16.5, 8.5)}));
      break;
    case LineGlyph::deleteForever:
      p.drawLine(QPointF(4, 6), QPointF(20, 6));
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9.5, 3.5), QPointF(14.5, 3.5),
                                QPointF(15, 6)}));
      p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6)}));
      p.drawLine(QPointF(9.5, 11), QPointF(14.5, 16));
      p.drawLine(QPointF(14.5, 11), QPointF(9.5, 16));
      break;
    case LineGlyph::box:
      // A parcel seen from the front corner: top face, two sides, the tape across the top.
      p.drawPolygon(
          QPolygonF({QPointF(12, 3), QPointF(21, 7.5), QPointF(12, 12), QPointF(3, 7.5)}));
      p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(3, 16.5), QPointF(12, 21),
                                QPointF(21, 16.5), QPointF(21, 7.5)}));
      p.drawLine(QPointF(12, 12), QPointF(12, 21));
      // Runs between the midpoints of two opposite edges of the top face, so it must move with the
      // corners above.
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
    case LineGlyph::lorry:
      p.drawRect(QRectF(2, 6, 12, 10));
      // Left open at x 14, where the side of the load box closes the cab.
      p.drawPolyline(QPolygonF(
          {QPointF(14, 9), QPointF(18.5, 9), QPointF(22, 13), QPointF(22, 16), QPointF(14, 16)}));
      // With centres at y 18 and a radius of 2, the wheels touch the underside at y 16.
      p.drawEllipse(QPointF(6.5, 18), 2, 2);
      p.drawEllipse(QPointF(17.5, 18), 2, 2);
      break;
    case LineGlyph::aeroplane: {
      // Nose up: the body, the wings and the tail fins.
      QPainterPath plane;
      // The outline is symmetric about x 12 (13.2 pairs with 10.8, 21 with 3), so a point moved on
      // one side needs its partner moved too.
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
      // The strokes are equally wide, 1.8, but those at 9.5 and 11 overlap into one bar 3.3 wide
      // and those at 16 and 17 into one of 2.8, which gives thick and thin bars.
      for (double x : {7.0, 9.5, 11.0, 13.5, 16.0, 17.0}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
      break;
    case LineGlyph::listAdd:
      p.drawLine(QPointF(3, 6), QPointF(15, 6));
      p.drawLine(QPointF(3, 11), QPointF(15, 11));
      // Shorter than the lines above, to leave room for the plus that starts at x 13.
      p.drawLine(QPointF(3, 16), QPointF(10, 16));
      p.drawLine(QPointF(17, 13), QPointF(17, 21));
      p.drawLine(QPointF(13, 17), QPointF(21, 17));
      break;
  }
  p.restore();
}

// `size` is in logical units: 24 gives 48 by 48 pixels at ratio 2, which stays sharp on dense
// screens. The ratio is set before painting so that the painter works in logical units too.
QIcon lineIcon(LineGlyph glyph, const QColor& color, int size, bool rightToLeft) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap has undefined content, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintLineGlyph(painter, glyph, color, size, rightToLeft);
  // Painting ends before the pixmap is shared with the icon.
  painter.end();
  return QIcon(pixmap);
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
    // One change can send several of these events; `pending_` folds them into a single redraw.
    if (watched == widget_ && !pending_ &&
        (type == QEvent::PaletteChange || type == QEvent::StyleChange ||
         type == QEvent::LayoutDirectionChange)) {
      pending_ = true;
      // Queued, so the icon is drawn with the theme and direction in force once the restyling is
      // over. The call is dropped if the binding is deleted before it runs.
      QMetaObject::invokeMethod(
          this,
          [this] {
            pending_ = false;
            refresh();
          },
          Qt::QueuedConnection);
    }
    // The event is only observed; the widget must still receive it.
    return false;
  }

 private:
  // Asks the theme for the colour each time. A widget that is neither a button nor a label gets no
  // icon.
  void refresh() {
    const QIcon icon = lineIcon(glyph_, color_(themeOf(widget_)), size_,
                                widget_->layoutDirection() == Qt::RightToLeft);
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->setIcon(icon);
      button->setIconSize(QSize(size_, size_));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setPixmap(icon.pixmap(QSize(size_, size_), 2.0));
    }
  }

  QWidget* widget_;
  LineGlyph glyph_;
  ThemeColor color_;
  int size_;
  bool pending_ = false;
};

}  // namespace

// Binding again replaces the earlier binding, so a widget has at most one and two never compete
// for its icon.
void bindLineIcon(QWidget* widget, LineGlyph glyph, ThemeColor color, int size) {
  if (widget == nullptr) return;
  for (QObject* child : widget->children()) {
    // IconBinding has no Q_OBJECT, so qobject_cast could not recognise it.
    if (dynamic_cast<IconBinding*>(child) != nullptr) {
      delete child;
      // Deleting the child changes the list being walked, so the loop must end here.
      break;
    }
  }
  new IconBinding(widget, glyph, std::move(color), size);
}

}  // namespace quenvar
