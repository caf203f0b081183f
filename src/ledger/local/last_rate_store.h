// LastRateStore: the last exchange rate a user typed, per business and currency, so that the
// operation form, the cash-movement dialog and the new cash-account dialog can offer it again.
//
// Each rate is the local_settings row "rate.last." + business id + "." + currency code, holding the
// rate's decimal text as typed (not rounded). The currency code goes into the key unchanged:
// callers pass the code of the cash account or party concerned. A value that is not a decimal
// reads as none.
#pragma once

#include "platform/decimal.h"
#include "platform/sql.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

class AppDatabase;

class LastRateStore {
 public:
  explicit LastRateStore(AppDatabase& db) : db_(db) {}

  QCoro::Task<std::optional<Decimal>> read(std::string businessId, std::string currencyCode);
  QCoro::Task<void> write(std::string businessId, std::string currencyCode, Decimal rate);

  // The same on a connection of the caller's, inside a database job.
  static std::optional<Decimal> readWith(Sql& sql, std::string_view businessId,
                                         std::string_view currencyCode);
  static void writeWith(Sql& sql, std::string_view businessId, std::string_view currencyCode,
                        const Decimal& rate);

  // "rate.last." + business id + "." + currency code
  static std::string keyOf(std::string_view businessId, std::string_view currencyCode);

 private:
  AppDatabase& db_;
};

}  // namespace quenvar
