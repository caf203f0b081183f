/*
 * Pins the fixed-point arithmetic behind stored amounts: signed 64-bit counts of ten-thousandths,
 * converted from and to exact decimals, added, and multiplied by a rate. Each test runs a table of
 * decimal texts through one operation, with ties and range limits among the cases. Refusals are
 * compared as text through errorOf, which fixes both the argument's name and the message. The
 * tests share no state, so their order does not matter.
 */
#include "ledger/local/minor.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace quenvar {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

using testing::dec;

// "name: message" of the MinorArgumentError that `action` throws, or "no error".
template <typename Action>
std::string errorOf(Action action) {
  // Only MinorArgumentError is turned into text; another exception type escapes and fails the
  // test.
  try {
    action();
  } catch (const MinorArgumentError& error) {
    return error.name() + ": " + error.message();
  }
  return "no error";
}

TEST(MinorTest, RoundsHalfAwayFromZero) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"2.5", "3"},    {"-2.5", "-3"},
      {"2.4999", "2"}, {"-2.4999", "-2"},
      {"0.5", "1"},    {"-0.5", "-1"},
      {"0.49", "0"},   {"7", "7"},
      {"0", "0"},      {"123456789012345678901234567890.5", "123456789012345678901234567891"},
  };
  for (const auto& c : cases) {
    // Compared as text because the 30-digit case does not fit a 64-bit integer. The tie -2.5 must
    // give -3, where adding a half and flooring would give -2.
    EXPECT_EQ(Minor::roundHalfAwayFromZero(dec(c.value)).get_str(), c.expected) << c.value;
  }
}

TEST(MinorTest, ConvertsAmountsToMinorUnitsAndBack) {
  // Amounts are scaled by 10,000 before rounding: 0.00005 becomes 0.5 and rounds to 1. The pair
  // 12.34565 and 12.34575 (123456.5 and 123457.5) rules out half-to-even, which would give 123456
  // for the first.
  struct Case {
    const char* amount;
    std::int64_t minor;
  } cases[] = {
      {"12.5", 125000},
      {"3", 30000},
      {"0.00005", 1},
      {"0.00004", 0},
      {"-0.00005", -1},
      {"-0.00004", 0},
      {"12.34565", 123457},
      {"12.34575", 123458},
      {"-12.34565", -123457},
      {"0", 0},
      {"100000000000", Minor::maxAmountMinor},
      {"-100000000000", -Minor::maxAmountMinor},
      {"922337203685477.5807", kInt64Max},
      {"-922337203685477.5808", kInt64Min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Minor::fromDecimal(dec(c.amount)), c.minor) << c.amount;
  }
  // The table uses the constant itself, so this literal is what fixes its value.
  EXPECT_EQ(Minor::fromDecimal(Minor::maxAmount()), 1'000'000'000'000'000);

  // Both 64-bit limits must survive the round trip, although they lie beyond maxAmountMinor: the
  // conversion refuses only what 64 bits cannot hold.
  for (std::int64_t minor : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1},
                             std::int64_t{125000}, std::int64_t{123457}, kInt64Max, kInt64Min}) {
    EXPECT_EQ(Minor::fromDecimal(Minor::toDecimal(minor)), minor) << minor;
  }
  EXPECT_EQ(Minor::toDecimal(125000), dec("12.5"));
  EXPECT_EQ(Minor::toDecimal(1), dec("0.0001"));
  EXPECT_EQ(Minor::toDecimal(-123457), dec("-12.3457"));
  EXPECT_EQ(Minor::toDecimal(kInt64Min), dec("-922337203685477.5808"));
  // Amounts ending in zeros, in their canonical text.
  const std::pair<std::int64_t, const char*> canonical[] = {
      {0, "0"},
      {10000, "1"},
      {-2500, "-0.25"},
      {1000000000, "100000"},
      {-10, "-0.001"},
      {120, "0.012"},
      {9223372036854775800, "922337203685477.58"},
      {-9223372036854770000, "-922337203685477"},
  };
  for (const auto& [minor, text] : canonical) {
    EXPECT_EQ(Minor::toDecimal(minor).toString(), text) << minor;
  }
}

TEST(MinorTest, RefusesAmountsBeyondSixtyFourBits) {
  // The range applies to the rounded result: 922337203685477.58075 scales to
  // 9223372036854775807.5, which rounds to one past the maximum.
  for (const char* amount : {"922337203685477.58075", "922337203685477.5808",
                             "-922337203685477.58085", "1000000000000000000000"}) {
    EXPECT_EQ(errorOf([&] { Minor::fromDecimal(dec(amount)); }),
              "amount: is outside the supported range")
        << amount;
  }
  // Sums of amounts refuse the same way.
  EXPECT_EQ(Minor::add(kInt64Max - 1, 1), kInt64Max);
  EXPECT_EQ(Minor::add(kInt64Min, kInt64Max), -1);
  EXPECT_EQ(errorOf([] { Minor::add(kInt64Max, 1); }), "amount: is outside the supported range");
  EXPECT_EQ(errorOf([] { Minor::add(kInt64Min, -1); }), "amount: is outside the supported range");
}

TEST(MinorTest, ConvertsToBaseUnitsAtARate) {
  struct Case {
    std::int64_t minor;
    const char* rate;
    std::int64_t expected;
  } cases[] = {
      {125000, "0.0125", 1563},  // 1562.5 away from zero
      {3, "0.5", 2},
      {-3, "0.5", -2},
      {1, "0.49999999", 0},
      {125000, "1", 125000},
      {30000, "70.125", 2103750},
      {Minor::maxAmountMinor, "1", Minor::maxAmountMinor},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Minor::toBase(c.minor, dec(c.rate)), c.expected) << c.minor << " at " << c.rate;
  }
  EXPECT_EQ(errorOf([] { Minor::toBase(100, dec("0")); }), "rate: must be greater than zero");
  EXPECT_EQ(errorOf([] { Minor::toBase(100, dec("-1.5")); }), "rate: must be greater than zero");
  // Here the rate is valid and the product is too large, so the error names the amount.
  EXPECT_EQ(errorOf([] { Minor::toBase(kInt64Max, dec("2")); }),
            "amount: is outside the supported range");
}

TEST(MinorTest, RoundsRatesToEightPlaces) {
  struct Case {
    const char* rate;
    const char* rounded;
  } cases[] = {
      {"74.123456785", "74.12345679"},
      {"74.123456784999", "74.12345678"},
      {"0.000000004", "0"},
      {"0.000000005", "0.00000001"},
      {"-1.000000005", "-1.00000001"},
      {"70", "70"},
      {"74.50000000", "74.5"},
      {"0.0125", "0.0125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Minor::roundRate(dec(c.rate)), dec(c.rounded)) << c.rate;
    // rateText gets the unrounded rate, so it must round by itself and drop trailing zeros:
    // 74.50000000 gives 74.5.
    EXPECT_EQ(Minor::rateText(dec(c.rate)), c.rounded) << c.rate;
  }
  // A positive rate can round to zero, which toBase refuses.
  EXPECT_TRUE(Minor::roundRate(dec("0.000000004")).isZero());
}

}  // namespace
}  // namespace quenvar
