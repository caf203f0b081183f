/*
 * Converts between Gregorian and solar Hijri dates through a running day count, which each
 * direction splits into whole cycles, then years, then month and day. The two directions count
 * from different origins, so their intermediate day numbers can't be exchanged. Month lengths and
 * leap years follow the same 33-year cycle.
 */
#include "core/shamsi_date.h"

#include <array>
#include <cstdio>

namespace quenvar {
namespace {

// Floor division and a remainder that is never negative. For every date from Gregorian year 622
// on all values below are positive and these equal plain integer division; flooring keeps the
// arithmetic consistent for earlier dates too.
constexpr long long floorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
constexpr long long floorMod(long long a, long long b) { return a - floorDiv(a, b) * b; }

// Days before each month in a common Gregorian year.
constexpr std::array<int, 12> kMonthOffsets{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isGregorianLeap(long long year) {
  return (floorMod(year, 4) == 0 && floorMod(year, 100) != 0) || floorMod(year, 400) == 0;
}

}  // namespace

ShamsiDate ShamsiDate::fromDateTime(std::chrono::year_month_day date) {
  const long long gy = static_cast<int>(date.year());
  const int gm = static_cast<int>(static_cast<unsigned>(date.month()));
  const int gd = static_cast<int>(static_cast<unsigned>(date.day()));

  // January and February come before the leap day, so only from March on is the current year
  // counted among the leap years passed.
  const long long gy2 = gm >= 3 ? gy + 1 : gy;
  // 2024-03-28 gives 1095005: 90 cycles of 12053 days leave 10235, seven blocks of 1461 leave 8,
  // and the year is -1595 + 2970 + 28 = 1403, so the day is 1403/01/09.
  long long days = 355666 + 365 * gy + floorDiv(gy2 + 3, 4) - floorDiv(gy2 + 99, 100) +
                   floorDiv(gy2 + 399, 400) + gd + kMonthOffsets[static_cast<std::size_t>(gm - 1)];
  long long jy = -1595 + 33 * floorDiv(days, 12053);
  days = floorMod(days, 12053);
  jy += 4 * floorDiv(days, 1461);
  days = floorMod(days, 1461);
  // The first year of a four-year block is the one with 366 days, so remainder 365 is still in it
  // and 366 opens the next year.
  if (days >= 366) {
    jy += floorDiv(days - 1, 365);
    days = floorMod(days - 1, 365);
  }
  long long month = 0;
  long long day = 0;
  if (days < 186) {
    month = 1 + days / 31;
    day = 1 + days % 31;
  } else {
    month = 7 + (days - 186) / 30;
    day = 1 + (days - 186) % 30;
  }
  return ShamsiDate(static_cast<int>(jy), static_cast<int>(month), static_cast<int>(day));
}

std::chrono::year_month_day ShamsiDate::toDateTime() const {
  const long long y = static_cast<long long>(year_) + 1595;
  const long long jm = month_;
  long long days = -355668 + 365 * y + 8 * floorDiv(y, 33) + floorDiv(floorMod(y, 33) + 3, 4) +
                   day_ + (jm <= 6 ? 31 * jm - 31 : 30 * jm - 24);
  long long gy = 400 * floorDiv(days, 146097);
  days = floorMod(days, 146097);
  if (days > 36524) {
    gy += 100 * floorDiv(days - 1, 36524);
    days = floorMod(days - 1, 36524);
    // Centuries after the first in a 400-year cycle open with a common year; skipping its missing
    // leap day lets the 1461-day blocks below apply. Day 365 becomes 366, the next 1 January.
    if (days >= 365) ++days;
  }
  gy += 4 * floorDiv(days, 1461);
  days = floorMod(days, 1461);
  if (days >= 366) {
    gy += floorDiv(days - 1, 365);
    days = floorMod(days - 1, 365);
  }
  long long gd = days + 1;
  const std::array<int, 12> lengths{
      31, isGregorianLeap(gy) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned gm = 1;
  while (gm < 12 && lengths[gm - 1] < gd) {
    gd -= lengths[gm - 1];
    ++gm;
  }
  return std::chrono::year_month_day{std::chrono::year{static_cast<int>(gy)},
                                     std::chrono::month{gm},
                                     std::chrono::day{static_cast<unsigned>(gd)}};
}

int ShamsiDate::monthLength(int year, int month) {
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return isLeapYear(year) ? 30 : 29;
}

bool ShamsiDate::isLeapYear(int year) {
  // Leap years are four apart except from 17 to 22; floorMod keeps negative years in 0 to 32. 1403
  // leaves 17, so it is leap.
  switch (floorMod(year, 33)) {
    case 1:
    case 5:
    case 9:
    case 13:
    case 17:
    case 22:
    case 26:
    case 30:
      return true;
    default:
      return false;
  }
}

std::string ShamsiDate::toString() const {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d", year_, month_, day_);
  return buffer;
}

}  // namespace quenvar

std::size_t std::hash<quenvar::ShamsiDate>::operator()(
    const quenvar::ShamsiDate& date) const noexcept {
  std::size_t h = std::hash<int>{}(date.year());
  h = h * 31 + std::hash<int>{}(date.month());
  h = h * 31 + std::hash<int>{}(date.day());
  return h;
}
