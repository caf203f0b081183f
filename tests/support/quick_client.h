// The client options of tests against a loopback server: a server that is gone is refused at once
// (2 s to connect), and one that answers keeps the client's own time to answer, which a sanitizer
// build on a loaded machine can need. Time-out tests set their own.
#pragma once

#include "core/api_client.h"

#include <chrono>

namespace quenvar::testing {

inline ApiClient::Options quickClientOptions() {
  ApiClient::Options options;
  options.connectTimeout = std::chrono::seconds(2);
  return options;
}

}  // namespace quenvar::testing
