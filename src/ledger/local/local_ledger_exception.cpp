/*
 * Composes the exception's full text once, at construction, so that what() can return a pointer
 * into a stored string without building anything.
 */
#include "ledger/local/local_ledger_exception.h"

#include <utility>

namespace quenvar {

LocalLedgerException::LocalLedgerException(std::string code, std::string message,
                                           std::optional<std::string> field)
    : code_(std::move(code)), message_(std::move(message)), field_(std::move(field)) {
  // Reads the members because the parameters have already been moved from. Code
  // "validation_failed" with field "amount" begins "LocalLedgerException(validation_failed,
  // amount): ".
  text_ = "LocalLedgerException(" + code_;
  if (field_) text_ += ", " + *field_;
  text_ += "): " + message_;
}

LocalLedgerException LocalLedgerException::validation(std::string message, std::string field) {
  return LocalLedgerException("validation_failed", std::move(message), std::move(field));
}

}  // namespace quenvar
