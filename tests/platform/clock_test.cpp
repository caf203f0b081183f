/*
 * Checks a settable clock whose calendar day comes from its instant plus its UTC offset, and an
 * ISO date reader that takes only real days written as four, two and two digits.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace quenvar;
using namespace std::chrono;

namespace {

TEST(Clock, FakeClockTodayFollowsItsLocalOffset) {
  // 2024-03-19 22:30 UTC is already 2024-03-20 in Kabul (+04:30).
  sys_days day = sys_days{year{2024} / 3 / 19};
  FakeClock clock(day + hours{22} + minutes{30}, hours{4} + minutes{30});
  EXPECT_EQ(toIsoDate(clock.today()), "2024-03-20");
  clock.setUtcOffset(seconds{0});
  EXPECT_EQ(toIsoDate(clock.today()), "2024-03-19");
  // 22:30 plus two hours is 00:30 of the next day, so with a zero offset the date now changes
  // through the instant alone.
  clock.advance(hours{2});
  EXPECT_EQ(toIsoDate(clock.today()), "2024-03-20");
  EXPECT_EQ(toIsoUtc(clock.now()), "2024-03-20T00:30:00.000Z");
}

TEST(Clock, IsoDatesParseStrictly) {
  year_month_day out;
  EXPECT_TRUE(parseIsoDate("2024-02-29", out));
  EXPECT_EQ(out, year{2024} / 2 / 29);
  EXPECT_TRUE(parseIsoDate("1999-12-31", out));
  EXPECT_EQ(out, year{1999} / 12 / 31);
  for (const char* bad :
       {"2023-02-29", "2024-13-01", "2024-00-10", "2024-01-00", "2024-04-31", "2024-1-01",
        "20240101", "2024-01-01T00", "", "+024-01-01", "2024-0a-01", "2024-01- 1", "2024/01/01"}) {
    EXPECT_FALSE(parseIsoDate(bad, out)) << bad;
  }
}

}  // namespace
