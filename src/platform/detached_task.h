// startDetached: starts work that nobody awaits, and writes in the program's log what escaped it.
//
// A QCoro::Task runs at once up to its first wait and then on by itself. When its object is
// dropped, an exception that leaves the task is kept in the task's frame and lost with it: the
// work failed and nothing anywhere says so. startDetached awaits the task in a small coroutine of
// its own that ends with it; an exception that escapes is written as a warning of the caller's
// logging category, with `what` naming the work:
//
//   startDetached(invoicingLog(), "the invoice's save", save());
//   // quenvar.invoicing: the invoice's save failed: <the exception's message>
//
// It neither shows nor retries anything: telling the user stays the task's own business. The
// category and `what` must outlive the task (a category function's object, a string literal);
// the task's result, if any, is dropped.
#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

#include <utility>

namespace quenvar {

namespace detail {

// Writes the exception being handled as a warning of `category`; called inside a catch block.
void logEscaped(const QLoggingCategory& category, const char* what) noexcept;

template <typename T>
QCoro::Task<void> awaitDetached(QCoro::Task<T> task, const QLoggingCategory& category,
                                const char* what) {
  try {
    co_await std::move(task);
  } catch (...) {
    logEscaped(category, what);
  }
}

}  // namespace detail

template <typename T>
void startDetached(const QLoggingCategory& category, const char* what, QCoro::Task<T> task) {
  QCoro::Task<void> watching = detail::awaitDetached(std::move(task), category, what);
}

}  // namespace quenvar
