// LocalLedgerReader's construction, the stored-date reader its queries share, and the
// asynchronous forms: each runs its synchronous form as one job on the database worker.
// The queries themselves are grouped by source file:
//   local_ledger_reader_parties.cpp       parties, their statements and open items; cash ledgers
//   local_ledger_reader_transactions.cpp  the transaction list and the transaction detail
//   local_ledger_reader_catalogue.cpp     cash accounts, categories, items and sales by item
// The job holds a copy of the reader (two shared pointers), and the coroutine a
// reference to the database, so a reader dropped while a query runs leaves nothing dangling.
#include "ledger/local/local_ledger_reader.h"

#include "database/app_database.h"
#include "database/reading_functions.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/clock.h"

#include <utility>

namespace quenvar {

namespace {

// Hands the job to the database and resumes the caller with its value or its exception. Both
// parameters are taken by value: the coroutine frame then owns its own share of the database until
// the job has ended, even if the reader that started it is gone. A reference parameter would
// dangle after the first suspension. QCoro tasks start at once, so db->run is called before
// onWorker returns, even when the caller awaits the task later.
template <typename F>
QCoro::Task<JobResult<F>> onWorker(std::shared_ptr<AppDatabase> db, F job) {
  auto running = db->run(std::move(job));
  co_return co_await std::move(running);
}

}  // namespace

// The language is only stored here. It takes effect in prepareReading, because the connection is
// not known until a query is given its Sql.
LocalLedgerReader::LocalLedgerReader(std::shared_ptr<AppDatabase> db,
                                     std::shared_ptr<LocalPostingEngine> engine,
                                     AppLanguage language)
    : db_(std::move(db)), engine_(std::move(engine)), language_(language) {}

// Has to run before any statement that says COLLATE name_order, since SQLite refuses to prepare a
// statement naming a collation the connection does not have. A new query that sorts by name must
// call this first, as cashAccounts and items do.
void LocalLedgerReader::prepareReading(Sql& sql) const {
  useNameOrder(sql, language_);
  useLatinDigits(sql);
}

// Throws instead of returning a default date, so one unreadable row ends the whole read rather
// than showing an entry under a wrong day. The message quotes the text to help find the row.
Date LocalLedgerReader::storedDate(const std::string& text) {
  Date date;
  if (!parseIsoDate(text, date)) throw RowReadError("unreadable stored date \"" + text + "\"");
  return date;
}

// ---- the asynchronous forms ----

QCoro::Task<Paged<Party>> LocalLedgerReader::parties(std::string businessId, PartyKind kind,
                                                     int pageSize, PartyListFilter filter) const {
  // This and the forms below are plain functions, not coroutines: they move their parameters into
  // the lambda and return onWorker's task. The lambda holds a copy of the reader, not `this`, so
  // nothing in it refers back to the caller's stack or to the reader the call was made on.
  return onWorker(db_, [self = *this, businessId = std::move(businessId), kind, pageSize,
                        filter = std::move(filter)](Sql& sql) {
    // The leading Sql& selects the synchronous overload. Without it the name would resolve to the
    // asynchronous form again.
    return self.parties(sql, businessId, kind, pageSize, filter);
  });
}

QCoro::Task<Party> LocalLedgerReader::party(std::string businessId, PartyKind kind,
                                            std::string partyId) const {
  return onWorker(
      db_, [self = *this, businessId = std::move(businessId), kind, partyId = std::move(partyId)](
               Sql& sql) { return self.party(sql, businessId, kind, partyId); });
}

// The whole statement is built on the worker before the caller resumes, so a long history costs
// time and memory in one piece; partyLedgerPage bounds that by its page size.
QCoro::Task<LedgerData> LocalLedgerReader::partyLedger(std::string businessId, PartyKind kind,
                                                       std::string partyId) const {
  return onWorker(
      db_, [self = *this, businessId = std::move(businessId), kind, partyId = std::move(partyId)](
               Sql& sql) { return self.partyLedger(sql, businessId, kind, partyId); });
}

QCoro::Task<StatementPage> LocalLedgerReader::partyLedgerPage(std::string businessId,
                                                              PartyKind kind, std::string partyId,
                                                              StatementPageQuery query) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId), kind,
                        partyId = std::move(partyId), query = std::move(query)](Sql& sql) {
    return self.partyLedgerPage(sql, businessId, kind, partyId, query);
  });
}

// The captured copy shares the engine as well as the database, so both stay alive until the job
// has run.
QCoro::Task<std::vector<OpenItem>> LocalLedgerReader::openItems(std::string businessId,
                                                                PartyKind kind,
                                                                std::string partyId) const {
  return onWorker(
      db_, [self = *this, businessId = std::move(businessId), kind, partyId = std::move(partyId)](
               Sql& sql) { return self.openItems(sql, businessId, kind, partyId); });
}

QCoro::Task<LedgerData> LocalLedgerReader::cashLedger(std::string businessId,
                                                      std::string cashAccountId) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId),
                        cashAccountId = std::move(cashAccountId)](Sql& sql) {
    return self.cashLedger(sql, businessId, cashAccountId);
  });
}

// Each page is a separate job, so postings may be written between two pages; the pages are not one
// snapshot of the account.
QCoro::Task<StatementPage> LocalLedgerReader::cashLedgerPage(std::string businessId,
                                                             std::string cashAccountId,
                                                             StatementPageQuery query) const {
  return onWorker(db_,
                  [self = *this, businessId = std::move(businessId),
                   cashAccountId = std::move(cashAccountId), query = std::move(query)](Sql& sql) {
                    return self.cashLedgerPage(sql, businessId, cashAccountId, query);
                  });
}

QCoro::Task<std::vector<CashAccountInfo>> LocalLedgerReader::cashAccounts(
    std::string businessId) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId)](Sql& sql) {
    return self.cashAccounts(sql, businessId);
  });
}

QCoro::Task<Paged<TransactionSummary>> LocalLedgerReader::transactions(
    std::string businessId, TransactionsQueryArgs query) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId), query = std::move(query)](
                           Sql& sql) { return self.transactions(sql, businessId, query); });
}

// A refusal such as transaction_not_found is thrown on the worker and comes out at the caller's
// co_await, not at this call, so a try block has to enclose the await.
QCoro::Task<TransactionDetails> LocalLedgerReader::transaction(std::string businessId,
                                                               std::string transactionId) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId),
                        transactionId = std::move(transactionId)](Sql& sql) {
    return self.transaction(sql, businessId, transactionId);
  });
}

QCoro::Task<std::vector<CategoryInfo>> LocalLedgerReader::categories(std::string businessId) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId)](Sql& sql) {
    return self.categories(sql, businessId);
  });
}

QCoro::Task<std::vector<ItemInfo>> LocalLedgerReader::items(std::string businessId) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId)](Sql& sql) {
    return self.items(sql, businessId);
  });
}

// The dates are small values and are copied into the job; they become text only in the synchronous
// form, where they are bound to the query.
QCoro::Task<std::vector<ItemSales>> LocalLedgerReader::itemSales(
    std::string businessId, std::chrono::year_month_day from,
    std::chrono::year_month_day to) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId), from, to](Sql& sql) {
    return self.itemSales(sql, businessId, from, to);
  });
}

}  // namespace quenvar
