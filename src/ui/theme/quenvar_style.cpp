#include "ui/theme/quenvar_style.h"

#include "ui/text/elided_text.h"
#include "ui/text/single_line.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QCache>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace quenvar {

namespace {

constexpr int kBoxSize = 18;
constexpr int kSwitchWidth = 44;
constexpr int kSwitchHeight = 24;

QColor faded(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

bool keyboardFocus(const QStyleOption* option) {
  return option->state.testFlag(QStyle::State_HasFocus) &&
         option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

// The square of the box, centred in the option's rectangle.
QRectF boxRect(const QRect& rect) {
  const int side = std::min({rect.width(), rect.height(), kBoxSize});
  QRectF box(0, 0, side, side);
  box.moveCenter(QRectF(rect).center());
  return box;
}

void drawCheckBox(const QStyleOption* option, QPainter* painter, const StyleColors& s) {
  const bool enabled = option->state.testFlag(QStyle::State_Enabled);
  const bool on = option->state.testFlag(QStyle::State_On);
  const bool partly = option->state.testFlag(QStyle::State_NoChange);
  const QRectF box = boxRect(option->rect);
  const double unit = box.width() / kBoxSize;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (on || partly) {
    painter->setPen(keyboardFocus(option) ? QPen(s.secondary, 2 * unit) : Qt::NoPen);
    painter->setBrush(enabled ? s.primary : s.disabledText);
    painter->drawRoundedRect(box.adjusted(unit, unit, -unit, -unit), 2 * unit, 2 * unit);
    QPen mark(enabled ? s.onPrimary : s.surface, 2 * unit);
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    const QPointF o = box.topLeft();
    if (partly) {
      painter->drawLine(o + QPointF(5, 9) * unit, o + QPointF(13, 9) * unit);
    } else {
      QPainterPath tick;
      tick.moveTo(o + QPointF(4.5, 9.2) * unit);
      tick.lineTo(o + QPointF(7.6, 12.3) * unit);
      tick.lineTo(o + QPointF(13.5, 6.2) * unit);
      painter->drawPath(tick);
    }
  } else {
    const QColor outline = !enabled                ? s.disabledText
                           : keyboardFocus(option) ? s.secondary
                                                   : s.onSurfaceVariant;
    painter->setPen(QPen(outline, 2 * unit));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit), 2 * unit,
                             2 * unit);
  }
  painter->restore();
}

void drawRadioButton(const QStyleOption* option, QPainter* painter, const StyleColors& s) {
  const bool enabled = option->state.testFlag(QStyle::State_Enabled);
  const bool on = option->state.testFlag(QStyle::State_On);
  const QRectF box = boxRect(option->rect);
  const double unit = box.width() / kBoxSize;
  QColor ring = on ? s.primary : s.onSurfaceVariant;
  if (keyboardFocus(option)) ring = s.secondary;
  if (!enabled) ring = s.disabledText;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(ring, 2 * unit));
  painter->setBrush(Qt::NoBrush);
  painter->drawEllipse(box.center(), 7 * unit, 7 * unit);
  if (on) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? s.primary : s.disabledText);
    painter->drawEllipse(box.center(), 3.5 * unit, 3.5 * unit);
  }
  painter->restore();
}

void drawSwitch(const QStyleOption* option, QPainter* painter, const StyleColors& s) {
  const bool enabled = option->state.testFlag(QStyle::State_Enabled);
  const bool on = option->state.testFlag(QStyle::State_On);
  QRectF track(0, 0, std::min(option->rect.width(), kSwitchWidth),
               std::min(option->rect.height(), kSwitchHeight));
  track.moveCenter(QRectF(option->rect).center());
  const double radius = track.height() / 2;
  // The thumb sits at the start when off and at the end when on; the end is on the left in
  // right-to-left text.
  const bool atRight = on == (option->direction != Qt::RightToLeft);
  const double centreX = atRight ? track.right() - radius : track.left() + radius;
  const QPointF centre(centreX, track.center().y());

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPen border = Qt::NoPen;
  if (keyboardFocus(option)) {
    border = QPen(s.secondary, 2);
  } else if (!on) {
    border = QPen(enabled ? s.outline : faded(s.onSurface, 0.12), 2);
  }
  painter->setPen(border);
  QColor fill = s.surfaceContainerHigh;
  if (on) fill = enabled ? s.primary : faded(s.onSurface, 0.12);
  painter->setBrush(fill);
  painter->drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);

  painter->setPen(Qt::NoPen);
  QColor thumb = enabled ? s.outline : s.disabledText;
  if (on) thumb = enabled ? s.onPrimary : s.surface;
  painter->setBrush(thumb);
  const double thumbRadius = on ? radius - 4 : radius - 6;
  painter->drawEllipse(centre, thumbRadius, thumbRadius);
  painter->restore();
}

// An icon drawn in the square at one end of a wider picture, the rest left empty: the gap between
// a tool button's icon and the label beside it, on the label's side.
class GapIconEngine final : public QIconEngine {
 public:
  GapIconEngine(QIcon icon, bool gapAtLeft) : icon_(std::move(icon)), gapAtLeft_(gapAtLeft) {}

  QIconEngine* clone() const override { return new GapIconEngine(*this); }
  QString key() const override { return QStringLiteral("quenvar.gapIcon"); }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const int edge = std::min(rect.width(), rect.height());
    QRect square(0, 0, edge, edge);
    square.moveCenter(rect.center());
    if (gapAtLeft_) {
      square.moveRight(rect.right());
    } else {
      square.moveLeft(rect.left());
    }
    icon_.paint(painter, square, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1);
  }
  // `size` counts device pixels.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    if (size.isEmpty()) return {};
    if (size == cachedSize_ && mode == cachedMode_ && state == cachedState_ &&
        scale == cachedScale_) {
      return cached_;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(scale);
    cachedSize_ = size;
    cachedMode_ = mode;
    cachedState_ = state;
    cachedScale_ = scale;
    cached_ = pixmap;
    return pixmap;
  }

 private:
  QIcon icon_;
  bool gapAtLeft_;
  // The last picture made (a button paints the same one again and again).
  QSize cachedSize_;
  QIcon::Mode cachedMode_ = QIcon::Normal;
  QIcon::State cachedState_ = QIcon::Off;
  qreal cachedScale_ = 0;
  QPixmap cached_;
};

constexpr int kCommonStyleIconMargin = 2;

}  // namespace

void QuenvarToolButton::initStyleOption(QStyleOptionToolButton* option) const {
  QToolButton::initStyleOption(option);
  if (option->toolButtonStyle != Qt::ToolButtonTextBesideIcon || option->icon.isNull() ||
      option->text.isEmpty()) {
    return;
  }
  // The label follows the icon on the reading side: to its right in English, to its left in
  // Dari and Pashto, where the style draws the icon at the right.
  const bool rightToLeft = option->direction == Qt::RightToLeft;
  if (gapIcon_.isNull() || gapSource_ != option->icon.cacheKey() ||
      gapRightToLeft_ != rightToLeft) {
    gapSource_ = option->icon.cacheKey();
    gapRightToLeft_ = rightToLeft;
    gapIcon_ = QIcon(new GapIconEngine(option->icon, rightToLeft));
  }
  option->icon = gapIcon_;
  option->iconSize.rwidth() += kIconLabelGap - kCommonStyleIconMargin;
}

void QuenvarToolButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  // The style aligns the label to the painter's leading side.
  painter.setLayoutDirection(layoutDirection());
  QStyleOptionToolButton option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

QuenvarStyle::QuenvarStyle(StyleColorsOf colorsOf)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), colorsOf_(std::move(colorsOf)) {
  setObjectName(QStringLiteral("quenvar.style"));
}

bool QuenvarStyle::isSwitch(const QWidget* widget) {
  return widget != nullptr && widget->property("role").toString() == QLatin1String("switch");
}

void QuenvarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox) {
    if (isSwitch(widget)) {
      drawSwitch(option, painter, colorsOf_(widget));
    } else {
      drawCheckBox(option, painter, colorsOf_(widget));
    }
    return;
  }
  if (element == PE_IndicatorRadioButton) {
    drawRadioButton(option, painter, colorsOf_(widget));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QuenvarStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                const QPalette& palette, bool enabled, const QString& text,
                                QPalette::ColorRole textRole) const {
  // A plain label passes the direction of its text's first strong letter (and an alignment
  // mirrored by it); the label's own layout direction decides instead.
  constexpr int kForced = Qt::TextForceLeftToRight | Qt::TextForceRightToLeft;
  QPaintDevice* device = painter != nullptr ? painter->device() : nullptr;
  if ((flags & kForced) != 0 && device != nullptr && device->devType() == QInternal::Widget) {
    if (const auto* label = qobject_cast<const QLabel*>(static_cast<QWidget*>(device))) {
      const Qt::LayoutDirection direction = label->layoutDirection();
      flags &= ~(kForced | int(Qt::AlignHorizontal_Mask));
      flags |=
          int(QStyle::visualAlignment(direction, label->alignment()) & Qt::AlignHorizontal_Mask);
      flags |= direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    }
  }
  QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

int QuenvarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
      return isSwitch(widget) ? kSwitchWidth : kBoxSize;
    case PM_IndicatorHeight:
      return isSwitch(widget) ? kSwitchHeight : kBoxSize;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kBoxSize;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

namespace {

// The inputs whose value the wheel steps. A scroll bar is no input: the page that holds it hands
// it the wheel to scroll (QAbstractScrollArea sends its wheel events to its bar).
bool stepsOnWheel(const QObject* object) {
  if (qobject_cast<const QScrollBar*>(object) != nullptr) return false;
  return qobject_cast<const QComboBox*>(object) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
         qobject_cast<const QAbstractSlider*>(object) != nullptr;
}

// The fields whose text and caret the style places by the field's direction.
bool isTextField(const QObject* object) {
  if (qobject_cast<const QLineEdit*>(object) != nullptr) return true;
  if (qobject_cast<const QPlainTextEdit*>(object) != nullptr) return true;
  const auto* rich = qobject_cast<const QTextEdit*>(object);
  return rich != nullptr && !rich->isReadOnly();
}

// The alignment the style last gave a one-line field (to tell it from one its owner chose).
constexpr const char* kPlacedAlignment = "quenvarPlacedAlignment";

// A field's text starts at the reading start of the field's own direction (the interface
// language's unless the field is a left-to-right one, a phone say), whatever its first letter
// is and also while it is empty: a one-line field left at the leading alignment gets the side
// that direction gives (its text's direction would decide otherwise, and an empty field the
// keyboard's); an alignment its owner chose (centred, right for an amount) is left alone. A
// multi-line field's paragraphs take the field's direction.
void placeByDirection(QWidget* widget) {
  const Qt::LayoutDirection direction = widget->layoutDirection();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    const Qt::Alignment now = line->alignment();
    const QVariant placed = line->property(kPlacedAlignment);
    const bool leading = (now & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute)) == Qt::AlignLeft;
    if (!leading && !(placed.isValid() && placed.toInt() == int(now))) return;
    const Qt::Alignment side = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment wanted = (now & Qt::AlignVertical_Mask) | side | Qt::AlignAbsolute;
    line->setProperty(kPlacedAlignment, int(wanted));
    if (wanted != now) line->setAlignment(wanted);
    return;
  }
  QTextDocument* document = nullptr;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) document = plain->document();
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) document = rich->document();
  if (document == nullptr) return;
  // A plain text layout does not mirror a leading alignment by its direction: the side is given.
  QTextOption option = document->defaultTextOption();
  const Qt::Alignment now = option.alignment();
  const bool leading = (now & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute)) == Qt::AlignLeft ||
                       (now & Qt::AlignHorizontal_Mask) == 0;
  const bool placed = (now & Qt::AlignAbsolute) && document->property(kPlacedAlignment).toBool();
  Qt::Alignment wanted = now;
  if (leading || placed) {
    const Qt::Alignment side = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    wanted = (now & ~(Qt::AlignHorizontal_Mask | Qt::AlignAbsolute)) | side | Qt::AlignAbsolute;
    document->setProperty(kPlacedAlignment, true);
  }
  if (option.textDirection() == direction && wanted == now) return;
  option.setTextDirection(direction);
  option.setAlignment(wanted);
  document->setDefaultTextOption(option);
}

}  // namespace

namespace {

// A push button's style option, as the button makes its own (which is protected).
QStyleOptionButton optionOf(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.features = QStyleOptionButton::None;
  if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
  if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (button->isDown()) option.state |= QStyle::State_Sunken;
  if (button->isChecked()) option.state |= QStyle::State_On;
  if (!button->isFlat() && !button->isDown()) option.state |= QStyle::State_Raised;
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  return option;
}

// A label's advance in a font, and the label cut to fit a room, shaped on one line with its
// advance: measured and shaped once per label, font and room (a button is painted many times,
// always with the same few labels), and drawn as the painter would draw it centred in a box.
struct FittedLabel {
  QTextLayout layout;
  int width = 0;     // of what is shown, at most the room
  qreal advance = 0;  // of the shaped line
  qreal height = 0;   // of the line, without its leading
};

int labelAdvance(const QFontMetrics& metrics, const QString& fontKey, const QString& label) {
  static QHash<QString, int> advances;
  const QString key = fontKey + QChar(0x1f) + label;
  if (const auto known = advances.constFind(key); known != advances.constEnd()) return *known;
  if (advances.size() >= 512) advances.clear();
  return *advances.insert(key, metrics.horizontalAdvance(label));
}

const FittedLabel& fittedLabel(const QFont& font, const QString& fontKey, const QString& label,
                               int room, Qt::LayoutDirection direction) {
  static QCache<QString, FittedLabel> fitted(512);
  const QString key = fontKey + QChar(0x1f) + QString::number(room) +
                      QLatin1Char(direction == Qt::RightToLeft ? 'r' : 'l') + label;
  if (const FittedLabel* known = fitted.object(key)) return *known;
  auto fit = std::make_unique<FittedLabel>();
  const QFontMetrics metrics(font);
  const QString shown = elidedText(metrics, label, room);
  fit->width = std::min(metrics.horizontalAdvance(shown), room);
  const QTextLine line = layOutSingleLine(fit->layout, shown, font, direction);
  if (line.isValid()) {
    fit->advance = line.horizontalAdvance();
    fit->height = line.ascent() + line.descent();
  }
  FittedLabel& kept = *fit;
  fitted.insert(key, fit.release());
  return kept;
}

// Paints a push button with an icon and a label: the button's own frame (its style sheet's),
// then the icon beside the label as one block in the middle. Fusion, under a style sheet, puts
// the label against the far side in right to left and leaves the icon alone near the middle.
// False when the button is not of that kind (no icon, no label, or a menu).
bool paintIconBesideLabel(QPushButton* button) {
  if (button->icon().isNull() || button->text().isEmpty() || button->menu() != nullptr) {
    return false;
  }
  QStyleOptionButton option = optionOf(button);
  const QString label = option.text;
  option.text.clear();
  option.icon = QIcon();
  QStylePainter painter(button);
  painter.drawControl(QStyle::CE_PushButton, option);

  constexpr int kGap = QuenvarToolButton::kIconLabelGap;
  QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const QSize icon = button->iconSize();
  const QFontMetrics metrics = button->fontMetrics();
  const QString fontKey = button->font().key();
  QString plain = label;
  plain.remove(QLatin1Char('&'));
  // The size a button asks for counts a narrower gap between icon and label than this one: what
  // the pair lacks is taken from the padding on both sides, not from the label's last letters.
  const int lacking =
      icon.width() + kGap + labelAdvance(metrics, fontKey, plain) - area.width();
  if (lacking > 0) {
    constexpr int kEdge = 4;  // kept clear of the button's outline
    const int grow = std::min({(lacking + 1) / 2, std::max(0, area.left() - kEdge),
                               std::max(0, button->width() - 1 - area.right() - kEdge)});
    area.adjust(-grow, 0, grow, 0);
  }
  const int room = std::max(0, area.width() - icon.width() - kGap);
  const FittedLabel& fit =
      fittedLabel(button->font(), fontKey, plain, room, button->layoutDirection());
  const int textWidth = fit.width;
  const int total = icon.width() + kGap + textWidth;
  const int start = area.x() + std::max(0, (area.width() - total) / 2);
  const bool rtl = button->layoutDirection() == Qt::RightToLeft;
  const int iconX = rtl ? start + textWidth + kGap : start;
  const int textX = rtl ? start : start + icon.width() + kGap;
  const bool enabled = button->isEnabled();
  button->icon().paint(&painter,
                       QRect(QPoint(iconX, area.y() + (area.height() - icon.height()) / 2), icon),
                       Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled,
                       button->isChecked() ? QIcon::On : QIcon::Off);
  painter.setPen(button->palette().color(enabled ? QPalette::Active : QPalette::Disabled,
                                         QPalette::ButtonText));
  // Centred in the label's box, as drawText with a centred option puts it.
  fit.layout.draw(&painter, QPointF(textX + (textWidth - fit.advance) / 2,
                                    area.y() + (area.height() - fit.height) / 2));
  return true;
}

}  // namespace

void QuenvarStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QPushButton*>(widget) != nullptr) {
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    return;
  }
  if (isTextField(widget)) {
    placeByDirection(widget);
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    return;
  }
  if (!stepsOnWheel(widget)) return;
  if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
  widget->removeEventFilter(this);
  widget->installEventFilter(this);
}

void QuenvarStyle::unpolish(QWidget* widget) {
  if (stepsOnWheel(widget) || isTextField(widget) ||
      qobject_cast<QPushButton*>(widget) != nullptr) {
    widget->removeEventFilter(this);
  }
  QProxyStyle::unpolish(widget);
}

bool QuenvarStyle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    if (auto* button = qobject_cast<QPushButton*>(watched); button != nullptr) {
      return paintIconBesideLabel(button);
    }
  }
  if (event->type() == QEvent::LayoutDirectionChange && isTextField(watched)) {
    placeByDirection(static_cast<QWidget*>(watched));
  }
  if (event->type() == QEvent::KeyPress) {
    auto* combo = qobject_cast<QComboBox*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (combo != nullptr && !combo->isEditable() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
        !(key->modifiers() & ~Qt::KeypadModifier)) {
      // A closed drop-down opens on its current item instead of changing it unseen; the arrows
      // then move in the list shown.
      combo->showPopup();
      return true;
    }
  }
  if (event->type() == QEvent::Wheel && stepsOnWheel(watched)) {
    auto* widget = static_cast<QWidget*>(watched);
    // A closed drop-down never takes the wheel, focused or not: its value changed unseen.
    if (!widget->hasFocus() || qobject_cast<QComboBox*>(widget) != nullptr) {
      // Ignored and taken: the application passes it on to the parents (the scrolling page).
      event->ignore();
      return true;
    }
  }
  return QProxyStyle::eventFilter(watched, event);
}

}  // namespace quenvar
