/*
 * Checks that the count and the lengths fit OpenSSL's int parameters, then derives straight into
 * the caller's buffer.
 */
#include "core/pbkdf2.h"

#include <openssl/evp.h>

#include <limits>

namespace quenvar {

bool pbkdf2Sha256(std::string_view secret, std::span<const std::uint8_t> salt,
                  std::uint32_t iterations, std::span<std::uint8_t> out) {
  constexpr auto kIntMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  // Must precede the casts below: a length of 2147483648 would become negative as an int.
  if (iterations == 0 || iterations > kIntMax || secret.size() > kIntMax || salt.size() > kIntMax ||
      out.size() > kIntMax) {
    return false;
  }
  return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(iterations),
                           EVP_sha256(), static_cast<int>(out.size()), out.data()) == 1;
}

}  // namespace quenvar
