// Named message channels: the only road from the application to the runner's native plug-ins.
//
// A plug-in registers a handler under its channel name; the application sends a method name with
// JSON arguments and gets a JSON result, or a ChannelException with a stable code. Arguments and
// results cross as serialized text, as they would between two separately built modules, so neither
// side can hold on to the other's objects. The registry itself keeps everything in memory and also
// serves tests, which register fake plug-ins on it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

class ChannelException : public std::runtime_error {
 public:
  ChannelException(std::string code, const std::string& message)
      : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

using ChannelHandler = std::function<nlohmann::ordered_json(const std::string& method,
                                                            const nlohmann::ordered_json& args)>;

class ChannelRegistry {
 public:
  // Registers (or replaces) the handler of a channel.
  void registerChannel(const std::string& name, ChannelHandler handler);
  bool hasChannel(const std::string& name) const;
  // Channel names in the order they were first registered.
  const std::vector<std::string>& channelNames() const { return order_; }

  // Sends a call. Throws ChannelException "missing_plugin" when no handler is registered, and
  // passes on a ChannelException thrown by the handler; any other failure of the handler arrives
  // as "plugin_error" with its message.
  nlohmann::ordered_json invoke(const std::string& channel, const std::string& method,
                                const nlohmann::ordered_json& args) const;

 private:
  std::map<std::string, ChannelHandler> handlers_;
  std::vector<std::string> order_;
};

// The channel names of the native plug-ins, in the order the runner registers them.
namespace channels {
inline constexpr const char* kAudio = "quenvar/audio";
inline constexpr const char* kConnectivity = "quenvar/connectivity";
inline constexpr const char* kSecureStorage = "quenvar/secure_storage";
inline constexpr const char* kLocalAuth = "quenvar/local_auth";
inline constexpr const char* kPrinting = "quenvar/printing";
inline constexpr const char* kUrlLauncher = "quenvar/url_launcher";
inline constexpr const char* kShare = "quenvar/share";
}  // namespace channels

}  // namespace quenvar
