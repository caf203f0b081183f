#include "platform/json_read.h"

#include <nlohmann/json.hpp>

namespace quenvar::json {
namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view expected, const Json& value) {
  throw JsonReadError("\"" + std::string(key) + "\": expected " + std::string(expected) + ", got " +
                      typeName(value));
}

}  // namespace

std::string typeName(const Json& value) { return value.type_name(); }

Json parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    throw JsonReadError(std::string("not valid JSON: ") + e.what());
  }
}

Json parseObject(std::string_view text) {
  Json value = parse(text);
  requireObject(value, "JSON text");
  return value;
}

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) wrongType(what, "object", value);
  return value;
}

const Json& requireField(const Json& object, std::string_view key) {
  requireObject(object);
  auto it = object.find(key);
  if (it == object.end()) throw JsonReadError("missing key \"" + std::string(key) + "\"");
  return *it;
}

const Json* optionalField(const Json& object, std::string_view key) {
  requireObject(object);
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requireString(const Json& object, std::string_view key) {
  const Json& v = requireField(object, key);
  if (!v.is_string()) wrongType(key, "string", v);
  return v.get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
  const Json* v = optionalField(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "string", *v);
  return v->get<std::string>();
}

std::int64_t requireInt(const Json& object, std::string_view key) {
  const Json& v = requireField(object, key);
  if (!v.is_number_integer()) wrongType(key, "integer", v);
  return v.get<std::int64_t>();
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key) {
  const Json* v = optionalField(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) wrongType(key, "integer", *v);
  return v->get<std::int64_t>();
}

bool requireBool(const Json& object, std::string_view key) {
  const Json& v = requireField(object, key);
  if (!v.is_boolean()) wrongType(key, "boolean", v);
  return v.get<bool>();
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
  const Json* v = optionalField(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, "boolean", *v);
  return v->get<bool>();
}

const Json& requireArray(const Json& object, std::string_view key) {
  const Json& v = requireField(object, key);
  if (!v.is_array()) wrongType(key, "array", v);
  return v;
}

const Json& requireObjectField(const Json& object, std::string_view key) {
  const Json& v = requireField(object, key);
  if (!v.is_object()) wrongType(key, "object", v);
  return v;
}

}  // namespace quenvar::json
