#include "settings/screens/settings_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "app/screens/line_icons.h"
#include "app/screens/quenvar_theme.h"
#include "administration/screens/admin_list.h"
#include "ledger/screens/ledger_icons.h"

namespace quenvar {

namespace {

// The theme the widget is moving to (a theme change animates), or its theme now.
QuenvarTheme currentTheme(const QWidget* widget) {
  if (auto target = targetTheme()) return *target;
  return themeOf(widget);
}

void drawText(QPainter& p, const QRectF& box, const QString& text, double pixelSize) {
  QFont font = p.font();
  font.setPixelSize(static_cast<int>(pixelSize));
  font.setBold(true);
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter, text);
}

// Glyphs of our own on a 24-unit square; the pen is set by the caller.
void drawGlyph(QPainter& p, SettingsGlyph glyph) {
  switch (glyph) {
    case SettingsGlyph::report:
    case SettingsGlyph::editNote:
      p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
      p.drawLine(QPointF(8, 9), QPointF(16, 9));
      p.drawLine(QPointF(8, 13), QPointF(16, 13));
      p.drawLine(QPointF(8, 17), QPointF(13, 17));
      break;
    case SettingsGlyph::theme: {
      p.drawEllipse(QPointF(12, 12), 8, 8);
      QPainterPath half;
      half.moveTo(12, 4);
      half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
      half.closeSubpath();
      p.fillPath(half, p.pen().color());
      break;
    }
    case SettingsGlyph::textSize:
      drawText(p, QRectF(0, 0, 24, 24), QStringLiteral("Aa"), 13);
      break;
    case SettingsGlyph::digits:
      drawText(p, QRectF(0, 0, 24, 24), QStringLiteral("12"), 12);
      break;
    case SettingsGlyph::fingerprint:
      p.drawArc(QRectF(5, 4, 14, 16), 0, 180 * 16);
      p.drawArc(QRectF(8, 7, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(5, 12), QPointF(5, 17));
      p.drawLine(QPointF(19, 12), QPointF(19, 19));
      p.drawLine(QPointF(8, 12), QPointF(8, 20));
      p.drawLine(QPointF(16, 12), QPointF(16, 19));
      p.drawLine(QPointF(12, 11), QPointF(12, 20));
      break;
    case SettingsGlyph::group:
      p.drawEllipse(QPointF(9, 8), 3, 3);
      p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
      p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
      p.drawArc(QRectF(12, 14, 9, 8), 0, 180 * 16);
      break;
    case SettingsGlyph::admin:
      p.drawLine(QPointF(12, 3), QPointF(19, 6));
      p.drawLine(QPointF(12, 3), QPointF(5, 6));
      p.drawLine(QPointF(5, 6), QPointF(5, 12));
      p.drawLine(QPointF(19, 6), QPointF(19, 12));
      p.drawArc(QRectF(5, 5, 14, 16), 180 * 16, 180 * 16);
      break;
    case SettingsGlyph::wallet:
      p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
      p.drawRoundedRect(QRectF(13, 10, 8, 5), 1, 1);
      break;
    case SettingsGlyph::category:
      p.drawEllipse(QPointF(7.5, 7.5), 3.5, 3.5);
      p.drawRect(QRectF(13, 4, 7, 7));
      p.drawRect(QRectF(4, 13, 7, 7));
      p.drawEllipse(QPointF(16.5, 16.5), 3.5, 3.5);
      break;
    case SettingsGlyph::inventory:
      p.drawRect(QRectF(4, 4, 16, 5));
      p.drawRect(QRectF(5, 9, 14, 11));
      p.drawLine(QPointF(10, 13), QPointF(14, 13));
      break;
    case SettingsGlyph::print:
      p.drawRect(QRectF(7, 3, 10, 5));
      p.drawRoundedRect(QRectF(3, 8, 18, 9), 1.5, 1.5);
      p.drawRect(QRectF(7, 14, 10, 7));
      break;
    case SettingsGlyph::history:
    case SettingsGlyph::eventNote:
      p.drawEllipse(QPointF(12, 12), 8, 8);
      p.drawLine(QPointF(12, 7), QPointF(12, 12));
      p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
      break;
    case SettingsGlyph::accountTree:
      p.drawRect(QRectF(3, 4, 6, 5));
      p.drawRect(QRectF(15, 4, 6, 5));
      p.drawRect(QRectF(15, 15, 6, 5));
      p.drawLine(QPointF(9, 6.5), QPointF(15, 6.5));
      p.drawLine(QPointF(12, 6.5), QPointF(12, 17.5));
      p.drawLine(QPointF(12, 17.5), QPointF(15, 17.5));
      break;
    case SettingsGlyph::balance:
      p.drawLine(QPointF(12, 3), QPointF(12, 20));
      p.drawLine(QPointF(5, 7), QPointF(19, 7));
      p.drawLine(QPointF(8, 20), QPointF(16, 20));
      p.drawArc(QRectF(2, 9, 7, 6), 180 * 16, 180 * 16);
      p.drawArc(QRectF(15, 9, 7, 6), 180 * 16, 180 * 16);
      break;
    case SettingsGlyph::password:
      drawText(p, QRectF(0, 0, 24, 24), QStringLiteral("***"), 12);
      break;
    case SettingsGlyph::school:
      p.drawLine(QPointF(2, 9), QPointF(12, 4));
      p.drawLine(QPointF(12, 4), QPointF(22, 9));
      p.drawLine(QPointF(22, 9), QPointF(12, 14));
      p.drawLine(QPointF(12, 14), QPointF(2, 9));
      p.drawArc(QRectF(6, 8, 12, 12), 180 * 16, 180 * 16);
      break;
    case SettingsGlyph::info:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 11), QPointF(12, 17));
      p.drawPoint(QPointF(12, 7.5));
      break;
    case SettingsGlyph::personRemove:
      p.drawEllipse(QPointF(10, 8), 4, 4);
      p.drawArc(QRectF(3, 14, 14, 12), 0, 180 * 16);
      p.drawLine(QPointF(17, 11), QPointF(22, 11));
      break;
    default:
      break;
  }
}

// The glyphs that the shared icon sets already draw.
std::optional<QIcon> sharedIcon(SettingsGlyph glyph, const QColor& color, int size) {
  switch (glyph) {
    case SettingsGlyph::language:
      return adminIcon(AdminGlyph::globe, color, size);
    case SettingsGlyph::calendar:
      return adminIcon(AdminGlyph::calendar, color, size);
    case SettingsGlyph::exchange:
      return adminIcon(AdminGlyph::exchange, color, size);
    case SettingsGlyph::badge:
      return adminIcon(AdminGlyph::badge, color, size);
    case SettingsGlyph::devices:
      return adminIcon(AdminGlyph::devices, color, size);
    case SettingsGlyph::lock:
      return lineIcon(LineGlyph::lock, color, size);
    case SettingsGlyph::pin:
      return lineIcon(LineGlyph::phoneLock, color, size);
    case SettingsGlyph::backup:
    case SettingsGlyph::upload:
      return lineIcon(LineGlyph::upload, color, size);
    case SettingsGlyph::storefront:
      return lineIcon(LineGlyph::storefront, color, size);
    case SettingsGlyph::hidden:
      return lineIcon(LineGlyph::eyeOff, color, size);
    case SettingsGlyph::signIn:
      return lineIcon(LineGlyph::login, color, size);
    case SettingsGlyph::person:
      return lineIcon(LineGlyph::person, color, size);
    case SettingsGlyph::signOut:
      return lineIcon(LineGlyph::logout, color, size);
    case SettingsGlyph::server:
      return lineIcon(LineGlyph::server, color, size);
    default:
      return std::nullopt;
  }
}

}  // namespace

QIcon settingsIcon(SettingsGlyph glyph, const QColor& color, int size) {
  if (auto shared = sharedIcon(glyph, color, size)) return *shared;
  return paintedIcon(
      [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        drawGlyph(painter, glyph);
      },
      size);
}

// ---- SettingsRow ------------------------------------------------------------------------------

SettingsRow::SettingsRow(SettingsGlyph glyph, const QString& title, QWidget* parent)
    : QFrame(parent), glyph_(glyph) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 8, 4, 8);
  row->setSpacing(16);
  icon_ = new QLabel(this);
  icon_->setPixmap(
      settingsIcon(glyph, currentTheme(this).scheme.onSurfaceVariant).pixmap(24, 24));
  icon_->setFixedSize(24, 24);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  text_ = new QVBoxLayout;
  text_->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setStyleRole(title_, "textStyle", QStringLiteral("bodyLarge"));
  text_->addWidget(title_);
  row->addLayout(text_, 1);
  trailing_ = new QHBoxLayout;
  trailing_->setSpacing(8);
  row->addLayout(trailing_);
  alignTexts();
}

void SettingsRow::alignTexts() {
  const Qt::Alignment start =
      Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  for (QLabel* label : {title_, subtitle_}) {
    if (label) label->setAlignment(start | Qt::AlignVCenter);
  }
}

void SettingsRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) alignTexts();
  QFrame::changeEvent(event);
}

QLabel* SettingsRow::setSubtitle(const QString& text) {
  if (!subtitle_) {
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    setStyleRole(subtitle_, "textStyle", QStringLiteral("bodyMedium"));
    setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
    text_->addWidget(subtitle_);
    alignTexts();
  }
  subtitle_->setText(text);
  return subtitle_;
}

void SettingsRow::addTrailing(QWidget* widget) { trailing_->addWidget(widget, 0, Qt::AlignVCenter); }

void SettingsRow::setClickable(bool clickable, bool chevron) {
  clickable_ = clickable;
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (clickable && chevron) {
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("settings.chevron"));
    mark->setPixmap(adminIcon(AdminGlyph::chevron, currentTheme(this).scheme.onSurfaceVariant, 20,
                              layoutDirection() == Qt::RightToLeft)
                        .pixmap(20, 20));
    addTrailing(mark);
  }
}

void SettingsRow::setDanger() {
  const QColor error = currentTheme(this).scheme.error;
  setStyleRole(title_, "tone", QStringLiteral("error"));
  icon_->setPixmap(settingsIcon(glyph_, error).pixmap(24, 24));
}

QCheckBox* SettingsRow::addSwitch(const QString& key, bool checked) {
  switch_ = new QCheckBox(this);
  switch_->setObjectName(key);
  switch_->setChecked(checked);
  switch_->setAccessibleName(title_->text());
  setStyleRole(switch_, "role", QStringLiteral("switch"));
  addTrailing(switch_);
  return switch_;
}

void SettingsRow::setTextLeftToRight() {
  for (QLabel* label : {title_, subtitle_}) {
    if (!label) continue;
    label->setText(QChar(0x2066) + label->text() + QChar(0x2069));
  }
}

void SettingsRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (switch_ && switch_->isEnabled()) {
      switch_->click();
      event->accept();
      return;
    }
    if (clickable_) {
      Q_EMIT activated();
      event->accept();
      return;
    }
  }
  QFrame::mouseReleaseEvent(event);
}

void SettingsRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (clickable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    Q_EMIT activated();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- SettingsCard -----------------------------------------------------------------------------

SettingsCard::SettingsCard(const QString& title, QWidget* parent) : QFrame(parent) {
  setStyleRole(this, "role", QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 8);
  layout->setSpacing(4);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  setStyleRole(title_, "textStyle", QStringLiteral("titleMedium"));
  setStyleRole(title_, "weight", QStringLiteral("600"));
  layout->addWidget(title_);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  layout->addLayout(rows_);
}

void SettingsCard::add(QWidget* row, Qt::Alignment alignment) {
  rows_->addWidget(row, 0, alignment);
}

// ---- SegmentedButtons -------------------------------------------------------------------------

SegmentedButtons::SegmentedButtons(const QString& key, const QStringList& names,
                                   const QStringList& labels, int chosen, QWidget* parent)
    : QWidget(parent), chosen_(chosen) {
  setObjectName(key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < names.size(); ++i) {
    auto* button = new QPushButton(labels.value(i), this);
    button->setObjectName(key + QLatin1Char('.') + names[i]);
    button->setCheckable(true);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, i] {
      const bool changed = i != chosen_;
      mark(i);
      if (changed) Q_EMIT chosenChanged(i);
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch();
  mark(chosen);
}

void SegmentedButtons::mark(int index) {
  chosen_ = index;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    buttons_[i]->setChecked(on);
    setStyleRole(buttons_[i], "variant", on ? QStringLiteral("tonal") : QStringLiteral("outlined"));
  }
}

}  // namespace quenvar
