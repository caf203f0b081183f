// The client options of tests against a loopback server: a server that is gone is refused at once
// (2 s to connect), and one that answers gets three minutes of silence before the client gives up
// (a sanitizer build of the server on a machine loaded several times over its cores has paused
// longer than the client's own 30 s). Time-out tests set their own.
#pragma once

#include "core/api_client.h"

#include <chrono>

namespace quenvar::testing {

inline ApiClient::Options quickClientOptions() {
  ApiClient::Options options;
  options.connectTimeout = std::chrono::seconds(2);
  options.receiveTimeout = std::chrono::minutes(3);
  return options;
}

}  // namespace quenvar::testing
