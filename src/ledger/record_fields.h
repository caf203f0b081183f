// Fields: the strict reader behind every ledger record's fromJson (rules in ledger_records.h).
// Private to the ledger folder's .cpp files; it pulls in the full JSON header.
#pragma once

#include "ledger/ledger_records.h"
#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar::record_fields {

using Json = nlohmann::ordered_json;

// The calendar date of an ISO-8601 date or date-time text as written ("2024-03-01",
// "2024-03-01T10:15:30.5+04:30"); none for anything else.
std::optional<Date> parseDateText(std::string_view text);

// Runs `read` and, when it fails with a read error, throws the same kind of error with
// `where` + ": " in front of its message, so nested failures name their whole path.
template <typename Read>
auto within(const std::string& where, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const json::JsonReadError& error) {
    throw json::JsonReadError(where + ": " + error.what());
  } catch (const RecordFormatError& error) {
    throw RecordFormatError(where + ": " + error.what());
  }
}

class Fields {
 public:
  // Throws json::JsonReadError ("<recordName>: expected object, got array") for a non-object.
  Fields(const Json& json, std::string_view recordName);

  std::string text(std::string_view key) const;
  OptionalText optionalText(std::string_view key) const;
  Decimal decimal(std::string_view key) const;
  std::optional<Decimal> optionalDecimal(std::string_view key) const;
  Date date(std::string_view key) const;
  std::optional<Date> optionalDate(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // A boolean or null; null or absent gives `fallback`.
  bool booleanOr(std::string_view key, bool fallback) const;
  std::int64_t integer(std::string_view key) const;
  // True when the key holds exactly this text; any other value, or none, gives false.
  bool textIs(std::string_view key, std::string_view expected) const;

  template <typename T>
  T record(std::string_view key) const {
    const Json& value = json::requireObjectField(json_, key);
    return within(std::string(key), [&] { return T::fromJson(value); });
  }

  template <typename T>
  std::optional<T> optionalRecord(std::string_view key) const {
    const Json* value = json::optionalField(json_, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_object()) {
      throw json::JsonReadError("\"" + std::string(key) + "\": expected object, got " +
                                json::typeName(*value));
    }
    return within(std::string(key), [&] { return T::fromJson(*value); });
  }

  template <typename T>
  std::vector<T> records(std::string_view key) const {
    const Json& array = json::requireArray(json_, key);
    std::vector<T> result;
    result.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
      result.push_back(within(std::string(key) + "[" + std::to_string(i) + "]",
                              [&] { return T::fromJson(array[i]); }));
    }
    return result;
  }

 private:
  const Json& json_;
};

}  // namespace quenvar::record_fields
