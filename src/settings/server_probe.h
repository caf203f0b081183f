// ServerProbe: is a Tolumbra server answering at an address? A plain GET of the address followed
// by "/health" on a network client of its own - not the server client: no API base path, no
// token, redirects not followed, time-outs of 10 seconds - and the answer read as text.
//
// Reachable only when the status is exactly 200 and the body, blanks trimmed at both ends (no body
// is the empty text), is exactly "Healthy". A time-out, a refused or broken connection, any other
// status (204 and 3xx included) or any other text is "not reachable". An address that is not an
// http or https address is refused with std::invalid_argument; at most 64 KiB of the answer are
// read. The client is made for the call and released when it ends, also on an error.
//
// serverProbeProvider hands out the one probe of the application.
#pragma once

#include "platform/state_container.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <string>

namespace quenvar {

class ServerProbe {
 public:
  static constexpr std::chrono::milliseconds kTimeout{10'000};

  explicit ServerProbe(std::chrono::milliseconds timeout = kTimeout) : timeout_(timeout) {}
  virtual ~ServerProbe() = default;

  // `serverUrl`: a normalised server address ("https://books.example.com").
  virtual QCoro::Task<bool> isReachable(std::string serverUrl) const;

 private:
  std::chrono::milliseconds timeout_;
};

inline const Provider<std::shared_ptr<ServerProbe>> serverProbeProvider{
    [](Ref&) { return std::make_shared<ServerProbe>(); }, "serverProbe"};

}  // namespace quenvar
