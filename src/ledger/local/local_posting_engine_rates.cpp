// Exchange rates of postings, the normalised currency code, and recorded rates.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

namespace quenvar {

namespace {

constexpr std::string_view kLatestRate =
    "SELECT rate FROM ledger_rates WHERE business_id = ? AND currency_code = ? AND "
    "effective_date <= ? ORDER BY effective_date DESC LIMIT 1";

constexpr std::string_view kRecordRate =
    "INSERT INTO ledger_rates (business_id, currency_code, effective_date, rate) "
    "VALUES (?, ?, ?, ?) ON CONFLICT (business_id, currency_code, effective_date) "
    "DO UPDATE SET rate = excluded.rate";

}  // namespace

Decimal LocalPostingEngine::resolveRate(Sql& sql, const LedgerBusiness& business,
                                        const std::string& currencyCode, const std::string& date,
                                        const std::optional<Decimal>& given) const {
  if (currencyCode == business.baseCurrencyCode) return Decimal(1);
  if (given) {
    Decimal rate = Minor::roundRate(*given);
    if (rate.sign() <= 0) {
      throw LocalLedgerException::validation("The exchange rate must be greater than zero.",
                                             "exchangeRate");
    }
    return rate;
  }
  auto row = sql.selectOptional(kLatestRate, {business.id, currencyCode, date});
  if (!row) {
    throw LocalLedgerException("exchange_rate_required",
                               "No " + currencyCode + " exchange rate is recorded on or before " +
                                   date + ". Enter a rate.",
                               "exchangeRate");
  }
  // A stored text that is not a decimal fails the posting (DecimalParseError); a stored rate at
  // most zero fails it in Minor::toBase.
  return Decimal::parse(row->text("rate"));
}

std::string LocalPostingEngine::currency(std::string_view code) {
  std::string out = trimText(code);
  bool ok = out.size() == 3;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') ok = false;
  }
  if (!ok) {
    throw LocalLedgerException::validation("Enter a three-letter currency code.", "currencyCode");
  }
  return out;
}

void LocalPostingEngine::setRate(Sql& sql, const std::string& businessId,
                                 std::string_view currencyCode, std::chrono::year_month_day date,
                                 const Decimal& rate) {
  // A rate that rounds to zero at eight places would be stored as "0" and fail every later
  // posting in the currency; it is refused like a rate of zero.
  if (rate.sign() <= 0 || Minor::roundRate(rate).sign() <= 0) {
    throw LocalLedgerException::validation("The exchange rate must be greater than zero.", "rate");
  }
  const std::string code = currency(currencyCode);
  sql.execute(kRecordRate, {businessId, code, dateText(date), Minor::rateText(rate)});
}

}  // namespace quenvar
