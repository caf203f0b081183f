/*
 * Builds the settings from a compile-time macro, normalizing the address anew at every call.
 */
#include "core/app_config.h"

#include "core/server_url.h"

#ifndef QUENVAR_DEFAULT_SERVER_URL
#define QUENVAR_DEFAULT_SERVER_URL ""
#endif

namespace quenvar {

AppConfig AppConfig::fromEnvironment() {
  return AppConfig{normalizeServerUrl(QUENVAR_DEFAULT_SERVER_URL)};
}

}  // namespace quenvar
