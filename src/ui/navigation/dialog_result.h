// Awaiting a dialog: `co_await dialogResult(dialog)` completes with the dialog's result code
// when the dialog finishes (accept, reject, done), or with none when the dialog is destroyed
// before it finished; then the dialog must not be touched any more. A destroyed dialog resumes
// the awaiting coroutine from the event loop, never from inside the destruction.
#pragma once

#include "ui/app_export.h"

#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <optional>

namespace quenvar {

class QUENVAR_APP_EXPORT DialogResultAwaiter {
 public:
  explicit DialogResultAwaiter(QDialog* dialog) : dialog_(dialog) {}

  bool await_ready() const noexcept { return dialog_.isNull(); }
  void await_suspend(std::coroutine_handle<> handle);
  std::optional<int> await_resume() const noexcept { return result_; }

 private:
  QPointer<QDialog> dialog_;
  std::optional<int> result_;
};

inline DialogResultAwaiter dialogResult(QDialog* dialog) { return DialogResultAwaiter(dialog); }

}  // namespace quenvar
