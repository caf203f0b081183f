/*
 * Turns the exception in flight into one log line, with its message when it derives from
 * std::exception.
 */
#include "platform/detached_task.h"

#include <exception>

namespace quenvar::detail {

void logEscaped(const QLoggingCategory& category, const char* what) noexcept {
  try {
    // With no exception being handled, this would end the program.
    throw;
  } catch (const std::exception& error) {
    qCWarning(category, "%s failed: %s", what, error.what());
  } catch (...) {
    qCWarning(category, "%s failed with an exception that carries no message", what);
  }
}

}  // namespace quenvar::detail
