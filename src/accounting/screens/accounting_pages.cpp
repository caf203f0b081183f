// The pages of the accounting screens of a server business, registered with the router.
#include "accounting/screens/accounting_pages.h"

#include "accounting/screens/chart_of_accounts_screen.h"
#include "accounting/screens/fiscal_years_screen.h"
#include "accounting/screens/general_ledger_screen.h"
#include "accounting/screens/journal_form_screen.h"
#include "accounting/screens/trial_balance_screen.h"
#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "services/shared_providers.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

#include <utility>
#include <vector>

namespace quenvar {
namespace {

// The page of a screen that reads the selected business when it is made: made once a business is
// selected (the list may still be loading when the route opens), and made again when another one
// (or the same one with other permissions) is selected.
template <typename Make>
QWidget* forSelectedBusiness(StateContainer& container, const PageRequest& request, Make make) {
  return new SelectedBusinessView(
      container, [make](const BusinessSummary&) -> QWidget* { return make(); }, request.parent);
}

const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("TrialBalanceScreen"), [&](const PageRequest& request) {
    return forSelectedBusiness(container, request, [c = &container, r = &router] {
      return new TrialBalanceScreen(*c, r);
    });
  });
  router.registerPage(QStringLiteral("ChartOfAccountsScreen"), [&](const PageRequest& request) {
    return forSelectedBusiness(container, request, [c = &container, r = &router] {
      return new ChartOfAccountsScreen(*c, r);
    });
  });
  router.registerPage(QStringLiteral("GeneralLedgerScreen"), [&](const PageRequest& request) {
    const auto found = request.match.pathParameters.find("id");
    const std::string id = found != request.match.pathParameters.end() ? found->second : "";
    return forSelectedBusiness(container, request, [c = &container, r = &router, id] {
      return new GeneralLedgerScreen(*c, r, id);
    });
  });
  router.registerPage(QStringLiteral("JournalFormScreen"), [&](const PageRequest& request) {
    return forSelectedBusiness(
        container, request, [c = &container, r = &router] { return new JournalFormScreen(*c, r); });
  });
  router.registerPage(QStringLiteral("FiscalYearsScreen"), [&](const PageRequest& request) {
    return forSelectedBusiness(
        container, request, [c = &container, r = &router] { return new FiscalYearsScreen(*c, r); });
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
