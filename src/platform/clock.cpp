/*
 * Supplies the current instant and the local civil date, and turns dates and instants into ISO
 * text. Both clocks find today in the same way: they shift the instant by its offset from UTC and
 * cut it to whole days. The text functions apply no offset of their own.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <optional>

namespace quenvar {

using namespace std::chrono;

system_clock::time_point SystemClock::now() const { return system_clock::now(); }

year_month_day SystemClock::today() const {
  auto at = now();
  // At an offset of +04:30, 20:00 UTC becomes 00:30, so the date is already the next one.
  return year_month_day{floor<days>(at + utcOffsetAt(at))};
}

seconds SystemClock::utcOffsetAt(system_clock::time_point at) const {
  auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
  // Looked up for the given instant, not for now, because daylight saving changes the offset over
  // the year.
  QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
  return seconds{dt.offsetFromUtc()};
}

const SystemClock& SystemClock::instance() {
  static const SystemClock clock;
  return clock;
}

year_month_day FakeClock::today() const { return year_month_day{floor<days>(now_ + offset_)}; }

std::string toIsoDate(year_month_day date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

bool parseIsoDate(const std::string& text, year_month_day& out) {
  // The length is tested first, which keeps every index used below inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // The digits of text[from, to), each checked; a statement's thousands of dates are read here.
  const auto number = [&](std::size_t from, std::size_t to) -> std::optional<unsigned> {
    unsigned value = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
  };
  const std::optional<unsigned> y = number(0, 4);
  const std::optional<unsigned> m = number(5, 7);
  const std::optional<unsigned> d = number(8, 10);
  if (!y || !m || !d) return false;
  year_month_day ymd{year{static_cast<int>(*y)}, month{*m}, day{*d}};
  // Refuses dates such as 2023-02-29; `out` is written only after this, so a failure leaves it
  // untouched.
  if (!ymd.ok()) return false;
  out = ymd;
  return true;
}

std::string toIsoUtc(system_clock::time_point at) {
  // Flooring keeps the time of day from going negative before 1970: one millisecond before it
  // gives 1969-12-31T23:59:59.999Z.
  auto ms = floor<milliseconds>(at);
  auto dp = floor<days>(ms);
  year_month_day ymd{dp};
  hh_mm_ss hms{ms - dp};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()),
                static_cast<int>(hms.subseconds().count()));
  return buf;
}

}  // namespace quenvar
