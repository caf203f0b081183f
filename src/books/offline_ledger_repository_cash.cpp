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
  return readVia(parts_, &LedgerRepository::cashAccounts, &LocalLedgerReader::cashAccounts,
                 std::move(businessId));
}

QCoro::Task<CashAccountInfo> OfflineLedgerRepository::createCashAccount(
    std::string businessId, NewCashAccountBodyArgs account) {
  auto remote = serverCall(parts_, &LedgerRepository::createCashAccount, businessId, account);
  auto local = [p = parts_, businessId, account](Sql& sql) {
    const LocalCashAccountInput input{
        .name = account.name,
        .kind = account.isBank ? "Bank" : "Cash",
        .currencyCode = account.currencyCode,
        .bankName = account.bankName,
        .bankAccountReference = account.reference,
        .openingBalance = account.openingBalance,
        .openingExchangeRate = account.openingExchangeRate,
    };
    const std::string id = p->engine->createCashAccount(sql, businessId, input);
    return entryWithId(p->reader->cashAccounts(sql, businessId), id, "cash account");
  };
  return deviceOrServer<CashAccountInfo>(parts_, std::move(businessId), std::move(remote),
                                         std::move(local));
}

QCoro::Task<CashAccountInfo> OfflineLedgerRepository::updateCashAccount(std::string businessId,
                                                                        CashAccountUpdate update) {
  auto remote = serverCall(parts_, &LedgerRepository::updateCashAccount, businessId, update);
  auto local = [p = parts_, businessId, update](Sql& sql) {
    p->engine->updateCashAccount(sql, businessId, update.account.id, update.isActive, update.name,
                                 update.bankName, update.reference);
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

}  // namespace quenvar
