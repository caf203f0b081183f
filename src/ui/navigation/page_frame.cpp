#include "ui/navigation/page_frame.h"

#include "core/api_exception.h"
#include "core/describe_error.h"
#include "localization/texts/administration_widgets_texts.h"
#include "ui/forms/keyboard_order.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <tuple>
#include <vector>

namespace quenvar {

namespace {

bool isLanguageEvent(const QEvent* event) {
  return event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
         event->type() == QEvent::LayoutDirectionChange;
}

// Lays out its one child at most `maxWidth` wide, centred, with the full height.
class CentredBox final : public QWidget {
 public:
  CentredBox(QWidget* child, int maxWidth, QWidget* parent)
      : QWidget(parent), child_(child), maxWidth_(maxWidth) {
    child_->setParent(this);
  }
  QSize sizeHint() const override { return child_->sizeHint(); }
  QSize minimumSizeHint() const override { return child_->minimumSizeHint(); }
  // Lays out `child` in place of the one it had; a child made in this box is not moved.
  void setChild(QWidget* child) {
    child_ = child;
    if (child_->parentWidget() != this) child_->setParent(this);
    place(size());
    // A child given to a box on screen shows unless it was hidden on purpose (one given before
    // the box is shown shows with it).
    if (isVisible() && !child_->testAttribute(Qt::WA_WState_ExplicitShowHide)) child_->show();
    updateGeometry();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override { place(event->size()); }

 private:
  void place(QSize size) {
    const int width = std::min(maxWidth_, size.width());
    child_->setGeometry((size.width() - width) / 2, 0, width, size.height());
  }

  QWidget* child_;
  int maxWidth_;
};

}  // namespace

// ---- BusySpinner
// ---------------------------------------------------------------------------------

BusySpinner::BusySpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("asyncView.progress"));
  keepOwnLook(this);  // painted from the theme (own_look.h)
  connect(timer_, &QTimer::timeout, this, &BusySpinner::tick);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BusySpinner::sizeHint() const { return {diameter_, diameter_}; }

void BusySpinner::tick() {
  if (revealed_) {
    angle_ = (angle_ + kStep) % 360;
  } else {
    revealed_ = true;
    timer_->setInterval(33);
  }
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  if (!revealed_) return;
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), frame());
}

namespace {

// The frames of the spinners of one diameter, colour and pixel ratio: a turn's, each drawn when
// first shown.
struct SpinnerFrames {
  int diameter = 0;
  QRgb colour = 0;
  qreal ratio = 0;
  std::array<QImage, 360 / 12> frames;
};

}  // namespace

const QImage& BusySpinner::frame() const {
  // Stroking the antialiased arc with its round caps anew cost about a hundred thousand
  // instructions a frame, thirty frames a second, for each spinner. Drawn on a clear picture,
  // each edge pixel keeps the arc's coverage as its opacity and is laid over the page as the
  // stroke blended it there (the same pixels).
  static_assert(360 / kStep == std::tuple_size_v<decltype(SpinnerFrames::frames)>);
  static std::vector<SpinnerFrames> kept;  // a few: one a diameter and theme colour shown
  const QColor colour = themeOf(this).scheme.primary;
  const qreal ratio = devicePixelRatioF();
  auto set = std::find_if(kept.begin(), kept.end(), [&](const SpinnerFrames& frames) {
    return frames.diameter == diameter_ && frames.colour == colour.rgba() && frames.ratio == ratio;
  });
  if (set == kept.end()) {
    if (kept.size() >= 8) kept.clear();
    kept.push_back(SpinnerFrames{diameter_, colour.rgba(), ratio, {}});
    set = std::prev(kept.end());
  }
  QImage& shown = set->frames[static_cast<std::size_t>(angle_ / kStep) % set->frames.size()];
  if (!shown.isNull()) return shown;
  const int side = static_cast<int>(std::ceil(diameter_ * ratio));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(3.0, diameter_ / 10.0);
    const QRectF box(stroke / 2, stroke / 2, diameter_ - stroke, diameter_ - stroke);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
  }
  shown = std::move(image);
  return shown;
}

void BusySpinner::showEvent(QShowEvent* event) {
  // Each time it is shown it waits again before it paints.
  revealed_ = false;
  timer_->start(kRevealDelayMs);
  QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

QWidget* waitingPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  keepOwnLook(page);  // a plain box (own_look.h)
  auto* centre = new QVBoxLayout(page);
  centre->addWidget(new BusySpinner(36, page), 0, Qt::AlignCenter);
  return page;
}

// ---- ErrorRetry
// ----------------------------------------------------------------------------------

ErrorRetry::ErrorRetry(std::exception_ptr error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), error_(std::move(error)), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("errorRetry"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("errorRetry.message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("errorRetry.retry"));
  retry_->setProperty("variant", QStringLiteral("tonal"));
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (onRetry_) onRetry_();
  });
  outer->addWidget(icon_, 0, Qt::AlignHCenter);
  outer->addSpacing(12);
  outer->addWidget(message_);
  outer->addSpacing(16);
  outer->addWidget(retry_, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  // Asking again cannot help a device that has no server: the answer would be the same.
  retry_->setVisible(!ApiException::isNoServer(error_));
  retranslate();
}

QString ErrorRetry::message() const { return message_->text(); }

void ErrorRetry::retranslate() {
  message_->setText(QString::fromStdString(describeError(l10nOf(this), error_)));
  retry_->setText(textFor(this, texts::pageWidgets::retry));
  icon_->setPixmap(lineIcon(LineGlyph::error, themeOf(this).scheme.error)
                       .pixmap(QSize(40, 40), devicePixelRatioF()));
}

void ErrorRetry::changeEvent(QEvent* event) {
  if (isLanguageEvent(event) || event->type() == QEvent::PaletteChange) retranslate();
  QWidget::changeEvent(event);
}

// ---- StatusChip
// ----------------------------------------------------------------------------------

StatusChip::StatusChip(QString label, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), color_(std::move(color)) {
  setObjectName(QStringLiteral("statusChip"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StatusChip::StatusChip(const Text& label, std::optional<QColor> color, QWidget* parent)
    : StatusChip(QString(), std::move(color), parent) {
  text_ = &label;
  label_ = textFor(this, label);
}

QString StatusChip::label() const { return label_; }

QColor StatusChip::color() const { return color_.value_or(themeOf(this).scheme.secondary); }

QFont StatusChip::chipFont() const {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  return f;
}

QSize StatusChip::sizeHint() const {
  const QFontMetrics metrics(chipFont());
  return {metrics.horizontalAdvance(label_) + 2 * 10, metrics.height() + 2 * 3};
}

void StatusChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = color();
  fill.setAlphaF(0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  const QRectF box = QRectF(rect());
  const qreal radius = std::min<qreal>(20, box.height() / 2);
  painter.drawRoundedRect(box, radius, radius);
  painter.setPen(color());
  painter.setFont(chipFont());
  painter.drawText(box, Qt::AlignCenter, label_);
}

void StatusChip::changeEvent(QEvent* event) {
  if (text_ != nullptr && isLanguageEvent(event)) {
    label_ = textFor(this, *text_);
    updateGeometry();
  }
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
    updateGeometry();
    update();
  }
  QWidget::changeEvent(event);
}

// ---- PageFrame
// -----------------------------------------------------------------------------------

PageFrame::PageFrame(const Text& title, QWidget* body, Options options, QWidget* parent)
    : QWidget(parent), titleText_(&title) {
  build(body, std::move(options));
}

PageFrame::PageFrame(QString title, QWidget* body, Options options, QWidget* parent)
    : QWidget(parent), titleShown_(std::move(title)) {
  build(body, std::move(options));
}

void PageFrame::build(QWidget* body, Options options) {
  router_ = options.router;
  keepOwnLook(this);  // a plain box: its bar and body take the style sheet's look (own_look.h)
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QFrame(this);
  bar->setProperty("role", QStringLiteral("topBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 12, 8);
  row->setSpacing(4);
  back_ = new QToolButton(bar);
  back_->setObjectName(QStringLiteral("page.back"));
  back_->setIconSize(QSize(24, 24));
  back_->setVisible(false);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (onBack_) {
      onBack_();
    } else if (router_ && router_->canPop()) {
      router_->pop();
    }
  });
  // A long title (a party's name) is cut with an ellipsis, never widening the window.
  title_ = new ElidedLabel(QString(), bar);
  title_->setObjectName(QStringLiteral("page.title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(titleFont(title_->font()));
  title_->setMinimumHeight(40);
  keepOwnLook(title_);  // no rule of the style sheet for a label without a text style or tone
  actions_ = new QWidget(bar);
  keepOwnLook(actions_);  // a plain box (own_look.h)
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(4);
  row->addWidget(back_);
  row->addSpacing(4);
  row->addWidget(title_, 1);
  row->addWidget(actions_);
  layout->addWidget(bar);
  for (QWidget* action : options.actions) addBarAction(action);

  body_ = body != nullptr ? body : new QWidget;
  bodyBox_ = new CentredBox(body_, kMaxBodyWidth, this);
  keepOwnLook(bodyBox_);
  layout->addWidget(bodyBox_, 1);

  fab_ = options.floatingActionButton;
  if (fab_ != nullptr) {
    fab_->setParent(this);
    if (fab_->objectName().isEmpty()) fab_->setObjectName(QStringLiteral("page.fab"));
    fab_->raise();
    keepFabLast();
    // A body that failed before the page was made.
    if (auto* view = qobject_cast<AsyncViewFrame*>(body_)) {
      followBodyNeedsServer(view->showsNoServer());
    }
  }
  retranslate();
}

void PageFrame::setBody(QWidget* body) {
  if (body == nullptr || body == body_) return;
  QWidget* earlier = body_;
  body_ = body;
  static_cast<CentredBox*>(bodyBox_)->setChild(body_);
  delete earlier;
  if (auto* view = qobject_cast<AsyncViewFrame*>(body_)) {
    followBodyNeedsServer(view->showsNoServer());
  }
}

void PageFrame::followBodyNeedsServer(bool needsServer) {
  if (fab_ == nullptr || needsServer == fabHiddenForServer_) return;
  // Only what it hid itself is shown again: a page may hide its button for reasons of its own.
  if (needsServer && fab_->isHidden()) return;
  fabHiddenForServer_ = needsServer;
  fab_->setVisible(!needsServer);
}

void PageFrame::addBarAction(QWidget* action) {
  if (action == nullptr) return;
  actions_->layout()->addWidget(action);
}

QFont PageFrame::titleFont(QFont base) {
  if (base.pixelSize() > 0) {
    base.setPixelSize(base.pixelSize() * 13 / 10);
  } else {
    base.setPointSizeF(base.pointSizeF() * 1.3);
  }
  base.setWeight(QFont::DemiBold);
  return base;
}

void PageFrame::setTitle(const Text& title) {
  titleText_ = &title;
  retranslate();
}

void PageFrame::setTitle(const QString& title) {
  titleText_ = nullptr;
  titleShown_ = title;
  retranslate();
}

QString PageFrame::title() const { return title_->text(); }

void PageFrame::retranslate() {
  title_->setText(titleText_ != nullptr ? textFor(this, *titleText_) : titleShown_);
  back_->setToolTip(textFor(this, texts::pageWidgets::back));
  back_->setIcon(lineIcon(LineGlyph::arrowBack, themeOf(this).scheme.onSurface, 24,
                          layoutDirection() == Qt::RightToLeft));
}

void PageFrame::refreshBack() {
  // Inside the tab shell the shell's top bar has the one back button.
  bool inShell = false;
  for (QWidget* w = parentWidget(); w != nullptr && !inShell; w = w->parentWidget()) {
    inShell = qobject_cast<ShellHost*>(w) != nullptr;
  }
  back_->setVisible(!inShell && (onBack_ || (router_ && router_->canPop())));
}

void PageFrame::setBackAction(std::function<void()> onBack) {
  onBack_ = std::move(onBack);
  refreshBack();
}

void PageFrame::placeFab() {
  if (fab_ == nullptr) return;
  const QSize size = fab_->sizeHint().expandedTo(fab_->minimumSize());
  constexpr int kMargin = 16;
  const int y = height() - size.height() - kMargin;
  const int x = layoutDirection() == Qt::RightToLeft ? kMargin : width() - size.width() - kMargin;
  fab_->setGeometry(x, y, size.width(), size.height());
  fab_->raise();
}

void PageFrame::keepFabLast() {
  fabOrderPending_ = false;
  if (fab_ != nullptr) placeLastInTabOrder(fab_, this);
}

void PageFrame::keepFabLastSoon() {
  if (fab_ == nullptr || fabOrderPending_) return;
  fabOrderPending_ = true;
  QMetaObject::invokeMethod(this, &PageFrame::keepFabLast, Qt::QueuedConnection);
}

bool PageFrame::focusNextPrevChild(bool next) {
  // Rows made after the button (a list filled when its data came) stand before it on the screen.
  keepFabLast();
  return QWidget::focusNextPrevChild(next);
}

void PageFrame::changeEvent(QEvent* event) {
  if (isLanguageEvent(event) || event->type() == QEvent::PaletteChange) {
    retranslate();
    placeFab();
  }
  QWidget::changeEvent(event);
}

void PageFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

void PageFrame::showEvent(QShowEvent* event) {
  refreshBack();
  placeFab();
  keepFabLast();
  QWidget::showEvent(event);
}

// ---- AsyncView
// -----------------------------------------------------------------------------------

AsyncViewFrame::AsyncViewFrame(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("asyncView"));
  // Plain boxes and the spinner (own_look.h): the waiting page is shown, and so polished, here
  // already, before the view has its parent.
  keepOwnLook(this);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  auto* progressPage = new QWidget(this);
  keepOwnLook(progressPage);
  auto* centre = new QVBoxLayout(progressPage);
  progress_ = new BusySpinner(36, progressPage);
  centre->addStretch(1);
  centre->addWidget(progress_, 0, Qt::AlignHCenter);
  centre->addStretch(1);
  stack_->addWidget(progressPage);
  stack_->setCurrentWidget(progressPage);
}

ErrorRetry* AsyncViewFrame::errorView() const {
  return shown_ == Shown::error ? error_.data() : nullptr;
}

void AsyncViewFrame::collapseContent(bool collapsed) {
  contentCollapsed_ = collapsed;
  show(shown_);
}

void AsyncViewFrame::show(Shown shown) {
  shown_ = shown;
  setMaximumHeight(shown == Shown::content && contentCollapsed_ ? 0 : QWIDGETSIZE_MAX);
  // The page whose body this is hides its floating button while this device has no server.
  for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* frame = qobject_cast<PageFrame*>(up)) {
      if (frame->body() == this) frame->followBodyNeedsServer(showsNoServer());
      break;
    }
  }
}

void AsyncViewFrame::showProgress() {
  stack_->setCurrentWidget(progress_->parentWidget());
  show(Shown::progress);
}

void AsyncViewFrame::showError(std::exception_ptr error) {
  noServer_ = ApiException::isNoServer(error);
  auto* view = new ErrorRetry(std::move(error), onRetry_, this);
  stack_->addWidget(view);
  stack_->setCurrentWidget(view);
  if (error_) {
    stack_->removeWidget(error_);
    error_->deleteLater();
  }
  error_ = view;
  show(Shown::error);
}

void AsyncViewFrame::showContent(QWidget* content) {
  if (content == nullptr) return;
  if (content != content_) {
    stack_->addWidget(content);
    if (content_) {
      stack_->removeWidget(content_);
      content_->deleteLater();
    }
    content_ = content;
  }
  stack_->setCurrentWidget(content);
  show(Shown::content);
  // The content's rows were made after the page's floating button, if it has one.
  for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* frame = qobject_cast<PageFrame*>(up)) {
      frame->keepFabLastSoon();
      break;
    }
  }
}

}  // namespace quenvar
