/*
 * Shows a message as a bar floating over a window, one at a time: showMessage dismisses the bars
 * it finds, then constructs a new one, which places itself, starts its own timer and is dismissed
 * when that fires. The object name is the shared mark of a live bar. Dismissal clears it, so
 * currentSnackBar passes over a bar that still awaits deletion.
 */
#include "ui/forms/show_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace quenvar {

SnackBar::SnackBar(QWidget* window, const QString& message, bool error)
    : QFrame(window), label_(new QLabel(message, this)), timer_(new QTimer(this)), error_(error) {
  setObjectName(QStringLiteral("snackBar"));
  setProperty("error", error);
  setAttribute(Qt::WA_StyledBackground);
  label_->setObjectName(QStringLiteral("snackBar.message"));
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->addWidget(label_);

  timer_->setObjectName(QStringLiteral("snackBar.timer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kDuration);
  connect(timer_, &QTimer::timeout, this, &SnackBar::dismiss);

  // No layout of the window holds the bar, so it watches the window's resizes to place itself
  // again.
  window->installEventFilter(this);
  place();
  show();
  raise();
  timer_->start();
}

QString SnackBar::message() const { return label_->text(); }

void SnackBar::dismiss() {
  timer_->stop();
  if (parentWidget() != nullptr) parentWidget()->removeEventFilter(this);
  setObjectName(QString());
  hide();
  deleteLater();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QFrame::eventFilter(watched, event);
}

// In a window 400 wide and 800 high, a bar 48 high gets width 400 - 32 = 368 and top 800 - 88 - 48
// = 664. The height is asked for that width because the text wraps; a window smaller than the
// margins gives 0 rather than a negative value.
void SnackBar::place() {
  QWidget* window = parentWidget();
  if (window == nullptr) return;
  const int width = std::max(0, window->width() - 2 * kSideMargin);
  const int height =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  setGeometry(kSideMargin, std::max(0, window->height() - kBottomMargin - height), width, height);
}

SnackBar* currentSnackBar(const QWidget* context) {
  if (context == nullptr) return nullptr;
  const QWidget* window = context->window();
  for (auto* bar : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (bar->objectName() == QLatin1String("snackBar") && !bar->isHidden()) return bar;
  }
  return nullptr;
}

SnackBar* showMessage(QWidget* context, const QString& message, bool error) {
  if (context == nullptr) return nullptr;
  QWidget* window = context->window();
  for (auto* old : window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->dismiss();
  }
  return new SnackBar(window, message, error);
}

}  // namespace quenvar
