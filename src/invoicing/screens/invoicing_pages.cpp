// The pages of the invoicing screens, registered with the router.
#include "invoicing/screens/invoice_form_screen.h"
#include "invoicing/screens/invoice_settings_screen.h"
#include "invoicing/screens/item_sales_screen.h"
#include "invoicing/screens/items_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// Ties page names to the functions that build the invoicing screens, through a constant whose
// constructor takes the registering function, so no code has to call this file by name. The page
// functions hold the router and the container by reference, so both must outlive the
// registrations.
const PageRegistration pages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("InvoiceFormScreen"), [&](const PageRequest& request) {
    std::optional<std::string> customer;
    auto it = request.match.queryParameters.find("customer");
    // An empty value counts as no customer: "?customer=" opens the form like an address without
    // the parameter, while "?customer=c7" passes "c7".
    if (it != request.match.queryParameters.end() && !it->second.empty()) customer = it->second;
    return new InvoiceFormScreen(container, router, customer, request.parent);
  });
  router.registerPage(QStringLiteral("InvoiceSettingsScreen"), [&](const PageRequest& request) {
    return new InvoiceSettingsScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("ItemSalesScreen"), [&](const PageRequest& request) {
    return new ItemSalesScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("ItemsScreen"), [&](const PageRequest& request) {
    return new ItemsScreen(container, router, request.parent);
  });
});

}  // namespace
}  // namespace quenvar
