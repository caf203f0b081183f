// The asynchronous forms of LocalLedgerReader: each runs its synchronous form as one job on the
// database worker. The job holds a copy of the reader (two shared pointers), and the coroutine a
// reference to the database, so a reader dropped while a query runs leaves nothing dangling.
#include "ledger/local/local_ledger_reader.h"

#include "database/app_database.h"
#include "ledger/local/local_posting_engine.h"

#include <stdexcept>
#include <utility>

namespace quenvar {

namespace {

template <typename F>
QCoro::Task<JobResult<F>> onWorker(std::shared_ptr<AppDatabase> db, F job) {
  auto running = db->run(std::move(job));
  co_return co_await std::move(running);
}

[[noreturn]] void notBuilt() { throw std::runtime_error("LocalLedgerReader: not built yet"); }

}  // namespace

LocalLedgerReader::LocalLedgerReader(std::shared_ptr<AppDatabase> db,
                                     std::shared_ptr<LocalPostingEngine> engine)
    : db_(std::move(db)), engine_(std::move(engine)) {}

Paged<Party> LocalLedgerReader::parties(Sql&, const std::string&, PartyKind, int,
                                        const PartyListFilter&) const {
  notBuilt();
}
Party LocalLedgerReader::party(Sql&, const std::string&, PartyKind, const std::string&) const {
  notBuilt();
}
LedgerData LocalLedgerReader::partyLedger(Sql&, const std::string&, PartyKind,
                                          const std::string&) const {
  notBuilt();
}
std::vector<OpenItem> LocalLedgerReader::openItems(Sql&, const std::string&, PartyKind,
                                                   const std::string&) const {
  notBuilt();
}
LedgerData LocalLedgerReader::cashLedger(Sql&, const std::string&, const std::string&) const {
  notBuilt();
}
std::vector<CashAccountInfo> LocalLedgerReader::cashAccounts(Sql&, const std::string&) const {
  notBuilt();
}
Paged<TransactionSummary> LocalLedgerReader::transactions(Sql&, const std::string&,
                                                          const TransactionsQueryArgs&) const {
  notBuilt();
}
TransactionDetails LocalLedgerReader::transaction(Sql&, const std::string&,
                                                  const std::string&) const {
  notBuilt();
}
std::vector<CategoryInfo> LocalLedgerReader::categories(Sql&, const std::string&) const {
  notBuilt();
}
std::vector<ItemInfo> LocalLedgerReader::items(Sql&, const std::string&) const { notBuilt(); }
std::vector<ItemSales> LocalLedgerReader::itemSales(Sql&, const std::string&,
                                                    std::chrono::year_month_day,
                                                    std::chrono::year_month_day) const {
  notBuilt();
}

// ---- the asynchronous forms ----

QCoro::Task<Paged<Party>> LocalLedgerReader::parties(std::string businessId, PartyKind kind,
                                                     int pageSize, PartyListFilter filter) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId), kind, pageSize,
                        filter = std::move(filter)](Sql& sql) {
    return self.parties(sql, businessId, kind, pageSize, filter);
  });
}

QCoro::Task<Party> LocalLedgerReader::party(std::string businessId, PartyKind kind,
                                            std::string partyId) const {
  return onWorker(
      db_, [self = *this, businessId = std::move(businessId), kind, partyId = std::move(partyId)](
               Sql& sql) { return self.party(sql, businessId, kind, partyId); });
}

QCoro::Task<LedgerData> LocalLedgerReader::partyLedger(std::string businessId, PartyKind kind,
                                                       std::string partyId) const {
  return onWorker(
      db_, [self = *this, businessId = std::move(businessId), kind, partyId = std::move(partyId)](
               Sql& sql) { return self.partyLedger(sql, businessId, kind, partyId); });
}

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

QCoro::Task<std::vector<ItemSales>> LocalLedgerReader::itemSales(
    std::string businessId, std::chrono::year_month_day from,
    std::chrono::year_month_day to) const {
  return onWorker(db_, [self = *this, businessId = std::move(businessId), from, to](Sql& sql) {
    return self.itemSales(sql, businessId, from, to);
  });
}

}  // namespace quenvar
