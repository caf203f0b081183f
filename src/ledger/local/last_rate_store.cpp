/*
 * Keeps one settings row per business and currency, so saving a rate again replaces the earlier
 * one instead of adding a row. The static forms build the key and run the SQL on whatever
 * connection they are given. The asynchronous forms run those same static forms as one database
 * job each and wait for it, so both routes share one key format and one parsing rule.
 */
#include "ledger/local/last_rate_store.h"

#include "database/app_database.h"

namespace quenvar {

namespace {

constexpr std::string_view kRead = "SELECT value FROM local_settings WHERE key = ?";
// The conflict clause needs a unique constraint on key; excluded.value is the value whose insert
// collided, so the newest rate wins.
constexpr std::string_view kWrite =
    "INSERT INTO local_settings (key, value) VALUES (?, ?) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

}  // namespace

std::string LastRateStore::keyOf(std::string_view businessId, std::string_view currencyCode) {
  return "rate.last." + std::string(businessId) + "." + std::string(currencyCode);
}

// None covers both a missing row and a text that tryParse does not accept; the caller cannot tell
// the two apart.
std::optional<Decimal> LastRateStore::readWith(Sql& sql, std::string_view businessId,
                                               std::string_view currencyCode) {
  auto row = sql.selectOptional(kRead, {keyOf(businessId, currencyCode)});
  if (!row) return std::nullopt;
  return Decimal::tryParse(row->text("value"));
}

void LastRateStore::writeWith(Sql& sql, std::string_view businessId, std::string_view currencyCode,
                              const Decimal& rate) {
  sql.execute(kWrite, {keyOf(businessId, currencyCode), rate.toString()});
}

QCoro::Task<std::optional<Decimal>> LastRateStore::read(std::string businessId,
                                                        std::string currencyCode) {
  auto task = db_.run(
      [businessId, currencyCode](Sql& sql) { return readWith(sql, businessId, currencyCode); });
  co_return co_await task;
}

QCoro::Task<void> LastRateStore::write(std::string businessId, std::string currencyCode,
                                       Decimal rate) {
  auto task = db_.run([businessId, currencyCode, rate](Sql& sql) {
    writeWith(sql, businessId, currencyCode, rate);
  });
  co_await task;
}

}  // namespace quenvar
