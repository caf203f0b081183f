// The pages of the ledger screens of this folder, registered with the router (page_registry.h):
// the customer and supplier lists and the party form, new ("/<word>/new") or editing
// ("/<word>/:id/edit"); a party's page ("/<word>/:id"); the operation form ("/customers/:id/sale",
// "/suppliers/:id/purchase", "/transactions/new/:kind") and the payment form
// ("/<word>/:id/payment"), each correcting the entry named by the query "correct" when given; the
// transaction list and a transaction's details; the cash and bank accounts and an account's
// statement; the categories; the search.
#include "ledger/screens/cash/cash_accounts_screen.h"
#include "ledger/screens/cash/cash_ledger_screen.h"
#include "ledger/screens/cash/categories_screen.h"
#include "ledger/screens/entry_forms/operation_form_screen.h"
#include "ledger/screens/parties/parties_screen.h"
#include "ledger/screens/parties/party_detail_screen.h"
#include "ledger/screens/parties/party_form_screen.h"
#include "ledger/screens/entry_forms/payment_form_screen.h"
#include "ledger/screens/transactions/search_screen.h"
#include "ledger/screens/transactions/transaction_detail_screen.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "ui/navigation/page_registry.h"
#include "ui/navigation/router.h"

namespace quenvar {
namespace {

// The record id the router matched in the path, or nullopt when the route carries none. The
// callers decide what a missing id means: the party form takes it as a new record, while the
// detail pages turn it into an empty string.
std::optional<std::string> pathId(const PageRequest& request) {
  const auto found = request.match.pathParameters.find("id");
  if (found == request.match.pathParameters.end()) return std::nullopt;
  return found->second;
}

// One parameter of the query. A parameter that is present but empty counts as absent, so
// "?correct=" opens a form the same way as no query at all and a form never gets an empty id to
// correct.
std::optional<std::string> queryValue(const PageRequest& request, const std::string& name) {
  const auto found = request.match.queryParameters.find(name);
  if (found == request.match.queryParameters.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// Built during static initialisation; nothing here uses the object by name, as its constructor
// takes the function that does the registering. The page builders capture `router` and `container`
// by reference and run later, when a page is requested, so both objects must outlive the
// registrations. The strings are the keys a page is looked up by and must stay equal to the names
// the routes use.
const PageRegistration ledgerPages([](Router& router, StateContainer& container) {
  // One screen class serves customers and suppliers. The kind comes from the matched route and is
  // dereferenced unchecked, so a route that leads to this page must set partyKind; the same holds
  // for the party form, party detail and payment pages below.
  router.registerPage(QStringLiteral("PartiesScreen"), [&](const PageRequest& request) {
    return new PartiesScreen(container, router, *request.match.route->partyKind, request.parent);
  });
  // The id is passed on as an optional: "/customers/new" has none and gives an empty form,
  // "/customers/42/edit" hands over "42".
  router.registerPage(QStringLiteral("PartyFormScreen"), [&](const PageRequest& request) {
    return new PartyFormScreen(container, router, *request.match.route->partyKind, pathId(request),
                               request.parent);
  });
  router.registerPage(QStringLiteral("TransactionsScreen"), [&](const PageRequest& request) {
    return new TransactionsScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("TransactionDetailScreen"), [&](const PageRequest& request) {
    return new TransactionDetailScreen(container, router, pathId(request).value_or(std::string()),
                                       request.parent);
  });
  router.registerPage(QStringLiteral("CashAccountsScreen"), [&](const PageRequest& request) {
    return new CashAccountsScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("CashLedgerScreen"), [&](const PageRequest& request) {
    return new CashLedgerScreen(container, router, pathId(request).value_or(std::string()),
                                request.parent);
  });
  router.registerPage(QStringLiteral("CategoriesScreen"), [&](const PageRequest& request) {
    return new CategoriesScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("SearchScreen"), [&](const PageRequest& request) {
    return new SearchScreen(container, router, request.parent);
  });
  router.registerPage(QStringLiteral("PartyDetailScreen"), [&](const PageRequest& request) {
    return new PartyDetailScreen(container, router, *request.match.route->partyKind,
                                 pathId(request).value_or(std::string()), request.parent);
  });
  router.registerPage(QStringLiteral("OperationFormScreen"), [&](const PageRequest& request) {
    // A match without an operation kind falls back to an income entry.
    const OperationKind kind = request.match.operationKind.value_or(OperationKind::income);
    // Only a sale or a purchase belongs to a party. For the other kinds the path id is dropped,
    // even if the route has one, so it cannot be taken for a party's id.
    const bool withParty = kind == OperationKind::sale || kind == OperationKind::purchase;
    return new OperationFormScreen(container, router, kind,
                                   withParty ? pathId(request) : std::nullopt,
                                   queryValue(request, "correct"), request.parent);
  });
  // The path id names the party that pays or is paid; the entry being corrected comes separately,
  // from the query.
  router.registerPage(QStringLiteral("PaymentFormScreen"), [&](const PageRequest& request) {
    return new PaymentFormScreen(container, router, *request.match.route->partyKind,
                                 pathId(request).value_or(std::string()),
                                 queryValue(request, "correct"), request.parent);
  });
});

}  // namespace
}  // namespace quenvar
