// Strict JSON readers over nlohmann::ordered_json. Every reader names the key it failed on:
// a missing key and a value of the wrong type throw JsonReadError with a clear message.
// "optional" readers accept a missing key or null as absent, but still refuse a wrong type.
//
// Numbers keep their digits. parse() reads every number from its own text: integers that fit 64
// bits stay integers, numbers that a double holds exactly stay doubles, and any other number
// (more digits than a double keeps, an integer beyond 64 bits, an exponent a double rounds to
// zero) is kept as its text in a marked value (isExactNumber) that the readers treat as a number:
// numberText gives its text, typeName calls it "number", the integer readers refuse it as out of
// range. Amounts and rates are read through numberText into Decimal, so nothing passes through
// a double. A number beyond a double's range (1e400) is refused by parse() like any bad text.
//
// Depth. parse() refuses a document whose arrays and objects nest deeper than 256 levels (an
// answer of a few kilobytes could otherwise be nested thousands deep), so every value it gives
// may be copied, compared and dumped by the library's recursive code. No member is copied to add
// the next.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvar::json {

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a JSON text; throws JsonReadError when it is not valid JSON (or holds a number beyond
// a double's range, or nests deeper than 256 levels: the document itself is level 1).
Json parse(std::string_view text);
// Parses a JSON text that must be an object.
Json parseObject(std::string_view text);

const Json& requireObject(const Json& value, std::string_view what = "value");
const Json& requireField(const Json& object, std::string_view key);
const Json* optionalField(const Json& object, std::string_view key);  // null for missing or null

std::string requireString(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
// A number beyond int64 (18446744073709551615, or one kept as its text) is refused, never
// wrapped around.
std::int64_t requireInt(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);
// optionalInt that also refuses a value outside min..max.
std::optional<std::int64_t> optionalIntIn(const Json& object, std::string_view key,
                                          std::int64_t min, std::int64_t max);
bool requireBool(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key);
const Json& requireObjectField(const Json& object, std::string_view key);

// Name of a JSON value's type as used in error messages ("string", "number", ...).
std::string typeName(const Json& value);

// The number `text` (JSON number grammar) kept as its text, as parse() keeps a number that a
// double would change.
Json exactNumber(std::string_view text);
bool isExactNumber(const Json& value);
// The decimal text of a number: a kept text as written, any other number as the library writes
// it; none for a value that is not a number.
std::optional<std::string> numberText(const Json& value);

}  // namespace quenvar::json
