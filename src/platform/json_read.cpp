#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quenvar::json {
namespace {

// The deepest nesting parse() accepts: the document itself is level 1.
constexpr std::size_t kMaxDepth = 256;

// The binary subtype that marks a number kept as its own text ("QN").
constexpr std::uint64_t kExactNumberSubtype = 0x514E;

[[noreturn]] void wrongType(std::string_view key, std::string_view expected, const Json& value) {
  throw JsonReadError("\"" + std::string(key) + "\": expected " + std::string(expected) + ", got " +
                      typeName(value));
}

// The value of a JSON number text as sign, significant digits and the power of ten of the last
// digit: "-12.50e3" and "-12500" both give {true, "125", 2}. Zero is {false, "", 0}. The text
// follows the JSON number grammar (the parser checked it); a huge exponent saturates.
struct NumberValue {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
  bool operator==(const NumberValue&) const = default;
};

NumberValue valueOf(std::string_view text) {
  NumberValue value;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    value.negative = true;
    ++i;
  }
  long long fractionDigits = 0;
  bool inFraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      inFraction = true;
      continue;
    }
    if (inFraction) ++fractionDigits;
    if (value.digits.empty() && text[i] == '0') continue;  // a leading zero
    value.digits += text[i];
  }
  long long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    constexpr long long kCap = 1'000'000'000'000LL;
    for (; i < text.size(); ++i) exponent = std::min(kCap, exponent * 10 + (text[i] - '0'));
    if (negativeExponent) exponent = -exponent;
  }
  // Leading zeros of a fraction ("0.05") were skipped above but still count as places.
  value.exponent = exponent - fractionDigits;
  while (!value.digits.empty() && value.digits.back() == '0') {
    value.digits.pop_back();
    ++value.exponent;
  }
  if (value.digits.empty()) return NumberValue{};
  return value;
}

// True when the double the parser made of `text` is exactly the number written.
bool doubleKeeps(double number, std::string_view text) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return false;
  return valueOf(std::string_view(buffer, static_cast<std::size_t>(end - buffer))) == valueOf(text);
}

// Builds the document like the library's own parser, but keeps a number that a double would
// change as its text (see exactNumber), and refuses a document nested deeper than kMaxDepth.
//
// Each open container is a frame of its own, and a finished value is moved into its parent's
// frame: nothing is copied. An object's members gather in a plain list (a later duplicate key
// replaces the earlier value in its place, as the library does) and are moved into the object
// once, when it closes, so the object never grows, and never copies its members, while it is
// read.
class ExactSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Json root;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t& text) {
    return put(doubleKeeps(value, text) ? Json(value) : exactNumber(text));
  }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& name) {
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() {
    Frame frame = std::move(open_.back());
    open_.pop_back();
    auto& members = static_cast<Members&>(frame.value.get_ref<Json::object_t&>());
    members.reserve(frame.members.size());
    for (auto& [name, value] : frame.members)
      members.emplace_back(std::move(name), std::move(value));
    return put(std::move(frame.value));
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    Json array = std::move(open_.back().value);
    open_.pop_back();
    return put(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw JsonReadError(std::string("not valid JSON: ") + error.what());
  }

 private:
  // The object's storage as the vector it is: members are appended without a lookup.
  using Members = std::vector<std::pair<const std::string, Json>>;
  static_assert(std::is_base_of_v<Members, Json::object_t>);

  struct Frame {
    Json value;                                         // the array, or the empty object
    std::vector<std::pair<std::string, Json>> members;  // an object's members so far
    std::unordered_map<std::string, std::size_t> index;
    std::string key;  // the key of the member being read
  };

  bool open(Json container) {
    if (open_.size() >= kMaxDepth) {
      throw JsonReadError("not valid JSON: nested deeper than " + std::to_string(kMaxDepth) +
                          " levels");
    }
    open_.push_back(Frame{std::move(container), {}, {}, {}});
    return true;
  }

  bool put(Json value) {
    if (open_.empty()) {
      root = std::move(value);
      return true;
    }
    Frame& frame = open_.back();
    if (frame.value.is_array()) {
      frame.value.push_back(std::move(value));
      return true;
    }
    const auto [found, added] = frame.index.try_emplace(frame.key, frame.members.size());
    if (added) {
      frame.members.emplace_back(std::move(frame.key), std::move(value));
    } else {
      frame.members[found->second].second = std::move(value);
    }
    return true;
  }

  std::vector<Frame> open_;
};

}  // namespace

std::string typeName(const Json& value) {
  return isExactNumber(value) ? "number" : value.type_name();
}

Json exactNumber(std::string_view text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()),
                      kExactNumberSubtype);
}

bool isExactNumber(const Json& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kExactNumberSubtype;
}

std::optional<std::string> numberText(const Json& value) {
  if (isExactNumber(value)) {
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

Json parse(std::string_view text) {
  ExactSax sax;
  try {
    Json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const Json::exception& e) {
    throw JsonReadError(std::string("not valid JSON: ") + e.what());
  }
  return std::move(sax.root);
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

namespace {
// A 64-bit integer, or the reader's error: a number beyond the range (an unsigned one above the
// largest int64, or one kept as its text) is refused, never wrapped around.
std::int64_t integerOf(const Json& v, std::string_view key) {
  const bool tooLarge = isExactNumber(v) ||
                        (v.is_number_unsigned() &&
                         v.get<std::uint64_t>() >
                             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (tooLarge) {
    throw JsonReadError("\"" + std::string(key) +
                        "\": integer out of range: " + numberText(v).value_or(""));
  }
  if (!v.is_number_integer()) wrongType(key, "integer", v);
  return v.get<std::int64_t>();
}
}  // namespace

std::int64_t requireInt(const Json& object, std::string_view key) {
  return integerOf(requireField(object, key), key);
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key) {
  const Json* v = optionalField(object, key);
  if (!v) return std::nullopt;
  return integerOf(*v, key);
}

std::optional<std::int64_t> optionalIntIn(const Json& object, std::string_view key,
                                          std::int64_t min, std::int64_t max) {
  std::optional<std::int64_t> value = optionalInt(object, key);
  if (value && (*value < min || *value > max)) {
    throw JsonReadError("\"" + std::string(key) + "\": expected " + std::to_string(min) + " to " +
                        std::to_string(max) + ", got " + std::to_string(*value));
  }
  return value;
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
