#include "ui/navigation/dialog_result.h"

#include <QCoreApplication>
#include <QObject>

namespace quenvar {
namespace {

// Resumes the awaiting coroutine once: on the dialog's `finished`, or after its destruction,
// whichever comes first. It deletes itself afterwards.
class DialogWatch final : public QObject {
 public:
  DialogWatch(QDialog* dialog, std::coroutine_handle<> handle, std::optional<int>* result)
      : handle_(handle), result_(result) {
    connect(dialog, &QDialog::finished, this, [this](int code) {
      if (done_) return;
      done_ = true;
      *result_ = code;
      deleteLater();
      handle_.resume();
    });
    connect(dialog, &QObject::destroyed, this, [this] {
      if (done_) return;
      done_ = true;
      result_->reset();
      deleteLater();
      // Not from inside the destruction: the owner of the dialog is being torn down.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [handle = handle_] { handle.resume(); },
          Qt::QueuedConnection);
    });
  }

 private:
  std::coroutine_handle<> handle_;
  std::optional<int>* result_;
  bool done_ = false;
};

}  // namespace

void DialogResultAwaiter::await_suspend(std::coroutine_handle<> handle) {
  new DialogWatch(dialog_.data(), handle, &result_);
}

}  // namespace quenvar
