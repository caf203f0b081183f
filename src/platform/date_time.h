// DateTime: an instant with microsecond precision that also remembers whether it is meant as UTC
// or as the device's local time, and its text codec for the database.
//
// Stored text (toSqlText / fromSqlText):
// - a UTC value is written as ISO-8601 with milliseconds (microseconds when it has any) and "Z":
//   "2025-01-02T03:04:05.678Z";
// - a local value is written as its local wall time without zone, a blank, and the UTC offset as
//   sign, two-digit hours, ":" and two-digit minutes: "2025-01-02T08:34:05.678 +04:30"; an offset
//   that is not a whole number of minutes is refused;
// - reading: text that ends in a UTC offset (optional blank, sign, two digits of hours, optionally
//   two digits of minutes with or without ":") is parsed with that offset and comes back as local
//   time; any other text is taken as UTC ("Z" is optional).
//
// The writable range. The stored form has a year of four digits, and a local value is written in
// the device's zone, whatever zone that is when it is written. So every time the program takes
// in from outside (a server's answer, a file, a form) must lie a day inside the years 0000 to
// 9999 at both ends (earliest() to latest()): then it is written with four digits and read back
// under any UTC offset of less than a day. parseIso() is the reader for such input and refuses
// the rest; fromSqlText() reads what is stored and also takes the years of five digits and below
// zero that builds before this rule wrote ("10000-01-01T00:59:59.000Z",
// "-001-12-31T23:00:00.000Z"), so a book that holds one stays readable.
//
// Display text (toString): "2025-01-02 03:04:05.678Z" (six decimals when the instant has
// microseconds, no "Z" for a local value, which shows its local wall time).
//
// Two values are equal when they denote the same instant and are both UTC or both local.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvar {

class DateTimeFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class DateTime {
 public:
  using Micros = std::chrono::sys_time<std::chrono::microseconds>;

  DateTime() = default;  // 1970-01-01T00:00:00Z
  static DateTime utc(Micros at) { return DateTime(at.time_since_epoch().count(), true); }
  static DateTime local(Micros at) { return DateTime(at.time_since_epoch().count(), false); }
  static DateTime fromTimePoint(std::chrono::system_clock::time_point at);  // UTC
  static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = true) {
    return DateTime(micros, isUtc);
  }
  static DateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = true) {
    return DateTime(millis * 1000, isUtc);
  }
  // A UTC value from its parts; throws DateTimeFormatError for an impossible date or time.
  static DateTime utcFromParts(int year, unsigned month, unsigned day, unsigned hour = 0,
                               unsigned minute = 0, unsigned second = 0, unsigned microsecond = 0);

  std::int64_t microsecondsSinceEpoch() const { return micros_; }
  // Rounded down, also before 1970.
  std::int64_t millisecondsSinceEpoch() const;
  // The system clock's range is narrower (about 1677 to 2262 with nanoseconds): a time beyond it
  // gives the clock's first or last point.
  std::chrono::system_clock::time_point timePoint() const;
  bool isUtc() const { return utc_; }
  DateTime toUtc() const { return DateTime(micros_, true); }
  DateTime toLocal() const { return DateTime(micros_, false); }
  // The device's UTC offset at this instant, in seconds (0 for a UTC value).
  std::int64_t utcOffsetSeconds() const;

  std::string toSqlText() const;
  // Throws DateTimeFormatError for text that is not a date-time.
  static DateTime fromSqlText(std::string_view text);
  // A date-time from outside: the stored form with a four-digit year, and an instant from
  // earliest() to latest(); throws DateTimeFormatError otherwise.
  static DateTime parseIso(std::string_view text);
  // 0000-01-02T00:00:00Z and 9999-12-30T23:59:59.999999Z, as UTC values.
  static DateTime earliest();
  static DateTime latest();
  bool isWritable() const { return micros_ >= earliest().micros_ && micros_ <= latest().micros_; }
  std::string toString() const;

  bool operator==(const DateTime& other) const = default;
  bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
  std::size_t hash() const {
    return std::hash<std::int64_t>()(micros_) * 31u + static_cast<std::size_t>(utc_);
  }

  // The device's offset from UTC at a Unix time, in seconds. Tests may replace it.
  using LocalOffsetFunction = std::function<std::int64_t(std::int64_t unixSeconds)>;
  static void setLocalOffsetFunction(LocalOffsetFunction function);  // empty restores the system's

 private:
  DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}
  static DateTime read(std::string_view text, bool wideYears);
  std::int64_t micros_ = 0;
  bool utc_ = true;
};

}  // namespace quenvar
