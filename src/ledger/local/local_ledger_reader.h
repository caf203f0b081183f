// LocalLedgerReader: every ledger read of a business answered from the local tables - for a
// device-mode business always, and for a server business whenever its replica is read instead of
// the server. It returns the same records the server's JSON gives (ledger/ledger_records.h),
// computing balances, running balances, open amounts and totals from the journal lines, so the
// views behave the same in both modes. It only reads.
//
// Every query exists twice:
//   - a synchronous form over a `Sql&`, for a caller already on the database worker (inside a
//     transaction of its own, or a benchmark timing the statements):
//       Party p = reader.party(sql, businessId, PartyKind::customer, partyId);
//   - the asynchronous form, which runs the synchronous one as one job on the database worker and
//     resumes on the caller's thread with the value (or the job's exception):
//       Party p = co_await reader.party(businessId, PartyKind::customer, partyId);
// The argument types are those of LedgerApi (ledger/ledger_api.h) for the same operation, so an
// implementation of LedgerApi can forward straight to the reader.
//
// Conventions of the answers:
//   - amounts come from the minor-unit columns as exact decimals; stored rates are decimal texts;
//     stored dates are "YYYY-MM-DD" texts, and date arguments are compared in that form;
//   - a party's balances carry its own sign: +1 for a customer, -1 for a supplier;
//   - a row without a server version gives the empty text as `rowVersion`; cash accounts and
//     categories always give the empty text.
//
// Refusals: `party` gives LocalLedgerException party_not_found "Record not found." and
// `transaction` transaction_not_found "Transaction not found." for an id the business does not
// hold. `partyLedger` and `cashLedger` of an unknown id fail with the database layer's SqlError
// for a missing row. Every lookup is scoped to the business asked for. An empty business gives
// empty lists, pages with totalCount 0 and statements without lines and a closing balance of 0.
//
// The reader keeps no state between calls; copies of it share the database and the engine.
//
// Every answer is computed in SQL with bound values, streaming its rows. Balances (of parties,
// of cash accounts, in the party list) come from the balances the database stores per account and
// per party (database/derived_tables.h), never from a pass over the lines; a page of
// transactions starts from the stored number of transactions per day, or from the full-text
// indexes when it has a search text (local_ledger_reader_transactions.cpp); a page of a party's or
// a cash account's statement from the stored entries and days of that statement
// (local_ledger_reader_statements.cpp). A party's statement
// reads the lines by the line's party column and a range of dates reads the transactions by
// business and date, from the indexes on those columns.
#pragma once

#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "localization/language.h"
#include "platform/paged.h"
#include "platform/sql.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class AppDatabase;
class LocalPostingEngine;

class LocalLedgerReader {
 public:
  // The engine's partyBalance and openItems are reused; both must be over `db`'s tables. Lists
  // ordered by name follow the collation of `language` (database/reading_functions.h).
  LocalLedgerReader(std::shared_ptr<AppDatabase> db, std::shared_ptr<LocalPostingEngine> engine,
                    AppLanguage language = AppLanguage::dari);

  // ---- parties ----

  // The first `pageSize` parties of the kind, ordered by name, with their balances: only archived
  // ones with `filter.archived`, only the others without; with a search text (trimmed; blank
  // counts as none) those whose name, code or phone contains it (case-insensitive LIKE, digits
  // of any script alike); with
  // `filter.outstandingOnly` only those whose own-currency balance is not zero. totalCount counts
  // every party that meets the conditions; page is 1.
  Paged<Party> parties(Sql& sql, const std::string& businessId, PartyKind kind, int pageSize,
                       const PartyListFilter& filter) const;
  QCoro::Task<Paged<Party>> parties(std::string businessId, PartyKind kind, int pageSize,
                                    PartyListFilter filter) const;

  // One party with its balances and its linked record (a customer's supplier, a supplier's
  // customer). Refuses party_not_found.
  Party party(Sql& sql, const std::string& businessId, PartyKind kind,
              const std::string& partyId) const;
  QCoro::Task<Party> party(std::string businessId, PartyKind kind, std::string partyId) const;

  // The party's statement in its own currency, oldest transaction first, reversed ones included.
  LedgerData partyLedger(Sql& sql, const std::string& businessId, PartyKind kind,
                         const std::string& partyId) const;
  QCoro::Task<LedgerData> partyLedger(std::string businessId, PartyKind kind,
                                      std::string partyId) const;

  // A page of the party's statement, newest line first: at most `query.pageSize` transactions
  // older than `query.before` (the newest when none), the same lines with the same running
  // balances as partyLedger gives. The running balance starts from the party's stored balance
  // (the statement's closing balance) and goes back by each line's amount; a page after the
  // first also takes back the lines from `query.before` on. Reads the page's lines alone (and,
  // for a later page, the amounts of the lines after it) from the party's entries
  // (database/derived_tables.h). A `before` the business does not hold gives an empty page.
  StatementPage partyLedgerPage(Sql& sql, const std::string& businessId, PartyKind kind,
                                const std::string& partyId, const StatementPageQuery& query) const;
  QCoro::Task<StatementPage> partyLedgerPage(std::string businessId, PartyKind kind,
                                             std::string partyId, StatementPageQuery query) const;

  // The party's posted charges not settled in full, oldest first.
  std::vector<OpenItem> openItems(Sql& sql, const std::string& businessId, PartyKind kind,
                                  const std::string& partyId) const;
  QCoro::Task<std::vector<OpenItem>> openItems(std::string businessId, PartyKind kind,
                                               std::string partyId) const;
  // The one charge `transactionId` among them, read alone (openCharge); none when it is no open
  // item of the party. The party itself is not looked up.
  std::optional<OpenItem> openItem(Sql& sql, const std::string& businessId, PartyKind kind,
                                   const std::string& partyId,
                                   const std::string& transactionId) const;

  // ---- cash and bank accounts ----

  // The statement of a cash or bank account in its currency.
  LedgerData cashLedger(Sql& sql, const std::string& businessId,
                        const std::string& cashAccountId) const;
  QCoro::Task<LedgerData> cashLedger(std::string businessId, std::string cashAccountId) const;
  // A page of the account's statement, newest line first (StatementPageQuery: by offset, counted,
  // or after a transaction), each line with its running balance. The order of the account's
  // transactions is made once per state of the book and kept with the connection for the few
  // accounts read last, so a page anywhere in a busy account reads only its own transactions.
  StatementPage cashLedgerPage(Sql& sql, const std::string& businessId,
                               const std::string& cashAccountId,
                               const StatementPageQuery& query) const;
  QCoro::Task<StatementPage> cashLedgerPage(std::string businessId, std::string cashAccountId,
                                            StatementPageQuery query) const;

  // Every cash and bank account, active or not, ordered by name, with its balances.
  std::vector<CashAccountInfo> cashAccounts(Sql& sql, const std::string& businessId) const;
  QCoro::Task<std::vector<CashAccountInfo>> cashAccounts(std::string businessId) const;

  // ---- transactions ----

  // One page of the transactions, newest first (date, then creation time, descending), filtered
  // by type, date range (both ends included) and search text (number, description, reference, or
  // an invoice line's description, ticket number or passenger, or the invoice's walk-in name).
  // Without a search text, a page after the first with `after` (a transaction of the business)
  // holds the rows that follow that transaction in this order, read from its keys. Such a page is
  // not counted: its totalCount is the rows up to its end, plus one when a further page exists,
  // which is what hasNextPage needs (page 1 gives the list's whole count).
  Paged<TransactionSummary> transactions(Sql& sql, const std::string& businessId,
                                         const TransactionsQueryArgs& query) const;
  QCoro::Task<Paged<TransactionSummary>> transactions(std::string businessId,
                                                      TransactionsQueryArgs query) const;

  // One transaction with its journal lines, the allocations of its payment and its invoice.
  // Refuses transaction_not_found.
  TransactionDetails transaction(Sql& sql, const std::string& businessId,
                                 const std::string& transactionId) const;
  QCoro::Task<TransactionDetails> transaction(std::string businessId,
                                              std::string transactionId) const;

  // ---- categories and items ----

  // Every category, active or not, ordered by its ledger account's code.
  std::vector<CategoryInfo> categories(Sql& sql, const std::string& businessId) const;
  QCoro::Task<std::vector<CategoryInfo>> categories(std::string businessId) const;

  // Every item, active or not, ordered by name, with its category's and supplier's names.
  std::vector<ItemInfo> items(Sql& sql, const std::string& businessId) const;
  QCoro::Task<std::vector<ItemInfo>> items(std::string businessId) const;

  // Sales by item of the posted transactions dated from `from` to `to` (both included), one row
  // per item (or per description for lines without an item) and currency, largest amount first.
  std::vector<ItemSales> itemSales(Sql& sql, const std::string& businessId,
                                   std::chrono::year_month_day from,
                                   std::chrono::year_month_day to) const;
  QCoro::Task<std::vector<ItemSales>> itemSales(std::string businessId,
                                                std::chrono::year_month_day from,
                                                std::chrono::year_month_day to) const;

 private:
  // Registers the reading functions on the connection, the name order in the reader's language.
  void prepareReading(Sql& sql) const;
  // A party row (the columns of the party queries) with its two balances in minor units,
  // completed with its linked record and that record's balance.
  Party withLink(Sql& sql, const std::string& businessId, const SqlRow& row, PartyKind kind,
                 std::int64_t balanceMinor, std::int64_t baseBalanceMinor) const;
  // The statement of the journal lines the query selects (one row per transaction with its
  // foreign debits "d" and credits "c"), its running balance growing by sign × (d - c).
  static LedgerData statement(Sql& sql, std::string_view query, const SqlArgs& args,
                              std::string currencyCode, int sign);
  // The invoice of a transaction, none when it has no invoice header.
  static std::optional<InvoiceInfo> invoice(Sql& sql, const std::string& businessId,
                                            const std::string& transactionId);
  // A stored "YYYY-MM-DD" date; RowReadError for a text that is not one.
  static Date storedDate(const std::string& text);

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<LocalPostingEngine> engine_;
  AppLanguage language_;
};

}  // namespace quenvar
