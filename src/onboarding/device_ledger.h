// DeviceLedger: what the device-mode routines of this folder and of currency access need of the
// device-mode posting engine - creating a business and recording an exchange rate. The engine is
// reached through this small interface so that these routines can be built and tested on their
// own; the application adapts the posting engine to it.
//
// Contract of an implementation:
// - createBusiness checks, in this order, the trimmed name (blank: "validation_failed", "Enter the
//   business name."), the trimmed, upper-cased code (not three letters A-Z: "validation_failed",
//   "Enter a three-letter currency code.") and the month (outside 1..12: "validation_failed",
//   "Fiscal year start month must be between 1 and 12."), then makes the business with its chart
//   of accounts, categories and first cash box in one transaction, named in Dari when `language`
//   begins with "fa", in Pashto for "ps", else in English; it gives the new business's id.
// - setRate refuses a rate of zero or below and a code that is not three letters, and writes the
//   rate of (business, upper-cased code, date) rounded half away from zero to eight places,
//   replacing an earlier rate of the same date.
// - A refusal of the engine is thrown as DeviceLedgerRefusal (code, message, field); any other
//   failure (of the database, say) as it is.
#pragma once

#include "core/api_exception.h"
#include "platform/decimal.h"

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace quenvar {

// A refusal of the device-mode engine.
class DeviceLedgerRefusal : public std::runtime_error {
 public:
  DeviceLedgerRefusal(std::string code, std::string message,
                      std::optional<std::string> field = std::nullopt)
      : std::runtime_error(message),
        code_(std::move(code)),
        message_(std::move(message)),
        field_(std::move(field)) {}

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& field() const { return field_; }

  // The refusal as the screens take it: the same code and message, no status and no field errors
  // (the field name is not carried over).
  ApiException toApiException() const { return ApiException(code_, std::nullopt, message_); }

 private:
  std::string code_;
  std::string message_;
  std::optional<std::string> field_;
};

class DeviceLedger {
 public:
  virtual ~DeviceLedger() = default;

  virtual QCoro::Task<std::string> createBusiness(std::string baseCurrencyCode,
                                                  int fiscalYearStartMonth,
                                                  std::optional<std::string> language,
                                                  std::string name) = 0;

  virtual QCoro::Task<void> setRate(std::string businessId, std::string currencyCode,
                                    std::chrono::year_month_day effectiveDate, Decimal rate) = 0;
};

}  // namespace quenvar
