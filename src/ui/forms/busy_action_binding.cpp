/*
 * Connects the callbacks of a BusyAction to a form's widgets. A release on a bound button passes
 * through the binding's event filter before the button acts on it, and its time stamp is kept for
 * that turn of the event loop. If the click starts an action, the busy callback hands the stamp to
 * a ClickHold, which filters mouse buttons for the whole window, and then switches the bound
 * buttons. The ClickHold outlives the action if need be and removes itself at the first click it
 * lets through.
 */
#include "ui/forms/busy_action_binding.h"

#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

namespace quenvar {

namespace {

// Eats the mouse's presses and releases in one window while the binding is busy and, when a
// click started the action, until a double click's time has passed since that click; then goes.
class ClickHold final : public QObject {
 public:
  ClickHold(QWidget* window, const BusyActionBinding* binding, std::optional<quint64> clickedAt)
      : QObject(window), window_(window), binding_(binding), clickedAt_(clickedAt) {
    // Installed on the application because a click may land on whatever child widget lies under
    // the pointer, including one created after the action started.
    qApp->installEventFilter(this);
  }
  ~ClickHold() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) return false;
    const quint64 stamp = static_cast<QMouseEvent*>(event)->timestamp();
    const bool busy = binding_ && binding_->busy();
    // The first comparison keeps the unsigned subtraction from wrapping. With a click at 1000 and
    // an interval of 400, a press at 1399 is eaten and one at 1400 passes.
    const bool sameDoubleClick =
        clickedAt_ && stamp >= *clickedAt_ &&
        stamp - *clickedAt_ < static_cast<quint64>(QApplication::doubleClickInterval());
    if (busy || sameDoubleClick) return true;
    // The object is still inside its own filter call here, so it can't be deleted on the spot.
    deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  // Null once the binding is gone with its form, which counts as not busy; the window may live on,
  // and the double click is still held by its stamp.
  QPointer<const BusyActionBinding> binding_;
  std::optional<quint64> clickedAt_;
};

}  // namespace

BusyActionBinding::BusyActionBinding(QWidget* form)
    : QObject(form),
      form_(form),
      action_({.isShown = [this] { return !form_.isNull(); },
               .busyChanged = [this](bool busy) { updateButtons(busy); },
               .showMessage =
                   [this](const std::string& text, MessageKind kind) {
                     if (form_) {
                       showMessage(form_, QString::fromStdString(text), kind == MessageKind::error);
                     }
                   },
               .localizations = [this]() -> const AppLocalizations& { return l10nOf(form_); }}) {
  setObjectName(QStringLiteral("busyAction"));
}

BusyActionBinding::~BusyActionBinding() = default;

void BusyActionBinding::bindButton(QAbstractButton* button) {
  buttons_.push_back(button);
  button->installEventFilter(this);
  // A button bound while an action runs has missed the busy callback, so it is disabled here.
  if (busy()) button->setEnabled(false);
}

QCoro::Task<bool> BusyActionBinding::run(std::function<QCoro::Task<void>()> action,
                                         std::optional<std::string> successMessage) {
  return action_.run(std::move(action), std::move(successMessage));
}

// The message always arrives as a set optional, even when the string is empty; only the other
// overload can pass none.
QCoro::Task<bool> BusyActionBinding::run(std::function<QCoro::Task<void>()> action,
                                         const QString& successMessage) {
  return action_.run(std::move(action), successMessage.toStdString());
}

bool BusyActionBinding::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // Kept while the click is handled (an action it starts reads it), gone after.
    clickStamp_ = static_cast<QMouseEvent*>(event)->timestamp();
    // The zero timer fires after control is back in the event loop, so an action started later, by
    // a key for instance, finds no stamp of an old click.
    QTimer::singleShot(0, this, [this] { clickStamp_.reset(); });
  }
  return QObject::eventFilter(watched, event);
}

void BusyActionBinding::updateButtons(bool busy) {
  if (busy && form_ && form_->window() != nullptr) {
    // It goes at the first click it lets through (or with the window).
    new ClickHold(form_->window(), this, clickStamp_);
  }
  for (const QPointer<QAbstractButton>& button : buttons_) {
    // The end of an action enables each bound button that still exists, whatever its state was
    // before. The signal comes after the loop, so a listener can still change that.
    if (button) button->setEnabled(!busy);
  }
  Q_EMIT busyChanged(busy);
}

}  // namespace quenvar
