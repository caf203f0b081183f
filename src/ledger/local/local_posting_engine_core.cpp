// The core of the posting engine: the posting transaction, the checks of an entry, fiscal years,
// document numbers, and the lookups that every posting shares.
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"
#include "platform/uuid.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace quenvar {

namespace {

// The type is read along with the id so that post can tell a repeated request from an identifier
// reused for something else.
constexpr std::string_view kFindRequest =
    "SELECT id, type FROM ledger_transactions WHERE business_id = ? AND client_request_id = ? "
    "LIMIT 1";

// Has no business condition, so it also finds a transaction of another business.
constexpr std::string_view kIdUsed = "SELECT 1 FROM ledger_transactions WHERE id = ?";

// One statement both creates and advances the counter: the first use of a prefix stores 1, a later
// one adds 1, and RETURNING hands back the new value. The upsert needs a unique key on business_id
// and prefix.
constexpr std::string_view kNextNumber =
    "INSERT INTO ledger_sequences (business_id, prefix, last_value) VALUES (?, ?, 1) "
    "ON CONFLICT (business_id, prefix) DO UPDATE SET last_value = last_value + 1 "
    "RETURNING last_value";

// The 19 placeholders are bound by position in persist, so a change to the column list must be
// made there in the same order.
constexpr std::string_view kInsertTransaction =
    "INSERT INTO ledger_transactions (id, business_id, type, status, number, date, description, "
    "reference, currency_code, exchange_rate, amount_minor, customer_id, supplier_id, "
    "category_id, cash_account_id, reversal_of_id, sale_kind, client_request_id, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Bound by position too, once per journal line, with 14 values.
constexpr std::string_view kInsertLine =
    "INSERT INTO ledger_lines (id, transaction_id, business_id, line_number, account_id, "
    "debit_minor, credit_minor, currency_code, exchange_rate, foreign_debit_minor, "
    "foreign_credit_minor, description, customer_id, supplier_id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Changes just the letters A to Z, so the bytes of other UTF-8 characters pass through unaltered.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// ---- free helpers ---------------------------------------------------------------------------

std::string_view TxType::prefixOf(std::string_view type) {
  // The array size must match the list: too small does not compile, and too large leaves empty
  // pairs at the end, which would match an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kPrefixes{{
      {"Income", "INC"},
      {"Expense", "EXP"},
      {"Sale", "INV"},
      {"Purchase", "BIL"},
      {"CustomerPayment", "RCV"},
      {"SupplierPayment", "PAY"},
      {"OpeningBalance", "OPN"},
      {"Reversal", "REV"},
      {"Adjustment", "ADJ"},
      {"OwnerDeposit", "DEP"},
      {"OwnerWithdrawal", "WDR"},
      {"CashTransfer", "TRF"},
      {"Offset", "OFF"},
  }};
  for (const auto& [name, prefix] : kPrefixes) {
    if (name == type) return prefix;
  }
  // Types without an entry share this prefix and therefore one number series per business.
  return "JV";
}

// Pads the counter to six digits and does not cut longer ones: 42 with "INV" gives "INV-000042",
// 1234567 gives "INV-1234567".
std::string documentNumber(std::string_view prefix, std::int64_t counter) {
  std::string digits = std::to_string(counter);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return std::string(prefix) + "-" + digits;
}

// Finds the year of twelve months that contains the date. With start month 4, 2025-02-10 lies
// before April, so the year begins in 2024: it runs from 2024-04-01 to 2025-03-31 and is named "FY
// 2024/2025".
FiscalYearSpan fiscalYearOf(std::chrono::year_month_day date, int startMonth) {
  using namespace std::chrono;
  if (!date.ok()) throw std::invalid_argument("fiscalYearOf: not a calendar date");
  if (startMonth < 1 || startMonth > 12) {
    throw std::invalid_argument("fiscalYearOf: the start month must be between 1 and 12");
  }
  const int y = static_cast<int>(date.year());
  const int s = static_cast<int>(static_cast<unsigned>(date.month())) < startMonth ? y - 1 : y;
  const auto m = month{static_cast<unsigned>(startMonth)};
  const year_month_day start{year{s}, m, day{1}};
  // The end is the day before the next year starts, computed on calendar days, so a year that
  // starts in March ends on 28 or 29 February as the leap year requires.
  const year_month_day end{sys_days{year_month_day{year{s + 1}, m, day{1}}} - days{1}};
  FiscalYearSpan span;
  span.name = "FY " + std::to_string(s);
  // Only a start in January keeps both ends in one calendar year, and then the name has a single
  // number, such as "FY 2025".
  if (start.year() != end.year()) span.name += "/" + std::to_string(s + 1);
  span.startDate = toIsoDate(start);
  span.endDate = toIsoDate(end);
  return span;
}

// ---- the engine -----------------------------------------------------------------------------

LocalPostingEngine::LocalPostingEngine(const DatabaseTables& tables, const Clock& clock)
    : tables_(tables), clock_(clock) {}

DateTime LocalPostingEngine::now() const { return DateTime::fromTimePoint(clock_.now()); }

// Builds the id from its three parts instead of drawing a random one, so the same payment, side
// and charge give the same id again: "p1", customer and "c7" become "p1:customer:c7".
std::string offsetAllocationId(std::string_view paymentId, LocalPartyKind side,
                               std::string_view chargeId) {
  std::string id(paymentId);
  id += side == LocalPartyKind::customer ? ":customer:" : ":supplier:";
  id += chargeId;
  return id;
}

// A blank identifier counts as none. Another one is returned as given, without trimming, so
// surrounding spaces remain part of it.
std::optional<std::string> LocalPostingEngine::requestId(
    const std::optional<std::string>& clientRequestId) {
  if (!clientRequestId || trimText(*clientRequestId).empty()) return std::nullopt;
  return clientRequestId;
}

// The shared path of a posting: look for an earlier transaction with the same request, let the
// builder make the draft, persist it, then run the builder's follow-up. The steps share one
// transaction, so follow-up rows are written together with the entry.
std::string LocalPostingEngine::post(Sql& sql, const std::string& businessId,
                                     const std::optional<std::string>& clientRequestId,
                                     std::string_view type, const Builder& build) {
  const LedgerBusiness row = business(sql, businessId);
  const std::optional<std::string> request = requestId(clientRequestId);
  return sql.transaction([&]() -> std::string {
    if (request) {
      // A repeat of the same request and type returns the earlier id without running the builder.
      // Callers can rely on this to learn whether something new was posted, as recordInvoice does.
      auto earlier = sql.selectOptional(kFindRequest, {businessId, *request});
      if (earlier) {
        if (earlier->text("type") != type) {
          throw LocalLedgerException(
              "request_id_taken",
              "This request identifier is already used by another transaction.");
        }
        return earlier->text("id");
      }
    }
    try {
      Built built = build(sql, row);
      std::string id = persist(sql, row, std::move(built.draft), request);
      // The follow-up runs after persist because its rows need the id of the stored transaction.
      if (built.after) built.after(sql, id);
      return id;
    } catch (const MinorArgumentError& error) {
      // A sum or conversion of amounts that the builder did not check with a field of its own.
      if (error.name() != "amount") throw;
      throw LocalLedgerException::validation("The amount must be within the supported range.",
                                             "amount");
    }
  });
}

// Settles and checks the draft before writing anything of the entry itself, then stores the header
// followed by its lines. It opens no transaction of its own and relies on the one in post.
std::string LocalPostingEngine::persist(Sql& sql, const LedgerBusiness& business,
                                        JournalDraft draft,
                                        const std::optional<std::string>& clientRequestId) {
  // Settling comes first so that the checks below judge the lines as they will be stored.
  draft.settleBaseRounding();
  if (draft.lines.size() < 2) {
    throw LocalLedgerException("too_few_lines", "A journal entry needs at least two lines.");
  }
  // Balance is checked on debitMinor and creditMinor alone; the foreign amounts take no part. The
  // checked sum turns an overflow into a refusal of the amount.
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const auto& line : draft.lines) {
    debit = sum(debit, line.debitMinor, "amount");
    credit = sum(credit, line.creditMinor, "amount");
  }
  // Checked before the balance, so an entry with no debits is reported as zero_amount even when it
  // has credits.
  if (debit < 1) {
    throw LocalLedgerException("zero_amount", "A journal entry must have a non-zero amount.");
  }
  if (debit != credit) {
    throw LocalLedgerException("unbalanced_entry", "Total debits (" + std::to_string(debit) +
                                                       ") must equal total credits (" +
                                                       std::to_string(credit) + ").");
  }
  // May insert the fiscal year of the date, or refuse the entry when that year is closed.
  ensurePeriodOpen(sql, business, draft.date);

  const std::string id = clientRequestId ? *clientRequestId : uuid::v7();
  // The request identifier becomes the transaction id, which is unique over all businesses; one
  // already taken by another business is refused here rather than by the key.
  if (clientRequestId && sql.selectOptional(kIdUsed, {id})) {
    throw LocalLedgerException("request_id_taken",
                               "This request identifier is already used by another transaction.");
  }
  std::optional<std::string> number;
  // The number is drawn after the checks above, so an entry they refuse does not advance the
  // counter. For a business in another mode the number stays empty.
  if (business.mode == "local") number = nextNumber(sql, business.id, TxType::prefixOf(draft.type));

  const std::string rateText = Minor::rateText(draft.rate);
  // The id is bound twice, as the key and as client_request_id, so kFindRequest finds the row on a
  // repeated request. An entry without a request identifier stores its generated id there.
  sql.execute(kInsertTransaction,
              {id, business.id, draft.type, "Posted", number, draft.date, draft.description,
               draft.reference, draft.currencyCode, rateText, draft.amountMinor, draft.customerId,
               draft.supplierId, draft.categoryId, draft.cashAccountId, draft.reversalOfId,
               draft.saleKind, id, now().toSqlText()});
  // Lines are numbered from 1 in the order of the draft.
  std::int64_t lineNumber = 0;
  for (const auto& line : draft.lines) {
    sql.execute(kInsertLine, {uuid::v7(), id, business.id, ++lineNumber, line.accountId,
                              line.debitMinor, line.creditMinor, line.currencyCode,
                              line.rate == draft.rate ? rateText : Minor::rateText(line.rate),
                              line.foreignDebitMinor, line.foreignCreditMinor, line.description,
                              line.customerId, line.supplierId});
  }
  return id;
}

// The counter runs per business and prefix, so invoices and payments are numbered independently of
// each other.
std::string LocalPostingEngine::nextNumber(Sql& sql, const std::string& businessId,
                                           std::string_view prefix) {
  auto row = sql.selectSingle(kNextNumber, {businessId, prefix});
  return documentNumber(prefix, row.integer("last_value"));
}

// Lets a date in an open fiscal year pass, refuses a closed one, and creates the year when none
// covers the date. A business therefore needs no fiscal years set up before its first posting.
void LocalPostingEngine::ensurePeriodOpen(Sql& sql, const LedgerBusiness& business,
                                          const std::string& date) {
  const auto& years = tables_.ledgerFiscalYears();
  // Two years of one business that both cover the date are a fault of the data: the lookup
  // fails rather than pick one.
  auto year = years.selectOptional(
      sql,
      Where{"business_id = ? AND start_date <= ? AND end_date >= ?", {business.id, date, date}});
  if (year) {
    if (year->isClosed) {
      throw LocalLedgerException(
          "period_closed", "The fiscal year " + year->name + " is closed. Post in an open period.");
    }
    return;
  }
  std::chrono::year_month_day day;
  // The date is parsed here because only the creation of a year needs its parts. Text that is not
  // a date raises a program error, not a validation message for the user.
  if (!parseIsoDate(date, day)) {
    throw std::invalid_argument("not a business date: \"" + date + "\"");
  }
  FiscalYearSpan span = fiscalYearOf(day, static_cast<int>(business.fiscalYearStartMonth));
  years.insert(sql, LedgerFiscalYearsCompanion::insert(uuid::v7(), business.id, span.name,
                                                       span.startDate, span.endDate));
}

// Callers get a row or an exception, so they need not test for a missing business.
LedgerBusiness LocalPostingEngine::business(Sql& sql, const std::string& businessId) const {
  const auto& businesses = tables_.ledgerBusinesses();
  auto row = businesses.selectOptional(sql, businesses.equals({{"id", businessId}}));
  if (!row) throw LocalLedgerException("business_not_found", "Business not found.");
  return std::move(*row);
}

std::optional<std::string> LocalPostingEngine::clean(const std::optional<std::string>& text) {
  return blankText(text);
}

// The refusal names the field "name" whatever the message says, so this suits inputs shown under
// that field.
std::string LocalPostingEngine::required(std::string_view text, const std::string& message) {
  std::string trimmed = trimText(text);
  if (trimmed.empty()) throw LocalLedgerException::validation(message, "name");
  return trimmed;
}

// Turns the range error of the checked addition into a validation error on the field that the
// caller names.
std::int64_t LocalPostingEngine::sum(std::int64_t a, std::int64_t b, const std::string& field) {
  try {
    return Minor::add(a, b);
  } catch (const MinorArgumentError&) {
    throw LocalLedgerException::validation("The amount must be within the supported range.", field);
  }
}

// Checks the range alone. Callers that do not accept zero or negative values must test the result
// themselves, as recordInvoice does.
std::int64_t LocalPostingEngine::minorUnits(const Decimal& value, const std::string& field) {
  try {
    return Minor::fromDecimal(value);
  } catch (const MinorArgumentError&) {
    throw LocalLedgerException::validation("The amount must be within the supported range.", field);
  }
}

// Tests the upper limit only and reports it on "openingBalance"; a negative value passes.
void LocalPostingEngine::checkRange(std::int64_t minor) {
  if (minor > Minor::maxAmountMinor) {
    throw LocalLedgerException::validation("The amount must be within the supported range.",
                                           "openingBalance");
  }
}

// A missing balance counts as zero, and the sign of a given one is kept.
std::int64_t LocalPostingEngine::openingMinor(const std::optional<Decimal>& balance) {
  if (!balance) return 0;
  const Decimal size = balance->sign() < 0 ? -*balance : *balance;
  // The size is compared as a decimal before the conversion. Passing one more than the maximum
  // makes checkRange throw, so a balance too large on either side of zero gets the same message.
  if (size > Minor::maxAmount()) checkRange(Minor::maxAmountMinor + 1);
  return Minor::fromDecimal(*balance);
}

// Fills the header of an opening entry and leaves the lines to the caller, since persist refuses a
// draft without them.
JournalDraft LocalPostingEngine::openingDraft(Sql& sql, const LedgerBusiness& business,
                                              const std::string& currencyCode,
                                              const std::string& name, std::int64_t amountMinor,
                                              const std::optional<Decimal>& rate) const {
  JournalDraft d;
  d.type = "OpeningBalance";
  d.date = dateText(clock_.today());
  d.currencyCode = currencyCode;
  // The date must be set before this call, because the rate is resolved for that day.
  d.rate = resolveRate(sql, business, currencyCode, d.date, rate);
  d.amountMinor = amountMinor;
  d.description = "Opening balance \u2014 " + name;
  return d;
}

// Converts an amount that must be positive, unlike minorUnits, which leaves the sign to its
// caller.
std::int64_t LocalPostingEngine::amount(const Decimal& value, const std::string& field) {
  auto refuse = [&field] {
    return LocalLedgerException::validation(
        "The amount must be greater than zero and within the supported range.", field);
  };
  if (value.sign() <= 0 || value > Minor::maxAmount()) throw refuse();
  std::int64_t minor = Minor::fromDecimal(value);
  // A positive value can still be too small for one minor unit, so the converted result is tested
  // as well.
  if (minor < 1) throw refuse();
  return minor;
}

// An absent id, an unknown one, an inactive account and an account of another business all end in
// the same refusal on the caller's field.
LedgerCashAccount LocalPostingEngine::cashAccount(Sql& sql, const std::string& businessId,
                                                  const std::optional<std::string>& cashAccountId,
                                                  const std::string& field) const {
  std::optional<LedgerCashAccount> row;
  if (cashAccountId) {
    row = tables_.ledgerCashAccounts().selectOptional(
        sql, Where{"business_id = ? AND id = ? AND is_active = 1", {businessId, *cashAccountId}});
  }
  if (!row) {
    throw LocalLedgerException::validation(
        "Select an active cash or bank account of this business.", field);
  }
  return std::move(*row);
}

// The kind is part of the lookup, so an expense category cannot be used where income is asked for.
LedgerCategory LocalPostingEngine::category(Sql& sql, const std::string& businessId,
                                            const std::optional<std::string>& categoryId,
                                            std::string_view kind) const {
  std::optional<LedgerCategory> row;
  if (categoryId) {
    row = tables_.ledgerCategories().selectOptional(
        sql, Where{"business_id = ? AND id = ? AND kind = ? AND is_active = 1",
                   {businessId, *categoryId, kind}});
  }
  if (!row) {
    throw LocalLedgerException::validation(
        "Select an active " + lowerAscii(kind) + " category of this business.", "categoryId");
  }
  return std::move(*row);
}

// Compares the codes exactly, without changing case. For a supplier in EUR on a sale in USD the
// message reads "The supplier uses EUR; it must use USD, the same currency as the transaction."
void LocalPostingEngine::sameCurrency(std::string_view rowCurrency,
                                      std::string_view transactionCurrency,
                                      const std::string& field, std::string_view label) {
  if (rowCurrency == transactionCurrency) return;
  throw LocalLedgerException::validation(
      "The " + std::string(label) + " uses " + std::string(rowCurrency) + "; it must use " +
          std::string(transactionCurrency) + ", the same currency as the transaction.",
      field);
}

// The id must belong to this business and to the asked kind, so the id of a supplier is refused
// where a customer is expected. The error goes to the field that matches the kind.
LedgerParty LocalPostingEngine::party(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                                      const std::optional<std::string>& partyId) const {
  std::optional<LedgerParty> row;
  if (partyId) {
    row = tables_.ledgerParties().selectOptional(
        sql,
        Where{"business_id = ? AND id = ? AND kind = ?", {businessId, *partyId, storedKind(kind)}});
  }
  if (!row) {
    throw LocalLedgerException::validation(
        "Select a " + std::string(partyWord(kind)) + " of this business.",
        std::string(partyField(kind)));
  }
  return std::move(*row);
}

}  // namespace quenvar
