// The providers are entered through the container's header, which includes them at its end.
#include "platform/state_container.h"

namespace quenvar {

std::shared_ptr<detail::ElementBase> NotifierBase::liveElement(const char* what) const {
  auto e = element_.lock();
  if (!e || e->disposed()) {
    throw ProviderDisposedException(std::string("A notifier's ") + what +
                                    " was used after its container ended.");
  }
  return e;
}

namespace detail {

void throwNothingMade(const std::string& element) {
  throw std::logic_error("The factory of " + element + " made nothing.");
}

void throwControllerNotMade(const std::string& element) {
  throw std::logic_error("The notifier of " + element + " is not made.");
}

}  // namespace detail

}  // namespace quenvar
