#include "ui/forms/chip_button.h"

#include "ui/forms/button_frame.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenvar {

namespace {

// The style sheet's chip: the push button's padding beside the label, its smallest label width,
// its outline and the radius of its corners.
constexpr int kChipPadding = 24;
constexpr int kChipMinimumLabel = 16;
constexpr int kChipBorder = 1;
constexpr int kChipRadius = 12;

// The colours the style sheet gives an outlined checkable push button in the state: a checked
// one's rule comes after the press's, a disabled one's after all; the pointer over a checkable
// one changes nothing.
ButtonLook chipLookOf(const QuenvarTheme& theme, bool down, bool checked, bool enabled) {
  const ColorScheme& s = theme.scheme;
  const QColor none = Qt::transparent;
  if (!enabled) return {none, fadedColor(s.onSurface, 0.12), theme.disabledText};
  if (checked) return {s.secondaryContainer, s.secondary, s.onSecondaryContainer};
  if (down) return {fadedColor(s.primary, 0.12), s.outline, s.primary};
  return {none, s.outline, s.primary};
}

}  // namespace

ChipButton::ChipButton(QWidget* parent) : QAbstractButton(parent) {
  keepOwnLook(this);
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  // A chip keeps its whole label; a strip of them scrolls instead.
  setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed, QSizePolicy::PushButton));
  QFont semiBold;
  semiBold.setWeight(QFont::DemiBold);
  setFont(semiBold);
}

const ButtonLabelLine& ChipButton::label() const {
  // The label without its mnemonic marks ("&"), as the style draws and measures it.
  QString text = this->text().isEmpty() ? QStringLiteral("XXXX") : this->text();
  text.remove(QLatin1Char('&'));
  const QFont font = this->font();
  const Qt::LayoutDirection direction = layoutDirection();
  if (label_ == nullptr || labelText_ != text || labelFont_ != font ||
      labelDirection_ != direction) {
    label_ = sharedButtonLabel(text, font, direction);
    labelText_ = text;
    labelFont_ = font;
    labelDirection_ = direction;
  }
  return *label_;
}

QSize ChipButton::sizeHint() const {
  // The label's width as QFontMetrics measures it: the whole pixels its natural width covers, and
  // never less than its rounded advance.
  const ButtonLabelLine& shaped = label();
  const int width = std::max(static_cast<int>(std::ceil(shaped.natural)),
                             static_cast<int>(std::lround(shaped.advance)));
  return {std::max(width, kChipMinimumLabel) + 2 * (kChipPadding + kChipBorder), kHeight};
}

QSize ChipButton::minimumSizeHint() const { return sizeHint(); }

void ChipButton::keyPressEvent(QKeyEvent* event) {
  if (!pressOnEnter(this, event)) QAbstractButton::keyPressEvent(event);
}

void ChipButton::paintEvent(QPaintEvent* /*event*/) {
  const bool enabled = isEnabled();
  const ButtonLook look = chipLookOf(themeOf(this), isDown(), isChecked(), enabled);
  QPainter painter(this);
  const QRect box = rect();
  paintButtonFrame(painter, box, kChipRadius, kChipBorder, look.fill, look.outline);
  if (text().isEmpty()) return;
  // Where QPainter::drawText puts one line centred in the padded box, from the label shaped once.
  const QRectF area = box.adjusted(kChipPadding + kChipBorder, kChipBorder,
                                   -kChipPadding - kChipBorder, -kChipBorder);
  const ButtonLabelLine& shaped = label();
  painter.setPen(look.label);
  shaped.layout.draw(&painter, QPointF(area.x() + (area.width() - shaped.advance) / 2,
                                       area.y() + (area.height() - shaped.height) / 2));
}

}  // namespace quenvar
