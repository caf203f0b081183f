// DecimalFormat: the conversions between decimal amounts and text. Reading what a user typed into
// an amount or rate field (Persian and Arabic-Indic digits and separators welcome), formatting an
// amount for display with a locale's symbols and digits, and reading a decimal from a JSON value
// of the server. Nothing is rounded here.
#pragma once

#include "core/date_display.h"
#include "platform/decimal.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

class DecimalFormat {
 public:
  DecimalFormat() = delete;

  // The decimal a typed text denotes, or none when it is not a plain decimal number. Blanks at
  // both ends are ignored; Persian and Arabic-Indic digits read as 0-9; "." and the Arabic decimal
  // separator are the decimal point; spaces, no-break spaces, "," and the Arabic thousands
  // separator inside are ignored. A comma is never a decimal point: "1,5" is 15. The minus is "-"
  // or U+2212; direction marks and isolates (U+200E, U+200F, U+061C, U+2066 to U+2069), which the
  // locales' minus signs and the shown amounts carry, are ignored, so every amount that format()
  // shows reads back.
  static std::optional<Decimal> parseInput(std::string_view text);

  // The value as display text in the locale of the language tag `locale` ("en", "fa", "ps-AF"):
  // the locale's decimal and grouping separators, digits and minus sign, groups of three, and at
  // least `minFractionDigits` fraction digits (longer fractions stay whole).
  static std::string format(const Decimal& value, std::string_view locale,
                            int minFractionDigits = 0);

  // The decimal of a JSON value of the server, a number or a text. Throws DecimalParseError:
  // "Missing decimal value" for null (or no value at all), and for anything that is not a decimal.
  static Decimal fromApi(const nlohmann::ordered_json& value);
  static Decimal fromApi(const nlohmann::ordered_json* value);
};

// An amount as every screen shows it: in the language's number symbols with at least two decimals
// and every further decimal it carries (nothing is rounded), Latin digits when the options ask for
// them, then a space and the currency code. Without `isSigned` the amount's absolute value is
// written.
std::string formatMoney(const DisplayOptions& options, const Decimal& amount,
                        std::string_view currencyCode, bool isSigned = false);

}  // namespace quenvar
