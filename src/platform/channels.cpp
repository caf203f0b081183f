/*
 * Keeps one handler per channel name and carries each call to its handler and back as JSON text,
 * so that a failure in the handler reaches the caller as a ChannelException.
 */
#include "platform/channels.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quenvar {

void ChannelRegistry::registerChannel(const std::string& name, ChannelHandler handler) {
  // Tested before the assignment below creates the entry; a replaced handler keeps its first place
  // in the order and its name is not listed twice.
  if (handlers_.count(name) == 0) order_.push_back(name);
  handlers_[name] = std::move(handler);
}

bool ChannelRegistry::hasChannel(const std::string& name) const {
  return handlers_.count(name) != 0;
}

nlohmann::ordered_json ChannelRegistry::invoke(const std::string& channel,
                                               const std::string& method,
                                               const nlohmann::ordered_json& args) const {
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) {
    throw ChannelException("missing_plugin", "No plug-in is registered on channel " + channel);
  }
  // Cross the boundary as text, as a message between modules would.
  auto sentArgs = nlohmann::ordered_json::parse(args.dump());
  nlohmann::ordered_json result;
  try {
    result = it->second(method, sentArgs);
  } catch (const ChannelException&) {
    // Must come before the std::exception branch, which would otherwise swallow the handler's own
    // code.
    throw;
  } catch (const std::exception& e) {
    throw ChannelException("plugin_error", e.what());
  }
  return nlohmann::ordered_json::parse(result.dump());
}

}  // namespace quenvar
