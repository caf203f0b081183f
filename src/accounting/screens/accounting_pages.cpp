// The pages of the accounting screens of a server business, registered with the router.
#include "accounting/screens/accounting_pages.h"

#include "accounting/screens/chart_of_accounts_screen.h"
#include "accounting/screens/fiscal_years_screen.h"
#include "accounting/screens/general_ledger_screen.h"
#include "accounting/screens/journal_form_screen.h"
#include "accounting/screens/trial_balance_screen.h"
#include "app/account_providers.h"
#include "app/screens/page_registry.h"
#include "app/shared_providers.h"
#include "platform/screens/router.h"

#include <utility>
#include <vector>

namespace quenvar {
namespace {

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("TrialBalanceScreen"), [&](const PageRequest&) {
    return new TrialBalanceScreen(container, &router);
  });
  router.registerPage(QStringLiteral("ChartOfAccountsScreen"), [&](const PageRequest&) {
    return new ChartOfAccountsScreen(container, &router);
  });
  router.registerPage(QStringLiteral("GeneralLedgerScreen"), [&](const PageRequest& request) {
    const auto id = request.match.pathParameters.find("id");
    return new GeneralLedgerScreen(
        container, &router, id != request.match.pathParameters.end() ? id->second : std::string());
  });
  router.registerPage(QStringLiteral("JournalFormScreen"), [&](const PageRequest&) {
    return new JournalFormScreen(container, &router);
  });
  router.registerPage(QStringLiteral("FiscalYearsScreen"), [&](const PageRequest&) {
    return new FiscalYearsScreen(container, &router);
  });
});

}  // namespace

std::unique_ptr<StateContainer> makeAccountingContainer(const std::string& serverUrl,
                                                        std::optional<BusinessSummary> business,
                                                        std::shared_ptr<const Clock> clock) {
  return std::make_unique<StateContainer>(std::vector<Override>{
      apiClientProvider.overrideWithValue(ApiClient(serverUrl)),
      selectedBusinessProvider.overrideWithValue(std::move(business)),
      clockProvider.overrideWithValue(std::move(clock)),
  });
}

}  // namespace quenvar
