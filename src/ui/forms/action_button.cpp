#include "ui/forms/action_button.h"

#include "ui/text/elided_text.h"
#include "ui/text/single_line.h"
#include "ui/theme/keyboard_focus.h"
#include "ui/theme/quenvar_style.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenvar {

namespace {

// The style sheet's push button: its padding beside the label, its smallest size and the radius
// of its corners.
constexpr int kPadding = 24;
constexpr int kMinimumWidth = 16;
constexpr int kMinimumHeight = 48;
constexpr int kRadius = 12;
// What the label and icon keep clear of the outline when the padding is taken from (a button
// narrower than its pair).
constexpr int kEdge = 4;

// `share` of `top` over the opaque `bottom`, each channel rounded as the theme rounds its mixes.
QColor mixed(const QColor& bottom, const QColor& top, double share) {
  const auto channel = [share](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * share));
  };
  return QColor(channel(bottom.red(), top.red()), channel(bottom.green(), top.green()),
                channel(bottom.blue(), top.blue()));
}

QColor faded(QColor color, double opacity) {
  color.setAlpha(static_cast<int>(std::lround(opacity * 255)));
  return color;
}

struct Look {
  QColor fill;     // transparent: none
  QColor outline;  // transparent: none
  QColor label;
};

// The colours of the style sheet's rules for the variant in the state: under the pointer, held
// down, or disabled.
Look lookOf(ActionButton::Variant variant, const QuenvarTheme& theme, bool hover, bool down,
            bool enabled) {
  const ColorScheme& s = theme.scheme;
  const QColor none = Qt::transparent;
  switch (variant) {
    case ActionButton::Variant::filled:
      if (!enabled) return {faded(s.onSurface, 0.12), none, theme.disabledText};
      if (down) return {mixed(s.primary, s.onPrimary, 0.12), none, s.onPrimary};
      if (hover) return {mixed(s.primary, s.onPrimary, 0.08), none, s.onPrimary};
      return {s.primary, none, s.onPrimary};
    case ActionButton::Variant::tonal:
      if (!enabled) return {none, none, theme.disabledText};
      if (hover) {
        return {mixed(s.secondaryContainer, s.onSecondaryContainer, 0.08), none,
                s.onSecondaryContainer};
      }
      return {s.secondaryContainer, none, s.onSecondaryContainer};
    case ActionButton::Variant::outlined:
      if (!enabled) return {none, faded(s.onSurface, 0.12), theme.disabledText};
      if (down) return {faded(s.primary, 0.12), s.outline, s.primary};
      if (hover) return {faded(s.primary, 0.08), s.outline, s.primary};
      return {none, s.outline, s.primary};
  }
  return {};
}

// The frame's fill: the rounded outline of the box, drawn through the middle of its border
// (`border` wide), as the style sheet fills a frame with round corners.
QPainterPath fillPath(const QRectF& box, int border) {
  const qreal half = border / 2.0;
  const qreal arc = 2 * kRadius - border;
  QPainterPath path;
  const qreal top = box.top() + half;
  const qreal right = box.left() + box.width() - half;
  const qreal bottom = box.top() + box.height() - half;
  const qreal left = box.left() + half;
  path.moveTo(box.left() + kRadius, top);
  path.lineTo(box.left() + box.width() - kRadius, top);
  path.arcTo(right - 2 * kRadius + border, top, arc, arc, 90, -90);
  path.lineTo(right, box.top() + box.height() - kRadius);
  path.arcTo(right - 2 * kRadius + border, bottom - 2 * kRadius + border, arc, arc, 0, -90);
  path.lineTo(box.left() + kRadius, bottom);
  path.arcTo(left, bottom - 2 * kRadius + border, arc, arc, 270, -90);
  path.lineTo(left, box.top() + kRadius);
  path.arcTo(left, top, arc, arc, 180, -90);
  path.closeSubpath();
  return path;
}

// A one-unit outline with round corners, drawn as the style sheet draws a solid border: each
// side's straight part as a filled strip, then its two halves of the corners as arcs of a
// one-unit pen, bottom, right, left and top in that order.
void drawOutline(QPainter& painter, const QRect& box, const QColor& color) {
  const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
  const qreal r = kRadius, arc = 2 * kRadius - 1;
  QPen pen(color, 1, Qt::SolidLine, Qt::SquareCap);
  const auto strip = [&](qreal left, qreal top, qreal width, qreal height) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(left, top, width, height));
  };
  const auto corner = [&](qreal left, qreal top, int start, int span) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(left + 0.5, top + 0.5, arc, arc), start * 16, span * 16);
  };
  // bottom
  strip(x + r, y + h - 1, w - 2 * r, 1);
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

ActionButton::ActionButton(Variant variant, QWidget* parent)
    : QAbstractButton(parent), variant_(variant) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed, QSizePolicy::PushButton));
  // The style sheet's smallest size is of the contents: the padding and border come on top.
  setMinimumSize(kMinimumWidth + 2 * (kPadding + border()), kMinimumHeight + 2 * border());
  setAttribute(Qt::WA_Hover);
  QFont semiBold;
  semiBold.setWeight(QFont::DemiBold);
  setFont(semiBold);
}

QSize ActionButton::sizeHint() const {
  const QString text = this->text();
  const QString fontKey = font().key();
  const QSize icon = this->icon().isNull() ? QSize() : iconSize();
  if (hint_.isValid() && text == hintText_ && fontKey == hintFont_ && icon == hintIcon_) {
    return hint_;
  }
  // As a push button measures its contents: the icon with a margin of 4, the label with its
  // mnemonic shown (an empty label measures "XXXX"); the label shaped once for its size and its
  // paints.
  int width = 0;
  int height = 0;
  if (icon.isValid()) {
    width += icon.width() + 4;
    height = icon.height();
  }
  QSize label;
  if (text.isEmpty()) {
    label = fontMetrics().size(Qt::TextShowMnemonic, QStringLiteral("XXXX"));
  } else {
    const ShapedLabel& whole = shapedLabel(std::numeric_limits<int>::max());
    label = QSize(static_cast<int>(std::ceil(whole.whole->natural)),
                  static_cast<int>(std::ceil(whole.whole->height)));
  }
  if (!text.isEmpty() || width == 0) width += label.width();
  if (!text.isEmpty() || height == 0) height = std::max(height, label.height());
  const int frame = border();
  hint_ = QSize(std::max(width, kMinimumWidth) + 2 * (kPadding + frame),
                std::max(height, kMinimumHeight) + 2 * frame);
  hintText_ = text;
  hintFont_ = fontKey;
  hintIcon_ = icon;
  return hint_;
}

QSize ActionButton::minimumSizeHint() const { return sizeHint(); }

bool ActionButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
      update();
      break;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void ActionButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
    bool takenAbove = false;
    for (const QWidget* w = this; w != nullptr && !takenAbove; w = w->parentWidget()) {
      takenAbove = w->property(kTakesEnterProperty).toBool();
      if (w->isWindow()) break;
    }
    if (!takenAbove) {
      animateClick();
      return;
    }
  }
  QAbstractButton::keyPressEvent(event);
}

std::shared_ptr<const ActionButton::Line> ActionButton::layOut(const QString& text,
                                                               const QFont& font,
                                                               Qt::LayoutDirection direction) {
  auto line = std::make_shared<Line>();
  const QTextLine shaped = layOutSingleLine(line->layout, text, font, direction);
  if (shaped.isValid()) {
    line->advance = shaped.horizontalAdvance();
    line->natural = shaped.naturalTextWidth();
    line->height = shaped.ascent() + shaped.descent();
  }
  return line;
}

const ActionButton::ShapedLabel& ActionButton::shapedLabel(int room) const {
  QString text = this->text();
  text.remove(QLatin1Char('&'));
  const QFont font = this->font();
  const QString fontKey = font.key();
  const Qt::LayoutDirection direction = layoutDirection();
  ShapedLabel& shaped = label_;
  const bool sameLabel = shaped.whole != nullptr && shaped.text == text &&
                         shaped.fontKey == fontKey && shaped.direction == direction;
  const bool whole = sameLabel && shaped.shown == shaped.whole;
  if (sameLabel && (shaped.room == room || (whole && shaped.wholeWidth <= room))) {
    shaped.room = room;
    return shaped;
  }
  if (!sameLabel) {
    static QHash<QString, std::shared_ptr<const Line>> shared;
    const QString key =
        fontKey + QChar(0x1f) + QLatin1Char(direction == Qt::RightToLeft ? 'r' : 'l') + text;
    auto known = shared.constFind(key);
    if (known == shared.constEnd()) {
      if (shared.size() >= 256) shared.clear();
      known = shared.insert(key, layOut(text, font, direction));
    }
    shaped.whole = *known;
    shaped.wholeWidth = static_cast<int>(std::lround(shaped.whole->advance));
    shaped.text = text;
    shaped.fontKey = fontKey;
    shaped.direction = direction;
  }
  shaped.room = room;
  if (shaped.wholeWidth <= room) {
    shaped.shown = shaped.whole;
    shaped.width = shaped.wholeWidth;
  } else {
    // Too narrow: the label's end is cut.
    const QFontMetrics metrics(font);
    const QString cut = elidedText(metrics, text, room);
    shaped.shown = layOut(cut, font, direction);
    shaped.width = std::min(metrics.horizontalAdvance(cut), room);
  }
  return shaped;
}

void ActionButton::paintEvent(QPaintEvent* /*event*/) {
  const QuenvarTheme theme = themeOf(this);
  const bool enabled = isEnabled();
  const Look look = lookOf(variant_, theme, enabled && underMouse(), isDown(), enabled);
  const int frame = border();
  QPainter painter(this);
  const QRect box = rect();
  const bool rounded = box.width() >= 2 * kRadius && box.height() >= 2 * kRadius;
  if (look.fill.alpha() > 0) {
    if (rounded) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillPath(fillPath(box, frame), look.fill);
      painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
      painter.fillRect(box, look.fill);
    }
  }
  if (frame > 0 && look.outline.alpha() > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (rounded) {
      drawOutline(painter, box, look.outline);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(look.outline);
      painter.drawRect(box.adjusted(0, 0, 0, -box.height() + 1));
      painter.drawRect(box.adjusted(0, box.height() - 1, 0, 0));
      painter.drawRect(box.adjusted(0, 1, -box.width() + 1, -1));
      painter.drawRect(box.adjusted(box.width() - 1, 1, 0, -1));
    }
    painter.restore();
  }

  // The icon beside the label, the pair in the middle of the padded box. A pair wider than the
  // box takes what it lacks from the padding on both sides before the label is cut.
  constexpr int kGap = QuenvarToolButton::kIconLabelGap;
  QRect area = box.adjusted(kPadding + frame, frame, -kPadding - frame, -frame);
  const QSize icon = this->icon().isNull() ? QSize(0, 0) : iconSize();
  const int gap = this->icon().isNull() ? 0 : kGap;
  const ShapedLabel& whole = shapedLabel(std::max(0, area.width() - icon.width() - gap));
  const int lacking = icon.width() + gap + whole.wholeWidth - area.width();
  if (lacking > 0) {
    const int grow = std::min({(lacking + 1) / 2, std::max(0, area.left() - kEdge),
                               std::max(0, width() - 1 - area.right() - kEdge)});
    area.adjust(-grow, 0, grow, 0);
  }
  const ShapedLabel& label = shapedLabel(std::max(0, area.width() - icon.width() - gap));
  const int total = icon.width() + gap + label.width;
  const int start = area.x() + std::max(0, (area.width() - total) / 2);
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  const int iconX = rightToLeft ? start + label.width + gap : start;
  const int textX = rightToLeft ? start : start + icon.width() + gap;
  if (!this->icon().isNull()) {
    this->icon().paint(&painter,
                       QRect(QPoint(iconX, area.y() + (area.height() - icon.height()) / 2), icon),
                       Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
  }
  painter.setPen(look.label);
  label.shown->layout.draw(&painter, QPointF(textX + (label.width - label.shown->advance) / 2,
                                             area.y() + (area.height() - label.shown->height) / 2));
}

}  // namespace quenvar
