// For tests of channel handlers: the code a call fails with.
#pragma once

#include "platform/channels.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quenvar::testing {

// The ChannelException code of `handler(method, args)`; "none" when the call succeeds.
inline std::string channelFailure(const ChannelHandler& handler, const std::string& method,
                                  const nlohmann::ordered_json& args) {
  try {
    handler(method, args);
  } catch (const ChannelException& e) {
    return e.code();
  }
  return "none";
}

}  // namespace quenvar::testing
