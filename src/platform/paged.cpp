/*
 * Checks a decoded page object and hands its items to a callback in order. The array and the three
 * numbers are read first, so a bad header throws before the callback has run, whereas a bad
 * element throws after those before it were handed over.
 */
#include "platform/paged.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quenvar::detail {
namespace {

std::int64_t requireAtLeast(const json::Json& object, std::string_view key, std::int64_t minimum) {
  std::int64_t value = json::requireInt(object, key);
  // The minimum itself passes: for "page" 1 is kept and 0 throws.
  if (value < minimum) {
    throw json::JsonReadError("\"" + std::string(key) + "\": expected at least " +
                              std::to_string(minimum) + ", got " + std::to_string(value));
  }
  return value;
}

}  // namespace

PageHeader readPage(const json::Json& object,
                    const std::function<void(const json::Json&)>& eachItem) {
  json::requireObject(object, "page");
  const json::Json& items = json::requireArray(object, "items");
  PageHeader header;
  header.page = requireAtLeast(object, "page", 1);
  header.pageSize = requireAtLeast(object, "pageSize", 1);
  header.totalCount = requireAtLeast(object, "totalCount", 0);
  for (const json::Json& item : items) {
    if (!item.is_object()) {
      throw json::JsonReadError("\"items\": expected an array of objects, got " +
                                json::typeName(item) + " in it");
    }
    eachItem(item);
  }
  return header;
}

}  // namespace quenvar::detail
