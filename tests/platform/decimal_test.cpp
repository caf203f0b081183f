/*
 * Checks a decimal number that is read from text, calculates without binary rounding error and
 * compares by value, so 1.10 equals 1.1. Where digits must go, rounding takes halves away from
 * zero and truncating cuts toward zero. The tests share no state and build their operands mainly
 * through d().
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

using quenvar::Decimal;

namespace {

// Throws on malformed text, so a mistyped literal fails its test instead of standing for some
// other number.
Decimal d(const char* text) { return Decimal::parse(text); }

TEST(Decimal, ParsesPlainGrammarToCanonicalText) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto c : {Case{"12.3400", "12.34"}, Case{"0", "0"}, Case{"-0.000", "0"},
                 Case{"+7", "7"}, Case{"0001.10", "1.1"}, Case{"-12.5", "-12.5"},
                 Case{"1000", "1000"}, Case{"123456789012345678901234567890.000000000001",
                                            "123456789012345678901234567890.000000000001"}}) {
    // Compares the text, because 12.3400 and 12.34 are equal as values and a trailing zero left in
    // place would go unnoticed.
    EXPECT_EQ(d(c.in).toString(), c.out) << c.in;
  }
}

TEST(Decimal, RefusesAnythingOutsideThePlainGrammar) {
  for (const char* bad : {"", "-", ".5", "5.", "1e5", "1,5", " 1", "1 ", "--1", "0x10", "1.2.3",
                          "NaN", "١٢"}) {
    EXPECT_FALSE(Decimal::tryParse(bad).has_value()) << bad;
    EXPECT_THROW(Decimal::parse(bad), quenvar::DecimalParseError) << bad;
  }
}

TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
  EXPECT_EQ(d("1") - d("0.0001"), d("0.9999"));
  EXPECT_EQ(d("70.12345678") * d("2"), d("140.24691356"));
  EXPECT_EQ(d("-1.5") * d("-1.5"), d("2.25"));
  EXPECT_EQ(-d("3.10"), d("-3.1"));
  EXPECT_LT(d("-0.01"), d("0"));
  EXPECT_GT(d("10"), d("9.9999999"));
  EXPECT_EQ(d("1.10"), d("1.1"));
  EXPECT_EQ(d("12.5").shifted(4), d("125000"));
  EXPECT_EQ(d("12.5").shifted(-3), d("0.0125"));
}

TEST(Decimal, RoundsHalfAwayFromZeroAndTruncatesTowardZero) {
  struct Case {
    const char* in;
    int places;
    const char* rounded;
    const char* truncated;
  };
  // At four places 0.00005 is exactly half a step and goes up to 0.0001, while 0.000049999 is just
  // under half and goes to 0.
  for (auto c : {Case{"0.00005", 4, "0.0001", "0"}, Case{"-0.00005", 4, "-0.0001", "0"},
                 Case{"12.34565", 4, "12.3457", "12.3456"}, Case{"2.5", 0, "3", "2"},
                 Case{"-2.5", 0, "-3", "-2"}, Case{"0.000049999", 4, "0", "0"},
                 Case{"1.23", 4, "1.23", "1.23"}, Case{"0.123456785", 8, "0.12345679", "0.12345678"}}) {
    EXPECT_EQ(d(c.in).rounded(c.places), d(c.rounded)) << c.in;
    EXPECT_EQ(d(c.in).truncated(c.places), d(c.truncated)) << c.in;
  }
}

TEST(Decimal, ScaledIntegersRoundAndCheckTheirRange) {
  EXPECT_EQ(d("0.00005").toScaledInt64(4), 1);
  EXPECT_EQ(d("-0.00005").toScaledInt64(4), -1);
  // 12.34565 times 10^4 is 123456.5, which rounds to 123457.
  EXPECT_EQ(d("12.34565").toScaledInt64(4), 123457);
  EXPECT_EQ(d("9223372036854775807").toInt64(), INT64_MAX);
  EXPECT_EQ(d("-9223372036854775808").toInt64(), INT64_MIN);
  EXPECT_THROW(d("9223372036854775808").toInt64(), std::out_of_range);
  // toInt64 refuses a fraction, whereas toScaledInt64 rounds one away.
  EXPECT_THROW(d("1.5").toInt64(), std::domain_error);
  // Scaled by 10^4 this is 9223372036854775808, one more than INT64_MAX.
  EXPECT_THROW(d("922337203685477.5808").toScaledInt64(4), std::out_of_range);
  EXPECT_EQ(Decimal::fromScaled(123457, 4), d("12.3457"));
  EXPECT_EQ(Decimal::fromScaled(-5, 4), d("-0.0005"));
}

TEST(Decimal, ExactDivisionKnowsWhetherTheQuotientTerminates) {
  EXPECT_EQ(d("1").dividedExactly(d("8")), d("0.125"));
  EXPECT_EQ(d("-4900").dividedExactly(d("70")), d("-70"));
  EXPECT_EQ(d("0.3").dividedExactly(d("0.06")), d("5"));
  // A quotient has a finite decimal form only if the divisor, once the fraction is reduced, has no
  // prime factors but 2 and 5. So 1/8 ends at 0.125 and 1/3 yields no value; a zero divisor is an
  // error rather than an empty result.
  EXPECT_FALSE(d("1").dividedExactly(d("3")).has_value());
  EXPECT_FALSE(d("10").dividedExactly(d("70.12345678")).has_value());
  EXPECT_THROW(d("1").dividedExactly(d("0")), std::domain_error);
  EXPECT_EQ(d("1").divided(d("3"), 4), d("0.3333"));
  EXPECT_EQ(d("2").divided(d("3"), 4), d("0.6667"));
  EXPECT_EQ(d("-2").divided(d("3"), 0), d("-1"));
  EXPECT_EQ(d("100").divided(d("0.3"), 2), d("333.33"));
}

TEST(Decimal, MinimumPlacesPadButNeverCut) {
  EXPECT_EQ(d("5").toStringMinPlaces(2), "5.00");
  EXPECT_EQ(d("-0.5").toStringMinPlaces(2), "-0.50");
  EXPECT_EQ(d("1.234").toStringMinPlaces(2), "1.234");
  EXPECT_EQ(d("0.0001").toString(), "0.0001");
}

}  // namespace
