// LocalLedgerException: a refusal of the device-mode posting engine.
//
// Every refusal carries a stable lower_snake code ("validation_failed", "period_closed"), the
// English sentence shown to the user, and optionally the request field it is about ("amount",
// "cashAccountId"). The ledger interface turns it into an ApiException with the same code and
// message (and the field errors { field: [message] }), so the engine's refusals reach the screens
// exactly like the server's. It is thrown, never returned. A refusal inside a posting rolls the
// posting's whole database transaction back.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace quenvar {

class LocalLedgerException : public std::exception {
 public:
  LocalLedgerException(std::string code, std::string message,
                       std::optional<std::string> field = std::nullopt);

  // "validation_failed" with the given message and field.
  static LocalLedgerException validation(std::string message, std::string field);

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& field() const { return field_; }

  // "LocalLedgerException(" code [", " field] "): " message
  const std::string& toString() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string code_;
  std::string message_;
  std::optional<std::string> field_;
  std::string text_;
};

}  // namespace quenvar
