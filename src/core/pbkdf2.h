// pbkdf2Sha256: the one key derivation of the program, PBKDF2 with HMAC-SHA-256 (OpenSSL). The
// encrypted backups derive their key with it and the app lock hashes its PIN with it.
// It derives exactly out.size() bytes; it bounds nothing itself - each caller refuses the
// iteration counts it does not accept before calling - and it reports a failure of the library
// as false, which the caller words as its own error.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quenvar {

bool pbkdf2Sha256(std::string_view secret, std::span<const std::uint8_t> salt,
                  std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace quenvar
