/*
 * Checks the three ways decimal amounts cross the program's edge: parseInput reads what a user
 * types, format writes an amount for a locale, and fromApi reads a JSON value. They fail
 * differently: parseInput gives an empty result, while fromApi throws DecimalParseError. One test
 * joins the first two by feeding formatted negative amounts back into parseInput, so a change to
 * the symbols of one side has to suit the other.
 */
#include "core/decimal_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

TEST(DecimalFormatTest, ParseInputReadsPlainNumbersInAnyDigits) {
  // Comparing through toString also fixes the plain form: grouping is gone and trailing zeros are
  // dropped, so 1,234.50 gives 1234.5. The last row has 30 digits before the point and 12 after
  // it, far more than a double can hold, so parsing must not pass through floating point.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"12.5", "12.5"},
      {"\u06F1\u06F2\u066B\u06F5", "12.5"},  // Persian digits, Arabic decimal separator
      {"\u0661\u066C\u0662\u0663\u0664.\u0665", "1234.5"},
      {"1,234.50", "1234.5"},
      {"1 234.50", "1234.5"},
      {"1\u00A0234", "1234"},
      {"1,5", "15"},  // a comma always groups, never separates decimals
      {"-7", "-7"},
      {"  -0.125\t\n", "-0.125"},
      {"\u06F0\u06F0\u06F7", "7"},
      {"123456789012345678901234567890.000000000001",
       "123456789012345678901234567890.000000000001"},
  };
  for (const auto& c : cases) {
    const auto parsed = DecimalFormat::parseInput(c.text);
    // ASSERT, because the next line dereferences the result. It ends the whole test, so later rows
    // do not run.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->toString(), c.expected) << c.text;
  }
}

TEST(DecimalFormatTest, ParseInputRefusesAnythingElse) {
  // A decimal separator needs digits on both sides, and a sign must be a leading minus. A tab is
  // trimmed at the ends, as above, but refused between digits.
  for (const char* text : {"", "   ", ".5", "5.", "1.2.3", "1-2", "+5", "5e3", "12a", "-", "--5",
                           "1\t2", "\u06F1\u066B", ",", "5%", "\u0967" /* Devanagari one */}) {
    EXPECT_FALSE(DecimalFormat::parseInput(text)) << text;
  }
}

// A negative amount that a screen shows, typed or pasted back into an amount field, reads as the
// same amount in every language: the locales' minus signs carry direction marks, and a shown
// amount sits in a directional isolate.
TEST(DecimalFormatTest, EveryMinusTheProgramShowsReadsBack) {
  for (const char* locale : {"en", "fa", "ps", "fa-AF", "ps-AF", "ar"}) {
    for (const char* value : {"-1234567.5", "-0.125", "-7"}) {
      const Decimal amount = *Decimal::tryParse(value);
      const std::string shown = DecimalFormat::format(amount, locale, 2);
      SCOPED_TRACE(std::string(locale) + " " + shown);
      // U+2066 and U+2067 open a left-to-right and a right-to-left isolate, and U+2069 closes
      // either. The text also carries padding from format, so -7 is shown with two fraction digits
      // and must still come back equal to -7.
      for (const std::string& text :
           {shown, "\u2066" + shown + "\u2069", "\u2067" + shown + "\u2069", " " + shown + " "}) {
        const auto parsed = DecimalFormat::parseInput(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, amount);
      }
    }
  }
  // U+2212 counts as a minus, and direction marks before or after the sign are skipped. The sign
  // must still come once, in front of a digit; marks alone or an en dash (U+2013) are refused.
  const struct {
    const char* text;
    const char* value;  // none: refused
  } cases[] = {
      {"\u22127", "-7"},
      {"\u200E\u22127", "-7"},
      {"\u200E-\u200E7", "-7"},
      {"\u061C-7.5", "-7.5"},
      {"\u200F-7", "-7"},
      {"7\u2212", nullptr},
      {"\u2212\u22127", nullptr},
      {"1\u22122", nullptr},
      {"\u200E", nullptr},
      {"\u2212", nullptr},
      {"\u2013"
       "7",
       nullptr},
  };
  for (const auto& c : cases) {
    const auto parsed = DecimalFormat::parseInput(c.text);
    if (c.value) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->toString(), c.value) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

TEST(DecimalFormatTest, FormatsWithTheLocalesSymbols) {
  // minFractionDigits is a lower bound, not a rounding: with 2, -1000 is padded to -1,000.00 but
  // 0.125 keeps its three places.
  struct Case {
    std::string value;
    std::string locale;
    int minFractionDigits;
    std::string expected;
  } cases[] = {
      {"1234567.5", "en", 2, "1,234,567.50"},
      {"0.125", "en", 2, "0.125"},
      {"-1000", "en", 0, "-1,000"},
      {"-1000", "en", 2, "-1,000.00"},
      {"0", "en", 2, "0.00"},
      {"0", "en", 0, "0"},
      {"999", "en", 0, "999"},
      {"100000", "en", 0, "100,000"},
      {"12.5", "en", 0, "12.5"},
      // Dari and Pashto: Persian digits, the Arabic separators; groups of three.
      {"1234567.5", "fa", 2,
       "\u06F1\u066C\u06F2\u06F3\u06F4\u066C\u06F5\u06F6\u06F7\u066B\u06F5\u06F0"},
      {"1234.5", "ps-AF", 0, "\u06F1\u066C\u06F2\u06F3\u06F4\u066B\u06F5"},
      // The Dari minus sign is a left-to-right mark and U+2212.
      {"-5", "fa", 0, "\u200E\u2212\u06F5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalFormat::format(Decimal::parse(c.value), c.locale, c.minFractionDigits),
              c.expected)
        << c.value << " in " << c.locale;
  }
}

TEST(DecimalFormatTest, FromApiReadsTextsAndNumbers) {
  // JSON doubles must yield their short decimal text, so 0.1 stays 0.1 instead of its long binary
  // expansion, and exponents are written out. 18446744073709551615 is the largest unsigned 64-bit
  // value; a detour through a signed integer or a double would change it.
  struct Case {
    Json value;
    std::string expected;
  } cases[] = {
      {Json("12.3400"), "12.34"},
      {Json(5), "5"},
      {Json(-5), "-5"},
      {Json(12.5), "12.5"},
      {Json(0.1), "0.1"},
      {Json(1e-7), "0.0000001"},
      {Json(2.5e20), "250000000000000000000"},
      {Json(18446744073709551615u), "18446744073709551615"},
      {Json("-0.5"), "-0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalFormat::fromApi(c.value).toString(), c.expected) << c.value.dump();
  }
  EXPECT_EQ(DecimalFormat::fromApi(Json::parse(R"({"amount": 70.125})")["amount"]).toString(),
            "70.125");
}

TEST(DecimalFormatTest, FromApiRefusesMissingAndMalformedValues) {
  // The pointer form covers both an absent field (nullptr) and a JSON null, with one message for
  // the two. Other exception types are not caught here and fail the test.
  const auto message = [](const Json* value) -> std::string {
    try {
      DecimalFormat::fromApi(value);
    } catch (const DecimalParseError& error) {
      return error.what();
    }
    return "no error";
  };
  const Json null;
  EXPECT_EQ(message(&null), "Missing decimal value");
  EXPECT_EQ(message(nullptr), "Missing decimal value");
  // API text is stricter than typed text: "1,5" is refused here, though parseInput reads it as 15.
  // Text with an exponent is refused too, while a JSON number such as 1e-7 is accepted.
  for (const Json& bad : {Json("abc"), Json(""), Json("1,5"), Json("1e3"), Json(true),
                          Json::array({1}), Json::object({{"a", 1}})}) {
    EXPECT_THROW(DecimalFormat::fromApi(bad), DecimalParseError) << bad.dump();
  }
}

}  // namespace
}  // namespace quenvar
