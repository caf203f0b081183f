// ShamsiDate: a day of the solar Hijri calendar, in which dates are shown and picked unless the
// user chose the Gregorian calendar. Stored dates stay Gregorian; this type only converts a
// Gregorian civil date to a solar Hijri day and back, gives month lengths and leap years, and
// prints a fixed numeric form.
//
// The conversion is integer arithmetic on the 33-year cycle (leap years are those whose number
// mod 33 is 1, 5, 9, 13, 17, 22, 26 or 30). It works on civil dates, so no time zone is involved:
// callers that hold an instant take its local date first.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace quenvar {

class ShamsiDate {
 public:
  // Takes the three numbers as they are; no check.
  constexpr ShamsiDate(int year, int month, int day) : year_(year), month_(month), day_(day) {}

  // The solar Hijri day of a Gregorian civil date.
  static ShamsiDate fromDateTime(std::chrono::year_month_day date);
  // The Gregorian civil date of this day.
  std::chrono::year_month_day toDateTime() const;

  // 31 for months 1 to 6, 30 for months 7 to 11; month 12 has 30 days in a leap year, else 29.
  static int monthLength(int year, int month);
  // True when month 12 of `year` has 30 days.
  static bool isLeapYear(int year);

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }

  // "1403/01/09": the year, then month and day padded to two digits, always ASCII digits.
  std::string toString() const;

  friend bool operator==(const ShamsiDate&, const ShamsiDate&) = default;

 private:
  int year_;
  int month_;
  int day_;
};

}  // namespace quenvar

template <>
struct std::hash<quenvar::ShamsiDate> {
  std::size_t operator()(const quenvar::ShamsiDate& date) const noexcept;
};
