// The Kelvo import: the records read from a backup of the Kelvo bookkeeping application, the rules
// that turn its rows into them, and the importer that posts them into one business.
//
// Rows become records (KelvoFile::fromTables), per table in table order:
//   Customer      every row a KelvoCustomer: name and phone trimmed (a blank phone is none), a
//                 blank currency reads "Afghani";
//   Transactions  a KelvoEntry, unless, the first rule winning: the type (trimmed, any case) is
//                 neither "debit" nor "credit" ("unknown_type"); the date does not read
//                 ("bad_date"); the amount is zero ("zero_amount"); the customer id is empty or not
//                 a customer of the file ("unknown_customer");
//   Income, Expenses  a KelvoCashFlow, unless the date does not read ("bad_date") or the amount is
//                 zero ("zero_amount"); the category is categoryName of "catagory".
// Amounts: the value's text form read as a decimal (text that does not read is zero), its absolute
// value, rounded half away from zero to two places; 0.004 is therefore zero. A required id that is
// empty or not a number, or a text column holding another kind of value, fails the whole read with
// std::invalid_argument.
// Entries are ordered by date, then by transaction id; cash flows by date (stable).
//
// parseKelvoDate: Persian and Arabic-Indic digits read as Latin;
// "^\s*(\d{3,4})-(\d{1,2})-(\d{1,2})" from the start (any tail ignored); month 1..12, day >= 1; a
// year above 1699 is Gregorian (a day past the month's end is none, and so is a year past
// kLastKelvoYear), 1699 and below solar Hijri
// (day within ShamsiDate::monthLength). A field longer than kMaxKelvoDateBytes is no date; the
// field is read in one pass, never by a pattern that could recurse once per character.
//
// KelvoImporter::run posts through the ledger interface: the "Kelvo" cash account in the base
// currency (made when missing), the categories (found by income flag and lower-case name, made
// when missing), every customer (saveParty), every entry (a debit is a sale of kind "Cash", a
// credit a customer payment with no allocations), every cash flow (income or expense); the entries
// and cash flows a run of them to a call of LedgerApi::recordPostings where writes are grouped
// (one trip to the database for a device business), one to a call elsewhere. Every record carries a
// name-based id, UUID v5 in the URL namespace of "kelvo:<business id>:<table>:<row id>", so a
// second run of the same file into the same business finds what the first made and adds only what
// is missing. A failure ends the run unchanged; what was written stays. The rows (customers,
// entries, cash flows) are written many to a transaction (a group ends after two seconds or 5,000
// rows) where the ledger interface groups writes (LedgerApi::beginWriteGroup: a device business),
// each row a savepoint of its own; a row that fails rolls back alone, and the group is committed
// before the failure goes on, so the rows before it stay written.
#pragma once

#include "backup/backup_errors.h"
#include "platform/decimal.h"
#include "platform/sql.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

class LedgerApi;

using KelvoRow = std::map<std::string, SqlValue, std::less<>>;

struct KelvoCustomer {
  std::int64_t customerId = 0;
  std::string name;
  std::optional<std::string> phone;
  std::string currency;
  bool operator==(const KelvoCustomer&) const = default;
};

struct KelvoEntry {
  std::int64_t transactionId = 0;
  std::int64_t customerId = 0;
  bool isDebit = false;
  Decimal amount;
  std::chrono::year_month_day created;
  std::string currency;
  std::optional<std::string> details;
  bool operator==(const KelvoEntry&) const = default;
};

struct KelvoCashFlow {
  std::int64_t id = 0;
  bool isIncome = false;
  std::string category;
  Decimal amount;
  std::chrono::year_month_day created;
  std::string currency;
  std::optional<std::string> details;
  bool operator==(const KelvoCashFlow&) const = default;
};

struct KelvoSkipped {
  std::string table;   // "Transactions", "Income" or "Expenses"
  std::int64_t id = 0;
  std::string reason;  // "unknown_type", "bad_date", "zero_amount", "unknown_customer"
  bool operator==(const KelvoSkipped&) const = default;
};

struct KelvoFile {
  std::vector<KelvoCustomer> customers;
  std::vector<KelvoEntry> entries;
  std::vector<KelvoCashFlow> cashFlows;
  std::vector<KelvoSkipped> skipped;

  static KelvoFile fromTables(const std::vector<KelvoRow>& customers,
                              const std::vector<KelvoRow>& transactions,
                              const std::vector<KelvoRow>& incomes,
                              const std::vector<KelvoRow>& expenses);

  std::vector<KelvoEntry> owesEntries() const;
  std::vector<KelvoEntry> paidEntries() const;
  std::vector<KelvoCashFlow> incomes() const;
  std::vector<KelvoCashFlow> expenses() const;
  // Currency text -> number of customers, entries and cash flows carrying it, in order of first
  // appearance.
  std::vector<std::pair<std::string, std::int64_t>> currencyNames() const;
  static Decimal total(const std::vector<Decimal>& amounts);
};

// The last Gregorian year a Kelvo date may have: the fiscal year a posting opens must end by 9999.
inline constexpr int kLastKelvoYear = 9998;
// A date with its time of day and zone is about 30 bytes; a longer field is refused unread.
inline constexpr std::size_t kMaxKelvoDateBytes = 256;
std::optional<std::chrono::year_month_day> parseKelvoDate(const std::optional<std::string>& text);
std::string categoryName(const std::optional<std::string>& text, bool isIncome);

struct KelvoImportResult {
  std::int64_t customers = 0;
  std::int64_t debts = 0;
  std::int64_t payments = 0;
  std::int64_t incomes = 0;
  std::int64_t expenses = 0;
  bool operator==(const KelvoImportResult&) const = default;
};

// The client request id of a Kelvo row in a business.
std::string kelvoRequestId(std::string_view businessId, std::string_view table, std::int64_t id);

class KelvoImporter {
 public:
  using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

  explicit KelvoImporter(std::shared_ptr<LedgerApi> ledger) : ledger_(std::move(ledger)) {}

  // `mobiles`: Kelvo customer id -> the normalised mobile number the user typed.
  QCoro::Task<KelvoImportResult> run(std::string businessId, std::string baseCurrencyCode,
                                     KelvoFile file, std::map<std::int64_t, std::string> mobiles,
                                     Progress progress);

 private:
  std::shared_ptr<LedgerApi> ledger_;
};

}  // namespace quenvar
