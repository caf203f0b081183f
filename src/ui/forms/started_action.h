// startAction: starts the work a person's action began (a button, a key), which nobody awaits.
//
// Like startDetached (platform/detached_task.h), a failure that escapes the task is written as a
// warning of `category`, with `what` naming the work; and since the person asked for it, it is
// also shown to them: describeError's sentence in the language of `context`, as an error message
// in its window, while `context` still exists (a screen closed meanwhile shows nothing).
//
//   connect(share_, &QToolButton::clicked, this,
//           [this] { startAction(this, appLog(), "the day report's share", share()); });
//
// The category and `what` must outlive the task (a category function's object, a string literal).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/detached_task.h"
#include "ui/app_export.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace quenvar {

namespace detail {

// Writes the exception being handled to `category` and shows it in `context`'s window; called
// inside a catch block.
QUENVAR_APP_EXPORT void showEscaped(const QPointer<QWidget>& context,
                                    const QLoggingCategory& category, const char* what) noexcept;

template <typename T>
QCoro::Task<void> awaitShowingFailure(QCoro::Task<T> task, QPointer<QWidget> context,
                                      const QLoggingCategory& category, const char* what) {
  try {
    co_await std::move(task);
  } catch (...) {
    showEscaped(context, category, what);
  }
}

}  // namespace detail

template <typename T>
void startAction(QWidget* context, const QLoggingCategory& category, const char* what,
                 QCoro::Task<T> task) {
  startDetached(
      category, what,
      detail::awaitShowingFailure(std::move(task), QPointer<QWidget>(context), category, what));
}

}  // namespace quenvar
