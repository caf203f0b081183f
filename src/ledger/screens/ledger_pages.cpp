// The pages of the ledger screens of this folder, registered with the router (page_registry.h):
// the customer and supplier lists and the party form, new ("/<word>/new") or editing
// ("/<word>/:id/edit").
#include "app/screens/page_registry.h"
#include "ledger/screens/parties_screen.h"
#include "ledger/screens/party_form_screen.h"
#include "platform/screens/router.h"

namespace quenvar {
namespace {

std::optional<std::string> pathId(const PageRequest& request) {
  const auto found = request.match.pathParameters.find("id");
  if (found == request.match.pathParameters.end()) return std::nullopt;
  return found->second;
}

const PageRegistration ledgerPages([](Router& router, StateContainer& container) {
  router.registerPage(QStringLiteral("PartiesScreen"), [&](const PageRequest& request) {
    return new PartiesScreen(container, router, *request.match.route->partyKind);
  });
  router.registerPage(QStringLiteral("PartyFormScreen"), [&](const PageRequest& request) {
    return new PartyFormScreen(container, router, *request.match.route->partyKind,
                               pathId(request));
  });
});

}  // namespace
}  // namespace quenvar
