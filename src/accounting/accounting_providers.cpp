/*
 * Builds what the accounting providers hold: a repository over the watched API client, and reads
 * that each turn a family key into one repository call. The reads go through one coroutine
 * template, which takes the repository from the container, so a rebuilt client leads to a new
 * repository and new reads.
 */
#include "accounting/accounting_providers.h"

#include "services/shared_providers.h"

namespace quenvar::accounting_builders {
namespace {

// One call of the current repository; the repository is watched before the first suspension and
// kept alive by this frame until the call ends.
template <typename T, typename... Params, typename... Args>
QCoro::Task<T> fromBooks(Ref ref, QCoro::Task<T> (AccountingRepository::*call)(Params...) const,
                         Args... args) {
  std::shared_ptr<AccountingRepository> books = ref.watch(accountingRepositoryProvider);
  QCoro::Task<T> reading = ((*books).*call)(std::move(args)...);
  co_return co_await std::move(reading);
}

}  // namespace

std::shared_ptr<AccountingRepository> accountingRepository(Ref& ref) {
  return std::make_shared<AccountingRepository>(ref.watch(apiClientProvider));
}

QCoro::Task<std::vector<AccountInfo>> accounts(Ref ref, std::string businessId) {
  return fromBooks(std::move(ref), &AccountingRepository::accounts, std::move(businessId));
}

QCoro::Task<std::vector<FiscalYearInfo2>> fiscalYears(Ref ref, std::string businessId) {
  return fromBooks(std::move(ref), &AccountingRepository::fiscalYears, std::move(businessId));
}

QCoro::Task<TrialBalance> trialBalance(Ref ref, TrialBalanceKey key) {
  // The key holds the date first, but the repository takes the business id first, so the halves
  // are swapped: {2024-03-31, "b1"} becomes trialBalance("b1", 2024-03-31).
  return fromBooks(std::move(ref), &AccountingRepository::trialBalance, std::move(key.second),
                   key.first);
}

QCoro::Task<LedgerData> generalLedger(Ref ref, GeneralLedgerKey key) {
  return fromBooks(std::move(ref), &AccountingRepository::generalLedger, std::move(key.first),
                   std::move(key.second));
}

}  // namespace quenvar::accounting_builders
