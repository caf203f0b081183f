/*
 * Draws a button's frame and supplies its shaped label, its mixed colours and its Enter key.
 * paintButtonFrame lays the fill down first and the outline over it, using the round-cornered
 * helpers only when the box has room for the corners. Shaped labels sit in one static cache
 * without a lock, so sharedButtonLabel must be called from a single thread.
 */
#include "ui/forms/button_frame.h"

#include "ui/text/single_line.h"
#include "ui/theme/keyboard_focus.h"

#include <QAbstractButton>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quenvar {

namespace {

// The frame's fill: the rounded outline of the box, drawn through the middle of its border
// (`border` wide), as the style sheet fills a frame with round corners.
QPainterPath fillPath(const QRectF& box, int radius, int border) {
  // With radius 12 and border 1 in a box 100 wide at 0, half is 0.5 and arc 23: the top right
  // arc's square runs from 76.5 to 99.5, and its curve begins at 88, where the straight top ends.
  // With border 0 the path follows the box's own edge.
  const qreal half = border / 2.0;
  const qreal arc = 2 * radius - border;
  QPainterPath path;
  const qreal top = box.top() + half;
  const qreal right = box.left() + box.width() - half;
  const qreal bottom = box.top() + box.height() - half;
  const qreal left = box.left() + half;
  path.moveTo(box.left() + radius, top);
  path.lineTo(box.left() + box.width() - radius, top);
  // Qt counts angles counterclockwise from three o'clock, so the negative sweeps take the path
  // clockwise, each arc starting where the line before it ended.
  path.arcTo(right - 2 * radius + border, top, arc, arc, 90, -90);
  path.lineTo(right, box.top() + box.height() - radius);
  path.arcTo(right - 2 * radius + border, bottom - 2 * radius + border, arc, arc, 0, -90);
  path.lineTo(box.left() + radius, bottom);
  path.arcTo(left, bottom - 2 * radius + border, arc, arc, 270, -90);
  path.lineTo(left, box.top() + radius);
  path.arcTo(left, top, arc, arc, 180, -90);
  path.closeSubpath();
  return path;
}

// A one-unit outline with round corners, drawn as the style sheet draws a solid border: each
// side's straight part as a filled strip, then its two halves of the corners as arcs of a
// one-unit pen, bottom, right, left and top in that order.
void drawOutline(QPainter& painter, const QRect& box, int radius, const QColor& color) {
  const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
  const qreal r = radius, arc = 2 * radius - 1;
  // The square cap carries each arc half a unit past its ends, to meet the strips and the other
  // half of the corner.
  QPen pen(color, 1, Qt::SolidLine, Qt::SquareCap);
  const auto strip = [&](qreal left, qreal top, qreal width, qreal height) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(left, top, width, height));
  };
  const auto corner = [&](qreal left, qreal top, int start, int span) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-unit shift puts the pen's middle at 0.5, so its stroke covers the outermost unit of
    // the box. drawArc takes sixteenths of a degree.
    painter.drawArc(QRectF(left + 0.5, top + 0.5, arc, arc), start * 16, span * 16);
  };
  // bottom
  strip(x + r, y + h - 1, w - 2 * r, 1);
  // Each corner is split at its diagonal: here the bottom side draws from 270 down to 225 degrees,
  // and the left side later draws 180 to 225.
  corner(x, y + h - 2 * r, -90, -45);
  corner(x + w - 2 * r, y + h - 2 * r, -90, 45);
  // right
  strip(x + w - 1, y + r, 1, h - 2 * r);
  corner(x + w - 2 * r, y, 45, -45);
  corner(x + w - 2 * r, y + h - 2 * r, 315, 45);
  // left
  strip(x, y + r, 1, h - 2 * r);
  corner(x, y, 135, 45);
  corner(x, y + h - 2 * r, 180, 45);
  // top
  strip(x + r, y, w - 2 * r, 1);
  corner(x, y, 135, -45);
  corner(x + w - 2 * r, y, 45, 45);
}

}  // namespace

std::shared_ptr<const ButtonLabelLine> shapeButtonLabel(const QString& text, const QFont& font,
                                                        Qt::LayoutDirection direction) {
  auto line = std::make_shared<ButtonLabelLine>();
  const QTextLine shaped = layOutSingleLine(line->layout, text, font, direction);
  // An invalid line leaves the three measures at zero.
  if (shaped.isValid()) {
    line->advance = shaped.horizontalAdvance();
    line->natural = shaped.naturalTextWidth();
    line->height = shaped.ascent() + shaped.descent();
  }
  return line;
}

std::shared_ptr<const ButtonLabelLine> sharedButtonLabel(const QString& text, const QFont& font,
                                                         Qt::LayoutDirection direction) {
  static QHash<QString, std::shared_ptr<const ButtonLabelLine>> shared;
  // The text comes last, after a separator and one direction letter, so whatever it contains can't
  // be mistaken for the font or the direction.
  const QString key =
      font.key() + QChar(0x1f) + QLatin1Char(direction == Qt::RightToLeft ? 'r' : 'l') + text;
  auto known = shared.constFind(key);
  if (known == shared.constEnd()) {
    // The 257th label empties the whole cache rather than dropping the oldest. Buttons holding a
    // line keep it alive through their shared pointer.
    if (shared.size() >= 256) shared.clear();
    known = shared.insert(key, shapeButtonLabel(text, font, direction));
  }
  return *known;
}

QColor mixedColor(const QColor& bottom, const QColor& top, double share) {
  const auto channel = [share](int from, int to) {
    // From 200 to 100 at a share of 0.12 gives 188. Alpha is not mixed; the result is opaque.
    return static_cast<int>(std::lround(from + (to - from) * share));
  };
  return QColor(channel(bottom.red(), top.red()), channel(bottom.green(), top.green()),
                channel(bottom.blue(), top.blue()));
}

QColor fadedColor(QColor color, double opacity) {
  // Replaces the alpha the colour had: 0.12 becomes 31 (30.6 rounded). The opacity must lie
  // between 0 and 1.
  color.setAlpha(static_cast<int>(std::lround(opacity * 255)));
  return color;
}

void paintButtonFrame(QPainter& painter, const QRect& box, int radius, int border,
                      const QColor& fill, const QColor& outline) {
  // A radius of 12 needs at least 24 in both directions, or opposite corners would overlap.
  const bool rounded = box.width() >= 2 * radius && box.height() >= 2 * radius;
  if (fill.alpha() > 0) {
    if (rounded) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillPath(fillPath(box, radius, border), fill);
      // Switched off, not restored: after a rounded fill the caller's painter has antialiasing
      // off. The outline below saves and restores its state.
      painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
      painter.fillRect(box, fill);
    }
  }
  if (border > 0 && outline.alpha() > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (rounded) {
      drawOutline(painter, box, radius, outline);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(outline);
      // The sides leave out the first and last rows, so a translucent outline isn't painted twice
      // at the corners. In a box of 100 by 20 the top and bottom are 100 by 1 and the sides 1 by
      // 18.
      painter.drawRect(box.adjusted(0, 0, 0, -box.height() + 1));
      painter.drawRect(box.adjusted(0, box.height() - 1, 0, 0));
      painter.drawRect(box.adjusted(0, 1, -box.width() + 1, -1));
      painter.drawRect(box.adjusted(box.width() - 1, 1, 0, -1));
    }
    painter.restore();
  }
}

bool pressOnEnter(QAbstractButton* button, const QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries the keypad modifier, so that one is allowed; with Shift, Ctrl or
  // another modifier the key is left to the caller.
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) return false;
  // The button itself and its window are both asked; the search doesn't go on to the window's
  // parent.
  for (const QWidget* w = button; w != nullptr; w = w->parentWidget()) {
    if (w->property(kTakesEnterProperty).toBool()) return false;
    if (w->isWindow()) break;
  }
  // Shows the button pressed and releases it shortly after, so clicked is emitted after this
  // function has returned.
  button->animateClick();
  return true;
}

}  // namespace quenvar
