// LocalPostingEngine: every write of the books of a device-mode business (mode "local"), and every
// offline write of a server business (mode "cloud"), in the local ledger tables.
//
// The engine is plain synchronous code over the one connection: each call takes the Sql of a
// database job and runs as one database transaction (a savepoint when the caller already holds
// one, so that an enclosing transaction - the offline queue row, an invoice with its payment -
// commits or rolls back with it). On the UI thread:
//
//   auto id = co_await db.transaction([&engine, input](Sql& sql) {
//     return engine.recordSale(sql, businessId, input);
//   });
//
// It keeps no state between calls: everything it knows comes from the tables at the moment of the
// call. Time stamps come from the clock it is given, new row ids are version-7 UUIDs (a posting
// with a client request identifier takes it as the transaction id).
//
// A posting validates its request, builds a JournalDraft, and hands it to the core (post), which
// in one transaction: returns the earlier transaction when the client request identifier was seen
// before for a posting of the same type (a blank identifier counts as none; one that an earlier
// posting of another type holds is refused, "request_id_taken"); checks that the entry balances
// in base currency; creates the fiscal year of the date when none covers it and refuses a closed
// one; numbers the document in mode "local"; writes the transaction and its lines; and runs the
// posting's after-step. A refusal is a LocalLedgerException; a refusal or any other failure
// leaves the database as it was. Every sum of minor units is checked: an amount whose sums leave
// the 64-bit range is refused with its field, never wrapped.
//
// The members are grouped by source file:
//   local_posting_engine_core.cpp          the core and the lookups all postings share
//   local_posting_engine_rates.cpp         exchange rates and currency codes
//   local_posting_engine_chart.cpp         the chart of accounts and new businesses
//   local_posting_engine_operations.cpp    sales, purchases, income and expenses
//   local_posting_engine_trial_balance.cpp the trial balance
//   local_posting_engine_parties.cpp       customers and suppliers, balances and open items
//   local_posting_engine_catalogue.cpp     categories, cash and bank accounts, items
//   local_posting_engine_payments.cpp      customer and supplier payments with allocations
//   local_posting_engine_cash.cpp          cash movements and offsets
//   local_posting_engine_reversals.cpp     reversals
//   local_posting_engine_invoices.cpp      itemised sales with their payment now
//
// Every read or write of a row by id is scoped to the business it is asked for: an id of another
// business is "not found", never read, changed or returned.
#pragma once

#include "database/tables.h"
#include "ledger/local/journal_draft.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_party_kind.h"
#include "ledger/local/posting_inputs.h"
#include "platform/clock.h"
#include "platform/decimal.h"
#include "platform/sql.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

struct OpenItem;

// The document-number prefix of a transaction type.
struct TxType {
  // "Income" INC, "Expense" EXP, "Sale" INV, "Purchase" BIL, "CustomerPayment" RCV,
  // "SupplierPayment" PAY, "OpeningBalance" OPN, "Reversal" REV, "Adjustment" ADJ,
  // "OwnerDeposit" DEP, "OwnerWithdrawal" WDR, "CashTransfer" TRF, "Offset" OFF; any other "JV".
  static std::string_view prefixOf(std::string_view type);
};

// The prefix, "-" and the counter padded with zeros to six digits: INV-000001, INV-1000000.
std::string documentNumber(std::string_view prefix, std::int64_t counter);

// The id of an allocation row that an offset writes for one side: the payment id, ":", the side
// ("customer" or "supplier"), ":" and the charge. An offset settles charges of both linked records
// under one payment row, and a sale can be a charge of both (the customer owes it, the supplier is
// owed a share); the id tells which side's charge the allocation settles. Within one payment a
// charge is settled at most once per side, so the ids stay unique. Allocation rows of earlier
// builds (any other id) count for both sides, as they always did.
std::string offsetAllocationId(std::string_view paymentId, LocalPartyKind side,
                               std::string_view chargeId);

// The fiscal year that holds a date, for a business whose year starts in `startMonth` (1-12).
struct FiscalYearSpan {
  std::string name;       // "FY 2024", or "FY 2023/2024" when it spans two calendar years
  std::string startDate;  // "YYYY-MM-DD"
  std::string endDate;    // inclusive
  bool operator==(const FiscalYearSpan&) const = default;
};
FiscalYearSpan fiscalYearOf(std::chrono::year_month_day date, int startMonth);

// One account of the trial balance, amounts in base minor units.
struct TrialBalanceRow {
  std::string code;
  std::string name;
  std::int64_t debitMinor = 0;
  std::int64_t creditMinor = 0;
  bool operator==(const TrialBalanceRow&) const = default;
};

// The data of a customer or supplier as a form sends it (ledger/ledger_api.h); the engine takes
// its texts trimmed and its amounts in the party's currency, and ignores its id, request
// identifier and row version.
struct PartyInput;

struct ItemInput;
struct CashMovement;
struct OffsetBodyArgs;
struct InvoiceInput;

// A new cash box or bank account.
struct LocalCashAccountInput {
  std::string name;
  std::string kind;  // "Cash" or "Bank"
  std::string currencyCode;
  std::optional<std::string> bankName;
  std::optional<std::string> bankAccountReference;
  std::optional<Decimal> openingBalance;       // in the account's currency, not negative
  std::optional<Decimal> openingExchangeRate;  // outside the base currency
  bool operator==(const LocalCashAccountInput&) const = default;
};

// How much of a payment settles one open charge.
struct AllocationInput {
  std::string transactionId;  // the charge
  Decimal amount;             // in the party's currency
  bool operator==(const AllocationInput&) const = default;
};

// Money received from a customer or paid to a supplier, in the party's currency.
struct PaymentInput {
  std::chrono::year_month_day date;
  std::string partyId;
  std::string cashAccountId;
  Decimal amount;
  std::vector<AllocationInput> allocations;  // in the order given; may be empty
  std::optional<std::string> description;
  std::optional<std::string> reference;
  std::optional<std::string> clientRequestId;
  bool operator==(const PaymentInput&) const = default;
};

// A party's balance on its own side (a customer owes, the business owes a supplier): in the
// party's currency and over all its lines in base currency, minor units.
struct LocalBalance {
  std::int64_t balanceMinor = 0;
  std::int64_t baseBalanceMinor = 0;
  bool operator==(const LocalBalance&) const = default;
};

// A charge of a party not yet settled in full.
struct LocalOpenItem {
  std::string transactionId;
  std::optional<std::string> number;
  std::string date;              // "YYYY-MM-DD"
  std::int64_t amountMinor = 0;  // charged, in the charge's currency
  std::int64_t paidMinor = 0;    // allocated by posted payments
  Decimal exchangeRate;
  std::int64_t openMinor() const { return amountMinor - paidMinor; }
  bool operator==(const LocalOpenItem&) const = default;
};

class LocalPostingEngine {
 public:
  explicit LocalPostingEngine(const DatabaseTables& tables,
                              const Clock& clock = SystemClock::instance());

  // ---- businesses and the chart (local_posting_engine_chart.cpp) ----

  // Creates a device-mode business with its chart of accounts, starter categories and first cash
  // box, named in `languageCode` ("fa", "ps", "en"; English without one). Returns its id.
  std::string createBusiness(Sql& sql, std::string_view name, std::string_view baseCurrencyCode,
                             int fiscalYearStartMonth,
                             const std::optional<std::string>& languageCode = std::nullopt);

  // ---- exchange rates (local_posting_engine_rates.cpp) ----

  // Records the rate of a currency from a date on, replacing the rate of that day.
  void setRate(Sql& sql, const std::string& businessId, std::string_view currencyCode,
               std::chrono::year_month_day date, const Decimal& rate);

  // ---- operations (local_posting_engine_operations.cpp) ----
  // Each returns the transaction id (the earlier one for a repeated client request identifier).

  std::string recordSale(Sql& sql, const std::string& businessId, const MoneyInput& input);
  std::string recordPurchase(Sql& sql, const std::string& businessId, const MoneyInput& input);
  std::string recordIncome(Sql& sql, const std::string& businessId, const MoneyInput& input);
  std::string recordExpense(Sql& sql, const std::string& businessId, const MoneyInput& input);

  // ---- parties (local_posting_engine_parties.cpp) ----

  // Creates a customer or supplier with the given id (the caller's client request identifier),
  // posting its opening balance in mode "local". A repeated id of the same business returns the
  // id without change; an id used in another business is refused ("id_taken").
  std::string createParty(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                          const std::string& id, const PartyInput& input);
  // Changes a party's data (the opening balance is ignored).
  void updateParty(Sql& sql, const std::string& businessId, const std::string& id,
                   const PartyInput& input);
  // Archives a party whose balance in its own currency is zero.
  void archiveParty(Sql& sql, const std::string& businessId, const std::string& id);
  void restoreParty(Sql& sql, const std::string& businessId, const std::string& id);
  // Links a customer to the supplier record of the same person; no supplier removes the link.
  void linkParties(Sql& sql, const std::string& businessId, const std::string& customerId,
                   const std::optional<std::string>& supplierId);
  LocalBalance partyBalance(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                            const std::string& partyId) const;
  // The same for a party of the business whose row the caller holds: `currencyCode` is its own
  // currency, and the party is not read again.
  LocalBalance partyBalance(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                            const std::string& partyId, const std::string& currencyCode) const;
  // The posted charges of a party that are not settled in full, oldest first.
  std::vector<LocalOpenItem> openItems(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                                       const std::string& partyId) const;
  // The same as the payment form lists them: each with what is still open of it, read straight
  // into the records (a busy party has thousands).
  std::vector<OpenItem> openItemRecords(Sql& sql, const std::string& businessId,
                                        LocalPartyKind kind, const std::string& partyId) const;

  // ---- categories, cash accounts and items (local_posting_engine_catalogue.cpp) ----

  // A category of kind "Income" or "Expense" with its own ledger account; returns its id.
  std::string createCategory(Sql& sql, const std::string& businessId, std::string_view kind,
                             std::string_view name);
  void updateCategory(Sql& sql, const std::string& businessId, const std::string& id, bool isActive,
                      std::string_view name);
  // A cash box or bank account with its own ledger account, posting its opening balance in mode
  // "local"; returns its id.
  std::string createCashAccount(Sql& sql, const std::string& businessId,
                                const LocalCashAccountInput& input);
  void updateCashAccount(Sql& sql, const std::string& businessId, const std::string& id,
                         bool isActive, std::string_view name,
                         const std::optional<std::string>& bankName,
                         const std::optional<std::string>& bankAccountReference);
  // An item with the given id (the caller's client request identifier). A repeated id of the same
  // business returns the id without writing; an id used in another business is refused.
  std::string createItem(Sql& sql, const std::string& businessId, const ItemInput& input,
                         const std::string& id);
  void updateItem(Sql& sql, const std::string& businessId, const std::string& id,
                  const ItemInput& input);

  // ---- payments (local_posting_engine_payments.cpp) ----

  // Each returns the transaction id. Allocations settle charges at the charges' own rates; the
  // difference to the payment's rate is a realized exchange gain (4900) or loss (5900).
  std::string recordCustomerPayment(Sql& sql, const std::string& businessId,
                                    const PaymentInput& input);
  std::string recordSupplierPayment(Sql& sql, const std::string& businessId,
                                    const PaymentInput& input);

  // ---- cash movements and offsets (local_posting_engine_cash.cpp) ----

  // An owner's deposit or withdrawal, a transfer between two accounts of one currency, or a
  // correction of an account's balance. A blank client request identifier counts as none.
  std::string recordCashMovement(Sql& sql, const std::string& businessId,
                                 const CashMovement& input);
  // Settles what a customer owes against what the business owes the supplier record linked to
  // it, oldest charges first, supplier side first.
  std::string recordOffset(Sql& sql, const std::string& businessId, const OffsetBodyArgs& input);

  // ---- invoices (local_posting_engine_invoices.cpp) ----

  // An itemised sale on a customer's account (with an optional payment now, allocated to it) or
  // a walk-in sale paid in full. Returns the sale's id. A repeated save whose sale already exists
  // returns it and posts no second payment now.
  std::string recordInvoice(Sql& sql, const std::string& businessId, const InvoiceInput& input);

  // ---- reversals (local_posting_engine_reversals.cpp) ----

  // Posts the mirror image of a posted transaction, dated today, and marks it "Reversed".
  // Returns the reversal's id.
  std::string reverse(Sql& sql, const std::string& businessId, const std::string& transactionId,
                      const std::optional<std::string>& reason);

  // ---- reads (local_posting_engine_trial_balance.cpp) ----

  // The sums of the base debits and credits of every account of the business that has lines,
  // whatever the status of their transactions, ordered by code.
  std::vector<TrialBalanceRow> trialBalance(Sql& sql, const std::string& businessId) const;

 protected:
  // What a posting's builder returns: the entry, and an optional step that runs after the entry
  // is written, inside the same transaction, with the new transaction id (payments and offsets
  // write their payment and allocation rows there, invoices their invoice rows).
  using AfterStep = std::function<void(Sql& sql, const std::string& transactionId)>;
  struct Built {
    JournalDraft draft;
    AfterStep after;
  };
  using Builder = std::function<Built(Sql& sql, const LedgerBusiness& business)>;

  // ---- the core (local_posting_engine_core.cpp) ----

  // The whole posting in one transaction: the idempotency lookup, the builder, persist and the
  // after-step. A blank client request identifier counts as none. A repeated one returns the
  // earlier transaction's id without running the builder when that transaction is of `type`, the
  // type the builder posts; one held by a transaction of another type is refused
  // ("request_id_taken"), so that a request never silently returns someone else's posting.
  std::string post(Sql& sql, const std::string& businessId,
                   const std::optional<std::string>& clientRequestId, std::string_view type,
                   const Builder& build);
  // The client request identifier as the core takes it: none when absent or blank.
  static std::optional<std::string> requestId(const std::optional<std::string>& clientRequestId);
  // Checks and writes an entry; returns the transaction id. The caller holds the transaction.
  std::string persist(Sql& sql, const LedgerBusiness& business, JournalDraft draft,
                      const std::optional<std::string>& clientRequestId);
  // The next document number of a business and prefix (the counter upsert).
  std::string nextNumber(Sql& sql, const std::string& businessId, std::string_view prefix);
  // Creates the fiscal year of the date when none covers it; refuses a closed one.
  void ensurePeriodOpen(Sql& sql, const LedgerBusiness& business, const std::string& date);

  // ---- lookups and checks shared by the postings (local_posting_engine_core.cpp) ----

  // The business row; refuses "business_not_found".
  LedgerBusiness business(Sql& sql, const std::string& businessId) const;
  // The text trimmed, or none when absent or blank.
  static std::optional<std::string> clean(const std::optional<std::string>& text);
  // The trimmed text; a blank one is refused with `message` and the field "name".
  static std::string required(std::string_view text, const std::string& message);
  // Refuses an opening balance above Minor::maxAmount ("openingBalance").
  static void checkRange(std::int64_t minor);
  // a + b in minor units; a sum outside the 64-bit range is refused as an amount out of the
  // supported range with the given field. Every sum of request amounts goes through it.
  static std::int64_t sum(std::int64_t a, std::int64_t b, const std::string& field);
  // The minor units of a decimal of a request; one outside the 64-bit range is refused as sum
  // refuses.
  static std::int64_t minorUnits(const Decimal& value, const std::string& field);
  // The signed minor units of an opening balance, zero for none; one whose size is above
  // Minor::maxAmount is refused as checkRange refuses it.
  static std::int64_t openingMinor(const std::optional<Decimal>& balance);
  // The header of the opening-balance entry of a new record named `name`, dated today, of
  // `amountMinor` in `currencyCode` at the given rate (else the latest recorded one); the caller
  // adds the lines.
  JournalDraft openingDraft(Sql& sql, const LedgerBusiness& business,
                            const std::string& currencyCode, const std::string& name,
                            std::int64_t amountMinor, const std::optional<Decimal>& rate) const;
  // Whether a row of `table` with the caller's id exists in this business already (a repeated
  // create); one of another business is refused ("id_taken").
  template <typename Table>
  static bool createdBefore(Sql& sql, const Table& table, const std::string& businessId,
                            const std::string& id) {
    auto existing = table.selectOptional(sql, Where{"id = ?", {id}});
    if (!existing) return false;
    if (existing->businessId == businessId) return true;
    throw LocalLedgerException("id_taken", "This identifier is already used by another business.");
  }
  // The minor units of a posted amount: above zero, at most Minor::maxAmount, at least one minor
  // unit after rounding; refused otherwise with the given field.
  static std::int64_t amount(const Decimal& value, const std::string& field = "amount");
  // The active cash or bank account of the business; refused with the given field.
  LedgerCashAccount cashAccount(Sql& sql, const std::string& businessId,
                                const std::optional<std::string>& cashAccountId,
                                const std::string& field = "cashAccountId") const;
  // The active category of the business of the kind "Income" or "Expense" ("categoryId").
  LedgerCategory category(Sql& sql, const std::string& businessId,
                          const std::optional<std::string>& categoryId,
                          std::string_view kind) const;
  // Refuses a row whose currency differs from the transaction's.
  static void sameCurrency(std::string_view rowCurrency, std::string_view transactionCurrency,
                           const std::string& field, std::string_view label);
  // The party of the business and kind, archived ones included ("customerId" / "supplierId").
  LedgerParty party(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                    const std::optional<std::string>& partyId) const;

  // ---- rates (local_posting_engine_rates.cpp) ----

  // The rate of a posting in `currencyCode` on `date`: 1 in the base currency; the given rate
  // rounded to eight places; else the latest recorded rate on or before the date.
  Decimal resolveRate(Sql& sql, const LedgerBusiness& business, const std::string& currencyCode,
                      const std::string& date, const std::optional<Decimal>& given) const;
  // A currency code trimmed and upper-cased; refused unless three letters A-Z ("currencyCode").
  static std::string currency(std::string_view code);

  // ---- the chart (local_posting_engine_chart.cpp) ----

  // The system account of a chart code; a missing one is recreated in mode "local" and refused
  // with "sync_required" otherwise.
  LedgerAccount systemAccount(Sql& sql, const std::string& businessId, std::string_view code);
  // A new account below "1100", "1200", "4000" or "5000" with the smallest free code of its range.
  LedgerAccount createChildAccount(Sql& sql, const std::string& businessId,
                                   std::string_view parentCode, const std::string& name,
                                   const std::optional<std::string>& currencyCode);
  // Writes the chart, the starter categories and the first cash box of a new business.
  void seed(Sql& sql, const std::string& businessId, const std::string& baseCurrencyCode,
            const std::optional<std::string>& languageCode);

  // ---- parties (local_posting_engine_parties.cpp) ----

  // The party row of the business by id, any kind; refuses "party_not_found".
  LedgerParty partyById(Sql& sql, const std::string& businessId, const std::string& id) const;

  // ---- catalogue (local_posting_engine_catalogue.cpp) ----

  // The checked columns of an item row: name, kind, unit, code, salePriceMinor,
  // priceCurrencyCode, categoryId, defaultSupplierId, costMinor and isActive; id, business,
  // server version and createdAt are left empty.
  LedgerItem itemRow(Sql& sql, const std::string& businessId, const ItemInput& input) const;

  // ---- payments (local_posting_engine_payments.cpp) ----

  // The checks of a payment request that run before the core (also for a repeated request).
  struct CheckedPayment {
    std::int64_t amountMinor = 0;
    std::vector<std::int64_t> allocationMinor;
  };
  static CheckedPayment checkPayment(const PaymentInput& input);
  // The entry and after-step of a payment; the caller holds the transaction.
  Built buildPayment(Sql& sql, const LedgerBusiness& business, LocalPartyKind kind,
                     const PaymentInput& input, const CheckedPayment& checked);
  std::string payment(Sql& sql, const std::string& businessId, LocalPartyKind kind,
                      const PaymentInput& input);
  // One allocation row of a payment: the charge, the amount in the party's currency, and for an
  // offset the side whose charge it settles (see offsetAllocationId).
  struct AllocationRow {
    std::string chargeId;
    std::int64_t amountMinor = 0;
    std::optional<LocalPartyKind> side;
  };
  // The after-step that writes the payment row of a party and its allocations, in the order
  // given.
  static AfterStep paymentRows(std::string businessId, std::string partyId,
                               std::int64_t amountMinor, std::vector<AllocationRow> allocations);

  // Balances an entry whose lines are at several rates: the realized exchange gain (4900) or loss
  // (5900) is what the lines' foreign amounts at their exact rates leave over, rounded to a minor
  // unit. What the rounding of each line's base amount adds to that is settled on the lines
  // themselves, so rounding alone never makes an exchange line.
  void addExchangeDifference(Sql& sql, const LedgerBusiness& business, JournalDraft& draft);

  // ---- operations (local_posting_engine_operations.cpp) ----

  std::string cashFlow(Sql& sql, const std::string& businessId, const MoneyInput& input,
                       bool income);

  // The current time as stored (UTC).
  DateTime now() const;

  const DatabaseTables& tables_;
  const Clock& clock_;
};

}  // namespace quenvar
