// Page registry: every feature registers the pages of its screens with the router from its own
// file, so adding a screen touches no shared list.
//
//   // src/ledger/screens/ledger_pages.cpp
//   namespace {
//   const PageRegistration pages([](Router& router, StateContainer& container) {
//     router.registerPage(QStringLiteral("PartiesScreen"), [&](const PageRequest& request) {
//       return new PartiesScreen(container, router, *request.match.route->partyKind);
//     });
//   });
//   }  // namespace
//
// Registrations are static objects of the application library: they are collected when the
// library is loaded and applied, in no particular order, each time an application registers its
// pages (`registerAllPages`). Two registrations of the same screen name are a programming error:
// the later one replaces the earlier one. A registrar captures the router and the container by
// reference; both outlive every page the router builds.
#pragma once

#include "ui/app_export.h"

#include <functional>

namespace quenvar {

class Router;
class StateContainer;

using PageRegistrar = std::function<void(Router& router, StateContainer& container)>;

class QUENVAR_APP_EXPORT PageRegistration {
 public:
  explicit PageRegistration(PageRegistrar registrar);
  PageRegistration(const PageRegistration&) = delete;
  PageRegistration& operator=(const PageRegistration&) = delete;
};

// Runs every registrar collected so far with this router and container.
QUENVAR_APP_EXPORT void registerAllPages(Router& router, StateContainer& container);

}  // namespace quenvar
