// OfflineLedgerRepository: the calls of cash accounts and their statements (see
// offline_ledger_repository.h).
#include "books/offline_ledger_repository.h"

#include "books/offline_ledger_routes.h"
#include "ledger/local/local_posting_engine.h"

#include <string>
#include <utility>

namespace quenvar {

using namespace offline_ledger;

// ---- Cash accounts -----------------------------------------------------------------------------

QCoro::Task<std::vector<CashAccountInfo>> OfflineLedgerRepository::cashAccounts(
    std::string businessId) {
  // The two member pointers name the same read on the server and on the device, so both must take
  // the same arguments; readVia picks between them by the business's mode.
  return readVia(parts_, &LedgerRepository::cashAccounts, &LocalLedgerReader::cashAccounts,
                 std::move(businessId));
}

// Prepares both ways first and lets deviceOrServer choose one. Neither way adds a queue row, so a
// "cloud" business cannot create an account while the server is out of reach.
QCoro::Task<CashAccountInfo> OfflineLedgerRepository::createCashAccount(
    std::string businessId, NewCashAccountBodyArgs account) {
  auto remote = serverCall(parts_, &LedgerRepository::createCashAccount, businessId, account);
  // Captures the shared parts and copies of the arguments, not this, because the job may run after
  // the repository is gone.
  auto local = [p = parts_, businessId, account](Sql& sql) {
    // Designated initializers must keep the declaration order of LocalCashAccountInput. The kind
    // is fixed text: isBank true gives "Bank", false gives "Cash".
    const LocalCashAccountInput input{
        .name = account.name,
        .kind = account.isBank ? "Bank" : "Cash",
        .currencyCode = account.currencyCode,
        .bankName = account.bankName,
        .bankAccountReference = account.reference,
        .openingBalance = account.openingBalance,
        .openingExchangeRate = account.openingExchangeRate,
    };
    // The engine hands back only the id; the full record is then picked from the account list read
    // on the same connection, which already sees the new row.
    const std::string id = p->engine->createCashAccount(sql, businessId, input);
    return entryWithId(p->reader->cashAccounts(sql, businessId), id, "cash account");
  };
  // businessId is moved only here, after remote and local have taken their copies; moving it
  // earlier would leave them an empty id.
  return deviceOrServer<CashAccountInfo>(parts_, std::move(businessId), std::move(remote),
                                         std::move(local));
}

QCoro::Task<CashAccountInfo> OfflineLedgerRepository::updateCashAccount(std::string businessId,
                                                                        CashAccountUpdate update) {
  auto remote = serverCall(parts_, &LedgerRepository::updateCashAccount, businessId, update);
  auto local = [p = parts_, businessId, update](Sql& sql) {
    p->engine->updateCashAccount(sql, businessId, update.account.id, update.isActive, update.name,
                                 update.bankName, update.reference);
    // The result is the stored account, not an echo of the input. This needs the reader's list to
    // include inactive accounts, since an update that clears isActive is read back the same way.
    return entryWithId(p->reader->cashAccounts(sql, businessId), update.account.id, "cash account");
  };
  return deviceOrServer<CashAccountInfo>(parts_, std::move(businessId), std::move(remote),
                                         std::move(local));
}

QCoro::Task<LedgerData> OfflineLedgerRepository::cashLedger(std::string businessId,
                                                            std::string cashAccountId) {
  return readVia(parts_, &LedgerRepository::cashLedger, &LocalLedgerReader::cashLedger,
                 std::move(businessId), std::move(cashAccountId));
}

namespace {

// A free coroutine with by-value parameters: its frame owns the server handle and the arguments
// until the page has arrived.
QCoro::Task<StatementPage> serverCashPage(LedgerRepository server, std::string businessId,
                                          std::string cashAccountId, StatementPageQuery query) {
  QCoro::Task<StatementPage> reading =
      server.cashLedgerPage(std::move(businessId), std::move(cashAccountId), std::move(query));
  co_return co_await std::move(reading);
}

}  // namespace

QCoro::Task<StatementPage> OfflineLedgerRepository::cashLedgerPage(std::string businessId,
                                                                   std::string cashAccountId,
                                                                   StatementPageQuery query) {
  // A plain lambda that calls the coroutine, not a coroutine itself: a coroutine lambda's captures
  // live in the lambda object and would dangle if that were destroyed while the request is
  // suspended.
  Remote<StatementPage> remote = [server = parts_->server, businessId, cashAccountId, query] {
    return serverCashPage(server, businessId, cashAccountId, query);
  };
  LocalJob<StatementPage> local = [p = parts_, businessId, cashAccountId, query](Sql& sql) {
    return p->reader->cashLedgerPage(sql, businessId, cashAccountId, query);
  };
  return readThrough<StatementPage>(parts_, std::move(businessId), std::move(remote),
                                    std::move(local));
}

}  // namespace quenvar
