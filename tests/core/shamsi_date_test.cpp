/*
 * Checks ShamsiDate against the Gregorian calendar from several sides. A table of known pairs
 * fixes where the calendar lies, the leap rule is compared with the length of month 12, and a walk
 * over three centuries shows that days follow one another without a gap or a repeat. The walk
 * alone would not notice a conversion shifted by a constant number of days, so the table is needed
 * beside it. Printing, equality and hashing come last.
 */
#include "core/shamsi_date.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <unordered_set>

namespace quenvar {
namespace {

using namespace std::chrono;

struct KnownDay {
  year_month_day gregorian;
  ShamsiDate shamsi;
};

TEST(ShamsiDateTest, ConvertsKnownDaysBothWays) {
  // The pairs sit on year and month borders. 1403 is a leap year, so 2025-03-20 is still
  // 1403/12/30; 1404 is not, so 2026-03-20 is 1404/12/29 and the next day opens 1405.
  const KnownDay cases[] = {
      {2024y / March / 20, {1403, 1, 1}},     {2025y / March / 20, {1403, 12, 30}},
      {2025y / March / 21, {1404, 1, 1}},     {2021y / March / 21, {1400, 1, 1}},
      {2000y / January / 1, {1378, 10, 11}},  {2024y / March / 28, {1403, 1, 9}},
      {2024y / September / 22, {1403, 7, 1}}, {2024y / September / 21, {1403, 6, 31}},
      {2026y / March / 20, {1404, 12, 29}},   {2026y / March / 21, {1405, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shamsi.toString());
    EXPECT_EQ(ShamsiDate::fromDateTime(c.gregorian), c.shamsi);
    EXPECT_EQ(c.shamsi.toDateTime(), c.gregorian);
  }
}

TEST(ShamsiDateTest, LeapYearsFollowTheThirtyThreeYearCycle) {
  // Modulo 33 these years leave 1, 5, 9, 13, 17, 22, 26 or 30. The step from 17 to 22 is the
  // cycle's one five-year gap: after 1403 the next leap year is 1408, not 1407.
  for (int year : {1399, 1403, 1408, 1375, 1379, 1383, 1387, 1391, 1395}) {
    EXPECT_TRUE(ShamsiDate::isLeapYear(year)) << year;
  }
  for (int year : {1400, 1401, 1402, 1404, 1405, 1406, 1407}) {
    EXPECT_FALSE(ShamsiDate::isLeapYear(year)) << year;
  }
  EXPECT_EQ(ShamsiDate::monthLength(1403, 12), 30);
  EXPECT_EQ(ShamsiDate::monthLength(1404, 12), 29);
  EXPECT_EQ(ShamsiDate::monthLength(1404, 1), 31);
  EXPECT_EQ(ShamsiDate::monthLength(1404, 6), 31);
  EXPECT_EQ(ShamsiDate::monthLength(1404, 7), 30);
  EXPECT_EQ(ShamsiDate::monthLength(1404, 11), 30);

  // The rule agrees with the calendar arithmetic: month 12 is as long as the days between its
  // first day and the first day of the next year.
  std::optional<int> mismatch;
  for (int year = 1000; year <= 2000 && !mismatch; ++year) {
    auto length = sys_days{ShamsiDate(year + 1, 1, 1).toDateTime()} -
                  sys_days{ShamsiDate(year, 12, 1).toDateTime()};
    if ((length.count() == 30) != ShamsiDate::isLeapYear(year)) mismatch = year;
  }
  // The message, and with it *mismatch, is evaluated only when the check fails, which is when the
  // optional holds a year.
  EXPECT_FALSE(mismatch) << "leap rule disagrees with the conversion in year " << *mismatch;
}

TEST(ShamsiDateTest, EveryGregorianDayRoundTripsAndFollowsThePreviousDay) {
  // The first fault ends the loop and is reported once; an expectation per day could print some
  // 110,000 failures.
  std::string failure;
  std::optional<ShamsiDate> previous;
  for (sys_days d = sys_days{1900y / January / 1};
       d <= sys_days{2200y / December / 31} && failure.empty(); d += days{1}) {
    const year_month_day gregorian{d};
    const ShamsiDate shamsi = ShamsiDate::fromDateTime(gregorian);
    std::ostringstream why;
    if (shamsi.toDateTime() != gregorian) {
      why << "round trip of " << toIsoDate(gregorian) << " through " << shamsi.toString()
          << " gave " << toIsoDate(shamsi.toDateTime());
    } else if (shamsi.month() < 1 || shamsi.month() > 12 || shamsi.day() < 1 ||
               shamsi.day() > ShamsiDate::monthLength(shamsi.year(), shamsi.month())) {
      why << toIsoDate(gregorian) << " gave the impossible day " << shamsi.toString();
    } else if (previous) {
      // At a month's end this builds a day past the end, such as 1403/06/32, merely to compare
      // with it, so the constructor must not throw on one.
      const bool nextDay =
          shamsi == ShamsiDate(previous->year(), previous->month(), previous->day() + 1);
      // The month may change only after its full length: 1404/01/01 is accepted after 1403/12/30,
      // but would be refused after 1403/12/29.
      const bool nextMonth =
          shamsi.day() == 1 &&
          previous->day() == ShamsiDate::monthLength(previous->year(), previous->month()) &&
          ((shamsi.month() == previous->month() + 1 && shamsi.year() == previous->year()) ||
           (shamsi.month() == 1 && previous->month() == 12 &&
            shamsi.year() == previous->year() + 1));
      if (!nextDay && !nextMonth) {
        why << toIsoDate(gregorian) << " gave " << shamsi.toString() << " after "
            << previous->toString();
      }
    }
    failure = why.str();
    previous = shamsi;
  }
  EXPECT_EQ(failure, "");
}

TEST(ShamsiDateTest, PrintsPaddedAsciiDigits) {
  EXPECT_EQ(ShamsiDate(1403, 1, 9).toString(), "1403/01/09");
  EXPECT_EQ(ShamsiDate(1403, 12, 30).toString(), "1403/12/30");
}

TEST(ShamsiDateTest, EqualValuesHashAlike) {
  const ShamsiDate made(1403, 1, 1);
  const ShamsiDate converted = ShamsiDate::fromDateTime(2024y / March / 20);
  EXPECT_EQ(made, converted);
  EXPECT_EQ(std::hash<ShamsiDate>{}(made), std::hash<ShamsiDate>{}(converted));
  EXPECT_NE(made, ShamsiDate(1403, 1, 2));
  // Three values go in and two are equal; the set finds the duplicate only if equal dates also
  // hash alike.
  std::unordered_set<ShamsiDate> set{made, converted, ShamsiDate(1403, 1, 2)};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quenvar
