// The providers are entered through the container's header, which includes them at its end.
#include "platform/state_container.h"

namespace quenvar::detail {

std::string displayName(const std::string& name) {
  return name.empty() ? std::string("provider") : name;
}

}  // namespace quenvar::detail
