// Checking and classifying a server address typed by the user or built into the product.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

// The canonical form of a server address, or none when it is not acceptable: surrounding white
// space is ignored; the scheme must be http or https (any case); the host must not be empty; a
// query (even an empty "?"), a fragment or user information is refused. The result is the scheme,
// "://", the authority and the path, lower-case scheme and host, the scheme's default port
// dropped, with every trailing "/" removed.
std::optional<std::string> normalizeServerUrl(std::string_view text);

// True when the address names this computer: its host is "localhost", "127.0.0.1" or "::1".
bool isLoopbackServer(std::string_view url);

}  // namespace quenvar
