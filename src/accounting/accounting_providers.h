// The providers of a server business's books. Every family entry lives as long as the container
// and is fetched again only when something invalidates it (nothing here retries by itself).
//
// What recomputes what (the watches):
//   accountingRepositoryProvider            <- apiClientProvider
//   accountsProvider(businessId)            <- accountingRepositoryProvider
//   fiscalYearsProvider(businessId)         <- accountingRepositoryProvider
//   trialBalanceProvider({asOf, businessId}) <- accountingRepositoryProvider
//   generalLedgerProvider({businessId, accountId}) <- accountingRepositoryProvider
// Who invalidates what:
//   accountsProvider      the new-account dialog, a saved journal entry, a revaluation, a closed
//                         year, a draft posted from the transaction detail;
//   fiscalYearsProvider   a closed year, and Retry;
//   trialBalanceProvider, generalLedgerProvider
//                         only Retry after a failure, which invalidates the whole family: a date
//                         or account seen before answers from the cache, also after new entries.
#pragma once

#include "accounting/accounting_records.h"
#include "accounting/accounting_repository.h"
#include "platform/state_container.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

// The key of a trial balance: the as-of date, then the business id.
using TrialBalanceKey = std::pair<std::chrono::year_month_day, std::string>;
// The key of a general ledger: the business id, then the account id.
using GeneralLedgerKey = std::pair<std::string, std::string>;

namespace accounting_builders {
std::shared_ptr<AccountingRepository> accountingRepository(Ref& ref);
QCoro::Task<std::vector<AccountInfo>> accounts(Ref ref, std::string businessId);
QCoro::Task<std::vector<FiscalYearInfo2>> fiscalYears(Ref ref, std::string businessId);
QCoro::Task<TrialBalance> trialBalance(Ref ref, TrialBalanceKey key);
QCoro::Task<LedgerData> generalLedger(Ref ref, GeneralLedgerKey key);
}  // namespace accounting_builders

inline const Provider<std::shared_ptr<AccountingRepository>> accountingRepositoryProvider{
    accounting_builders::accountingRepository, "accountingRepository"};

// The chart of accounts of a business, in the server's order.
inline const FutureProviderFamily<std::vector<AccountInfo>, std::string> accountsProvider{
    accounting_builders::accounts, "accounts"};

// The fiscal years of a business, in the server's order.
inline const FutureProviderFamily<std::vector<FiscalYearInfo2>, std::string> fiscalYearsProvider{
    accounting_builders::fiscalYears, "fiscalYears"};

inline const FutureProviderFamily<TrialBalance, TrialBalanceKey> trialBalanceProvider{
    accounting_builders::trialBalance, "trialBalance"};

inline const FutureProviderFamily<LedgerData, GeneralLedgerKey> generalLedgerProvider{
    accounting_builders::generalLedger, "generalLedger"};

}  // namespace quenvar
