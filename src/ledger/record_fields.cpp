/*
 * Reads typed values out of one JSON record. The constructor refuses anything but an object, and
 * the getters then look up their key when called, with separate forms for required and optional
 * fields. Decimals and dates are parsed further here, and a value that fails this becomes a
 * RecordFormatError that names the key and quotes the value.
 */
#include "ledger/record_fields.h"

#include "core/decimal_format.h"
#include "platform/clock.h"

namespace quenvar::record_fields {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A short quotation of a value for an error message.
std::string quoteValue(const Json& value) {
  std::string text = json::numberText(value).value_or(value.dump());
  constexpr std::size_t kMax = 48;
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  return text;
}

std::string keyText(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

// The time and offset are checked for form and then dropped, with no shift to another zone:
// 2024-03-01T23:30-05:00 gives 2024-03-01.
std::optional<Date> parseDateText(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  Date date;
  if (!parseIsoDate(std::string(text.substr(0, 10)), date)) return std::nullopt;
  std::size_t i = 10;
  if (i == text.size()) return date;

  // Two digits at i, at most `max`.
  auto twoDigits = [&](int max) {
    // i moves past the digits even when the value is over max; callers return at once on false, so
    // they never read on from there.
    if (i + 2 > text.size() || !isDigit(text[i]) || !isDigit(text[i + 1])) return false;
    const int value = (text[i] - '0') * 10 + (text[i + 1] - '0');
    i += 2;
    return value <= max;
  };

  if (text[i] != 'T' && text[i] != 't' && text[i] != ' ') return std::nullopt;
  ++i;
  // Only the hour is required after the separator, so T09 passes, while T24 fails.
  if (!twoDigits(23)) return std::nullopt;
  if (i < text.size() && text[i] == ':') {
    ++i;
    if (!twoDigits(59)) return std::nullopt;
    if (i < text.size() && text[i] == ':') {
      ++i;
      if (!twoDigits(59)) return std::nullopt;
      if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        const std::size_t start = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == start) return std::nullopt;
      }
    }
  }
  if (i == text.size()) return date;
  if (text[i] == 'Z' || text[i] == 'z')
    return i + 1 == text.size() ? std::optional(date) : std::nullopt;
  if (text[i] != '+' && text[i] != '-') return std::nullopt;
  ++i;
  if (!twoDigits(23)) return std::nullopt;
  // The colon is optional and so are the minutes: +05:30, +0530 and +05 all pass.
  if (i < text.size() && text[i] == ':') ++i;
  if (i < text.size() && !twoDigits(59)) return std::nullopt;
  return i == text.size() ? std::optional(date) : std::nullopt;
}

Fields::Fields(const Json& json, std::string_view recordName) : json_(json) {
  if (!json.is_object()) {
    throw json::JsonReadError(std::string(recordName) + ": expected object, got " +
                              json::typeName(json));
  }
}

std::string Fields::text(std::string_view key) const { return json::requireString(json_, key); }

OptionalText Fields::optionalText(std::string_view key) const {
  return json::optionalString(json_, key);
}

// A field that optionalField does not find becomes Decimal{}; a malformed one still throws.
Decimal Fields::decimal(std::string_view key) const {
  return optionalDecimal(key).value_or(Decimal{});
}

std::optional<Decimal> Fields::optionalDecimal(std::string_view key) const {
  const Json* value = json::optionalField(json_, key);
  if (value == nullptr) return std::nullopt;
  try {
    return DecimalFormat::fromApi(*value);
  } catch (const DecimalParseError&) {
    throw RecordFormatError(keyText(key) + ": not a decimal: " + quoteValue(*value));
  }
}

Date Fields::date(std::string_view key) const {
  const std::string text = json::requireString(json_, key);
  std::optional<Date> date = parseDateText(text);
  if (!date)
    throw RecordFormatError(keyText(key) + ": not an ISO-8601 date: " + quoteValue(Json(text)));
  return *date;
}

// Presence is tested first, so a field that is there but malformed throws from date() rather than
// passing as empty.
std::optional<Date> Fields::optionalDate(std::string_view key) const {
  if (json::optionalField(json_, key) == nullptr) return std::nullopt;
  return date(key);
}

bool Fields::boolean(std::string_view key) const { return json::requireBool(json_, key); }

bool Fields::booleanOr(std::string_view key, bool fallback) const {
  return json::optionalBool(json_, key).value_or(fallback);
}

std::int64_t Fields::integer(std::string_view key) const { return json::requireInt(json_, key); }

// A missing key or a non-string value gives false instead of an exception; is_string has to come
// before get_ref, which needs a string.
bool Fields::textIs(std::string_view key, std::string_view expected) const {
  auto it = json_.find(key);
  return it != json_.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

}  // namespace quenvar::record_fields
