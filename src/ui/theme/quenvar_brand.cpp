/*
 * Paints the logo and a progress arc by hand and combines them with labels into a brand block and
 * a start page. SplashScreen holds a QuenvarBrand, which holds a QuenvarLogo, whose paint event
 * calls paintQuenvarLogo. Texts are looked up when a widget is built or handed a percentage, and
 * again from changeEvent when the language may have changed. The arc is moved by its own timer
 * between show and hide events, and the percentage line stays hidden until showPreparing is
 * called.
 */
#include "ui/theme/quenvar_brand.h"

#include "localization/texts/app_texts.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenvar {
namespace {

const QColor kNavy(0x0B, 0x1F, 0x3A);
const QColor kGreen(0x10, 0xB9, 0x81);

}  // namespace

QString appDisplayName(AppLanguage language) { return textFor(language, texts::app::displayName); }

// Leaves the caller's pen, brush, scale and render hints as they were. The early return stands
// before save(), so save() and restore() stay paired.
void paintQuenvarLogo(QPainter& painter, double size) {
  if (size <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 100-unit square.
  painter.scale(size / 100.0, size / 100.0);

  painter.setPen(Qt::NoPen);
  painter.setBrush(kNavy);
  painter.drawRoundedRect(QRectF(0, 0, 100, 100), 22, 22);

  // Three bars on a common baseline, rising from left to right; the left ones paler.
  struct Bar {
    double x, top, opacity;
  };
  constexpr double kBaseline = 80, kBarWidth = 14;
  // The y axis points down, so a smaller top makes a taller bar: 80 - 58 = 22 units, then 36 and
  // 50. The opacity becomes the fill's alpha, which lets the navy square show through the paler
  // bars.
  const Bar bars[] = {{20, 58, 0.5}, {43, 44, 0.75}, {66, 30, 1.0}};
  for (const Bar& bar : bars) {
    QColor color = kGreen;
    color.setAlphaF(static_cast<float>(bar.opacity));
    painter.setBrush(color);
    QPainterPath path;
    path.addRoundedRect(QRectF(bar.x, bar.top, kBarWidth, kBaseline - bar.top), 3, 3);
    painter.drawPath(path);
  }

  // The trend line climbs across the bars to a dot at its upper right end.
  QPen line(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(line);
  painter.setBrush(Qt::NoBrush);
  const QPointF points[] = {{16, 66}, {36, 50}, {54, 56}, {78, 24}};
  // The count must match the array, and the dot below is centred on points[3]; a point added to
  // the line changes both.
  painter.drawPolyline(points, 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(points[3], 7, 7);
  painter.restore();
}

QuenvarLogo::QuenvarLogo(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  // A picture: the same in both reading directions.
  setLayoutDirection(Qt::LeftToRight);
}

void QuenvarLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintQuenvarLogo(painter, size_);
}

QuenvarBrand::QuenvarBrand(std::optional<QString> subtitle, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brand"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* logo = new QuenvarLogo(72, this);
  logo->setObjectName(QStringLiteral("brand.logo"));
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  layout->addSpacing(12);

  // changeEvent uses name_ without a null check, so the label has to exist before a locale or
  // parent change can reach this widget.
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("brand.name"));
  name_->setAlignment(Qt::AlignCenter);
  name_->setProperty("textStyle", QStringLiteral("headlineSmall"));
  name_->setProperty("weight", QStringLiteral("700"));
  name_->setProperty("tone", QStringLiteral("primary"));
  name_->setText(appDisplayName(languageOf(this)));
  layout->addWidget(name_, 0, Qt::AlignHCenter);

  if (subtitle) {
    layout->addSpacing(4);
    subtitle_ = new QLabel(*subtitle, this);
    subtitle_->setObjectName(QStringLiteral("brand.subtitle"));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    subtitle_->setProperty("textStyle", QStringLiteral("bodyMedium"));
    subtitle_->setProperty("tone", QStringLiteral("muted"));
    layout->addWidget(subtitle_, 0, Qt::AlignHCenter);
  }
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

void QuenvarBrand::changeEvent(QEvent* event) {
  // The name follows the language of the window it is shown in.
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
    // The subtitle is the caller's finished text and is not looked up again here.
    name_->setText(appDisplayName(languageOf(this)));
  }
  QWidget::changeEvent(event);
}

CircularProgress::CircularProgress(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("progress.timer"));
  // At 6 degrees a step, a full turn takes 60 steps of 16 ms, or 960 ms.
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    ++step_;
    update();
  });
  setFixedSize(40, 40);
}

void CircularProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = themeOf(this).scheme.primary;
  constexpr double kStroke = 4;
  // The pen is centred on the arc's path and reaches 2 units beyond it, so the inset of 4 keeps
  // the stroke inside the widget.
  const QRectF box = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
  // The arc turns once a second while its length breathes between 40 and 270 degrees.
  const double start = 90 - std::fmod(step_ * 6.0, 360.0);
  // The absolute sine repeats every 90 steps: step 45 gives the full 270 degrees, step 90 is back
  // at 40.
  const double span = 40 + 230 * std::abs(std::sin(step_ * 3.14159265358979 / 90));
  painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts in sixteenths of a degree and counter-clockwise from three o'clock; the
  // negative span and the falling start make it run clockwise.
  painter.drawArc(box, static_cast<int>(start * 16), static_cast<int>(-span * 16));
}

void CircularProgress::showEvent(QShowEvent* event) {
  timer_->start();
  QWidget::showEvent(event);
}

void CircularProgress::hideEvent(QHideEvent* event) {
  // step_ is kept, so the arc goes on from the same position when shown again.
  timer_->stop();
  QWidget::hideEvent(event);
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splash"));
  // No background of its own: the page shows the window's plain surface.
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(new QuenvarBrand(std::nullopt, this), 0, Qt::AlignHCenter);
  layout->addSpacing(24);
  auto* progress = new CircularProgress(this);
  progress->setObjectName(QStringLiteral("splash.progress"));
  layout->addWidget(progress, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  preparing_ = new QLabel(this);
  preparing_->setObjectName(QStringLiteral("splash.preparing"));
  preparing_->setAlignment(Qt::AlignCenter);
  preparing_->setProperty("textStyle", QStringLiteral("bodyMedium"));
  preparing_->setProperty("tone", QStringLiteral("muted"));
  preparing_->hide();
  layout->addWidget(preparing_, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}

void SplashScreen::showPreparing(double share) {
  // Rounds down, so 0.375 gives 37 and 100 appears only for a share of 1 or more.
  const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100));
  // Repeated reports within one percent skip the text lookup. While the page itself is hidden
  // isVisible() is false, so they are not skipped then.
  if (percent == percent_ && preparing_->isVisible()) return;
  percent_ = percent;
  showPercent();
  preparing_->show();
}

void SplashScreen::showPercent() {
  // A locale change before the first showPreparing arrives with -1 and leaves the label alone.
  if (percent_ < 0) return;
  const QString digits = displayDigits(this, QString::number(percent_));
  preparing_->setText(
      textFor(this, texts::app::preparingBooks, {{"percent", digits.toStdString()}}));
}

void SplashScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The line follows the language of the window it is shown in.
  if (event->type() == QEvent::LocaleChange) showPercent();
}

}  // namespace quenvar
