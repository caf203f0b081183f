#include "platform/uuid.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace quenvar::uuid {
namespace {

// Bytes from the secure random source, taken a block at a time for each thread: OpenSSL's
// generator takes a lock and reseeds its state on every call, which cost a long import about as
// much as writing its rows. Each thread draws from its own block: no two hand out the same bytes.
void randomBytes(std::uint8_t* out, int count) {
  constexpr int kBlock = 512;
  thread_local std::array<std::uint8_t, kBlock> block;
  thread_local int used = kBlock;
  while (count > 0) {
    if (used == kBlock) {
      if (RAND_bytes(block.data(), kBlock) != 1) {
        throw std::runtime_error("secure random source failed");
      }
      used = 0;
    }
    const int take = std::min(count, kBlock - used);
    std::copy_n(block.data() + used, take, out);
    // What was handed out is not kept.
    std::fill_n(block.data() + used, take, std::uint8_t{0});
    used += take;
    out += take;
    count -= take;
  }
}

void setVersionAndVariant(Bytes& b, int version) {
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | (version << 4));
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toText(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

bool parse(std::string_view text, Bytes& out) {
  if (text.size() != 36) return false;
  std::size_t j = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int hi = hexValue(text[i]);
    int lo = hexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[j++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return true;
}

bool isValid(std::string_view text) {
  Bytes ignored;
  return parse(text, ignored);
}

std::string v4() {
  Bytes b;
  randomBytes(b.data(), 16);
  setVersionAndVariant(b, 4);
  return toText(b);
}

std::string v5(std::string_view namespaceId, std::string_view name) {
  Bytes ns;
  if (!parse(namespaceId, ns)) throw std::invalid_argument("not a UUID: " + std::string(namespaceId));
  std::string input(reinterpret_cast<const char*>(ns.data()), ns.size());
  input.append(name);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  Bytes b;
  std::copy(digest, digest + 16, b.begin());
  setVersionAndVariant(b, 5);
  return toText(b);
}

namespace {

Bytes v7Bytes(std::int64_t millis, std::uint16_t seq) {
  Bytes b;
  randomBytes(b.data(), 16);
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
  b[6] = static_cast<std::uint8_t>(0x70 | ((seq >> 8) & 0x0F));
  b[7] = static_cast<std::uint8_t>(seq & 0xFF);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  return b;
}

}  // namespace

std::string v7At(std::int64_t unixMillis) {
  std::uint8_t r[2];
  randomBytes(r, 2);
  return toText(v7Bytes(unixMillis, static_cast<std::uint16_t>((r[0] << 8 | r[1]) & 0x0FFF)));
}

std::string v7() {
  // 48 bits of milliseconds, then a 12-bit counter that keeps ids of one millisecond in order,
  // then 62 random bits. The counter starts at a random value below 2048 each new millisecond.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t unixMillis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  static std::mutex mutex;
  static std::int64_t lastMillis = -1;
  static std::uint16_t counter = 0;
  std::uint8_t r[2];
  randomBytes(r, 2);
  std::int64_t millis;
  std::uint16_t seq;
  {
    std::lock_guard lock(mutex);
    if (unixMillis > lastMillis) {
      lastMillis = unixMillis;
      counter = static_cast<std::uint16_t>(((r[0] << 8) | r[1]) & 0x07FF);
    } else if (++counter > 0x0FFF) {
      // Counter exhausted within one millisecond: borrow the next millisecond.
      ++lastMillis;
      counter = 0;
    }
    millis = lastMillis;
    seq = counter;
  }
  return toText(v7Bytes(millis, seq));
}

}  // namespace quenvar::uuid
