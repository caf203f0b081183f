#include "ui/forms/action_button.h"

#include "ui/forms/button_frame.h"
#include "ui/text/elided_text.h"
#include "ui/theme/quenvar_style.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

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

// The colours of the style sheet's rules for the variant in the state: under the pointer, held
// down, or disabled.
ButtonLook lookOf(ActionButton::Variant variant, const QuenvarTheme& theme, bool hover, bool down,
                  bool enabled) {
  const ColorScheme& s = theme.scheme;
  const QColor none = Qt::transparent;
  switch (variant) {
    case ActionButton::Variant::filled:
      if (!enabled) return {fadedColor(s.onSurface, 0.12), none, theme.disabledText};
      if (down) return {mixedColor(s.primary, s.onPrimary, 0.12), none, s.onPrimary};
      if (hover) return {mixedColor(s.primary, s.onPrimary, 0.08), none, s.onPrimary};
      return {s.primary, none, s.onPrimary};
    case ActionButton::Variant::tonal:
      if (!enabled) return {none, none, theme.disabledText};
      if (hover) {
        return {mixedColor(s.secondaryContainer, s.onSecondaryContainer, 0.08), none,
                s.onSecondaryContainer};
      }
      return {s.secondaryContainer, none, s.onSecondaryContainer};
    case ActionButton::Variant::outlined:
      if (!enabled) return {none, fadedColor(s.onSurface, 0.12), theme.disabledText};
      if (down) return {fadedColor(s.primary, 0.12), s.outline, s.primary};
      if (hover) return {fadedColor(s.primary, 0.08), s.outline, s.primary};
      return {none, s.outline, s.primary};
  }
  return {};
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
  if (!pressOnEnter(this, event)) QAbstractButton::keyPressEvent(event);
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
    shaped.whole = sharedButtonLabel(text, font, direction);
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
    shaped.shown = shapeButtonLabel(cut, font, direction);
    shaped.width = std::min(metrics.horizontalAdvance(cut), room);
  }
  return shaped;
}

void ActionButton::paintEvent(QPaintEvent* /*event*/) {
  const QuenvarTheme theme = themeOf(this);
  const bool enabled = isEnabled();
  const ButtonLook look = lookOf(variant_, theme, enabled && underMouse(), isDown(), enabled);
  const int frame = border();
  QPainter painter(this);
  const QRect box = rect();
  paintButtonFrame(painter, box, kRadius, frame, look.fill, look.outline);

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
