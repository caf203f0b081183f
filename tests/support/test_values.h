// Short forms the tests write amounts and JSON documents in: dec("12.50") and parse(R"({...})").
#pragma once

#include "platform/decimal.h"

#include <nlohmann/json.hpp>

namespace quenvar::testing {

inline Decimal dec(const char* text) { return Decimal::parse(text); }
inline nlohmann::ordered_json parse(const char* text) {
  return nlohmann::ordered_json::parse(text);
}

}  // namespace quenvar::testing
