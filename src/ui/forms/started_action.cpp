/*
 * Logs an exception that escaped a started action, then shows its description in the context's
 * window if the context still exists.
 */
#include "ui/forms/started_action.h"

#include "core/describe_error.h"
#include "ui/text/app_language.h"
#include "ui/forms/show_message.h"

#include <exception>

namespace quenvar::detail {

void showEscaped(const QPointer<QWidget>& context, const QLoggingCategory& category,
                 const char* what) noexcept {
  const std::exception_ptr failure = std::current_exception();
  logEscaped(category, what);
  if (!context) return;
  // The function is noexcept, so a failure while describing or showing must end here.
  try {
    showMessage(context, QString::fromStdString(describeError(l10nOf(context), failure)), true);
  } catch (...) {
    logEscaped(category, what);
  }
}

}  // namespace quenvar::detail
