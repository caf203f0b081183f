// UUID text generation: version 4 (random), version 5 (name-based, SHA-1) and version 7 (Unix
// milliseconds followed by random bits). Texts are lower-case with hyphens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar::uuid {

using Bytes = std::array<std::uint8_t, 16>;

// The standard name-space UUIDs of RFC 4122.
inline constexpr std::string_view kNamespaceDns = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
inline constexpr std::string_view kNamespaceUrl = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

std::string v4();
// Throws std::invalid_argument when `namespaceId` is not a UUID text.
std::string v5(std::string_view namespaceId, std::string_view name);
// Ids made one after another in this process sort in creation order, also within a millisecond.
std::string v7();
// A v7 id of a given Unix time in milliseconds, with random low bits (no ordering promise).
std::string v7At(std::int64_t unixMillis);

std::string toText(const Bytes& bytes);
// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (either case); false when malformed.
bool parse(std::string_view text, Bytes& out);
bool isValid(std::string_view text);

}  // namespace quenvar::uuid
