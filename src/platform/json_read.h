// Strict JSON readers over nlohmann::ordered_json. Every reader names the key it failed on:
// a missing key and a value of the wrong type throw JsonReadError with a clear message.
// "optional" readers accept a missing key or null as absent, but still refuse a wrong type.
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

// Parses a JSON text; throws JsonReadError when it is not valid JSON.
Json parse(std::string_view text);
// Parses a JSON text that must be an object.
Json parseObject(std::string_view text);

const Json& requireObject(const Json& value, std::string_view what = "value");
const Json& requireField(const Json& object, std::string_view key);
const Json* optionalField(const Json& object, std::string_view key);  // null for missing or null

std::string requireString(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
std::int64_t requireInt(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key);
const Json& requireObjectField(const Json& object, std::string_view key);

// Name of a JSON value's type as used in error messages ("string", "number", ...).
std::string typeName(const Json& value);

}  // namespace quenvar::json
