// AppConfig: the product's built-in settings. The default server address is chosen when the
// product is built: define QUENVAR_DEFAULT_SERVER_URL (an https address) at compile time. Without
// it, or when it is not a valid address, the product has no default server.
#pragma once

#include <optional>
#include <string>

namespace quenvar {

struct AppConfig {
  // The built-in server address after normalizeServerUrl, or none.
  std::optional<std::string> serverUrl;

  static AppConfig fromEnvironment();
};

}  // namespace quenvar
