#include "ui/navigation/page_registry.h"

#include <utility>
#include <vector>

namespace quenvar {

namespace {

// A function-local static: registrations run during the library's static initialisation, in an
// order across files that the language leaves open.
std::vector<PageRegistrar>& registrars() {
  static std::vector<PageRegistrar> all;
  return all;
}

}  // namespace

PageRegistration::PageRegistration(PageRegistrar registrar) {
  registrars().push_back(std::move(registrar));
}

void registerAllPages(Router& router, StateContainer& container) {
  for (const PageRegistrar& registrar : registrars()) registrar(router, container);
}

}  // namespace quenvar
