/*
 * Turns instants, counted in microseconds since 1970, into text and back. Writing shifts the count
 * by the offset from UTC, splits it into civil parts and formats them; reading walks the text,
 * builds the wall time as if it were UTC and then subtracts the written offset. A flag in each
 * DateTime chooses UTC or local output. A local one looks its offset up whenever it is written, so
 * the text may show another offset than the one it was read with. The replaceable offset function
 * is shared by the whole process behind a mutex.
 */
#include "platform/date_time.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace quenvar {

using namespace std::chrono;

namespace {

std::mutex& offsetMutex() {
  static std::mutex mutex;
  return mutex;
}

DateTime::LocalOffsetFunction& offsetOverride() {
  static DateTime::LocalOffsetFunction function;
  return function;
}

std::int64_t systemOffsetAt(std::int64_t unixSeconds) {
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::LocalTime).offsetFromUtc();
}

std::int64_t localOffsetAt(std::int64_t unixSeconds) {
  {
    // The lock stays held while the replacement function runs, so it cannot be swapped in the
    // middle of a call. That function must not ask for a local offset or set a new function
    // itself: the mutex is not recursive.
    std::lock_guard lock(offsetMutex());
    if (offsetOverride()) return offsetOverride()(unixSeconds);
  }
  return systemOffsetAt(unixSeconds);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so an inexact quotient with unlike signs is one too high: -1 /
  // 1000 gives 0 and is corrected to -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Parts {
  int year;
  unsigned month, day, hour, minute, second, micro;
};

Parts partsOf(std::int64_t micros) {
  // Rounding down keeps the rest within one day, never negative: -1 microsecond is day -1 and
  // 23:59:59.999999, the end of 1969-12-31.
  std::int64_t days = floorDiv(micros, 86'400'000'000LL);
  std::int64_t inDay = micros - days * 86'400'000'000LL;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  Parts p{};
  p.year = static_cast<int>(ymd.year());
  p.month = static_cast<unsigned>(ymd.month());
  p.day = static_cast<unsigned>(ymd.day());
  p.hour = static_cast<unsigned>(inDay / 3'600'000'000LL);
  p.minute = static_cast<unsigned>(inDay / 60'000'000LL % 60);
  p.second = static_cast<unsigned>(inDay / 1'000'000LL % 60);
  p.micro = static_cast<unsigned>(inDay % 1'000'000LL);
  return p;
}

// "2025-01-02", separator, "03:04:05.678" (".678123" when there are microseconds).
std::string formatParts(const Parts& p, char separator) {
  char buf[64];
  // The digit writer below has no room for a sign or a fifth digit, so these years go through
  // snprintf. Year -1 comes out as "-001", the form readYear takes back when `wide` is set.
  if (p.year < 0 || p.year > 9999) {
    if (p.micro % 1000 == 0) {
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02u:%02u:%02u.%03u", p.year, p.month, p.day,
                    separator, p.hour, p.minute, p.second, p.micro / 1000);
    } else {
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02u:%02u:%02u.%06u", p.year, p.month, p.day,
                    separator, p.hour, p.minute, p.second, p.micro);
    }
    return buf;
  }
  // The years of four digits, written digit by digit: every row a pull writes formats its times,
  // and snprintf took a tenth of the row's upsert.
  char* out = buf;
  // Fills a fixed width from the right, so 7 in two digits becomes "07". Higher digits that do not
  // fit would be lost without notice, hence the limit on the year above.
  const auto put = [&out](unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out += digits;
  };
  put(static_cast<unsigned>(p.year), 4);
  *out++ = '-';
  put(p.month, 2);
  *out++ = '-';
  put(p.day, 2);
  *out++ = separator;
  put(p.hour, 2);
  *out++ = ':';
  put(p.minute, 2);
  *out++ = ':';
  put(p.second, 2);
  *out++ = '.';
  if (p.micro % 1000 == 0) {
    put(p.micro / 1000, 3);
  } else {
    put(p.micro, 6);
  }
  return std::string(buf, out);
}

[[noreturn]] void bad(std::string_view text, const char* why) {
  throw DateTimeFormatError("not a date-time (" + std::string(why) + "): \"" + std::string(text) +
                            "\"");
}

// A cursor over text it does not own. A failed take or digits leaves the position where it was, so
// the caller can try another form.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` digits.
  bool digits(int count, unsigned& out) {
    if (pos_ + static_cast<std::size_t>(count) > text_.size()) return false;
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      char c = text_[pos_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    pos_ += static_cast<std::size_t>(count);
    out = value;
    return true;
  }
  bool isDigit() const { return peek() >= '0' && peek() <= '9'; }
  std::size_t pos() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

DateTime DateTime::fromTimePoint(system_clock::time_point at) {
  // Rounds down to whole microseconds, also before 1970; the result is marked as UTC.
  return DateTime(floor<microseconds>(at).time_since_epoch().count(), true);
}

DateTime DateTime::utcFromParts(int year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second, unsigned microsecond) {
  // std::chrono::year holds -32767 to 32767 and wraps a year past them into that range.
  if (year < static_cast<int>(std::chrono::year::min()) ||
      year > static_cast<int>(std::chrono::year::max())) {
    throw DateTimeFormatError("a year outside -32767 to 32767");
  }
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59 || microsecond > 999'999) {
    throw DateTimeFormatError("impossible date or time");
  }
  // The checks above bound the sum: 32767 years are about 1.03e18 microseconds, well inside 64
  // bits.
  std::int64_t days = sys_days{ymd}.time_since_epoch().count();
  std::int64_t micros = days * 86'400'000'000LL +
                        static_cast<std::int64_t>(hour) * 3'600'000'000LL +
                        static_cast<std::int64_t>(minute) * 60'000'000LL +
                        static_cast<std::int64_t>(second) * 1'000'000LL + microsecond;
  return DateTime(micros, true);
}

std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

system_clock::time_point DateTime::timePoint() const {
  // The system clock may tick finer than a microsecond, and converting a far year would then
  // overflow. With nanosecond ticks its range ends in the year 2262; instants beyond the range are
  // clamped to its ends.
  constexpr std::int64_t limit =
      duration_cast<microseconds>(system_clock::duration::max()).count() - 1;
  if (micros_ >= limit) return system_clock::time_point::max();
  if (micros_ <= -limit) return system_clock::time_point::min();
  return system_clock::time_point{duration_cast<system_clock::duration>(microseconds{micros_})};
}

// Like latest(), stays a day inside the four-digit years, so an offset of less than a day cannot
// push the wall time out of them.
DateTime DateTime::earliest() { return utcFromParts(0, 1, 2); }

DateTime DateTime::latest() { return utcFromParts(9999, 12, 30, 23, 59, 59, 999'999); }

std::int64_t DateTime::utcOffsetSeconds() const {
  return utc_ ? 0 : localOffsetAt(floorDiv(micros_, 1'000'000));
}

std::string DateTime::toSqlText() const {
  if (utc_) return formatParts(partsOf(micros_), 'T') + "Z";
  std::int64_t offset = utcOffsetSeconds();
  // The text holds only hours and minutes of offset. Dropping the odd seconds would make it read
  // back as a different instant, so it throws instead.
  if (offset % 60 != 0) {
    throw DateTimeFormatError("a UTC offset of " + std::to_string(offset) +
                              " seconds is not a whole number of minutes");
  }
  // 10:00 UTC at +04:30 is written as 14:30 followed by " +04:30", and reading subtracts the
  // offset again.
  std::string text = formatParts(partsOf(micros_ + offset * 1'000'000LL), 'T');
  // The sign is printed apart, so the minutes must be positive: -12600 seconds give 210 minutes,
  // written "-03:30".
  std::int64_t minutes = offset < 0 ? -offset / 60 : offset / 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, " %c%02lld:%02lld", offset < 0 ? '-' : '+',
                static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
  return text + buf;
}

std::string DateTime::toString() const {
  if (utc_) return formatParts(partsOf(micros_), ' ') + "Z";
  // The local form carries no offset, so it is for display: read() would take such text as UTC.
  return formatParts(partsOf(micros_ + utcOffsetSeconds() * 1'000'000LL), ' ');
}

namespace {

// The year of stored text: four digits; `wide` also takes the five digits and the years below
// zero ("-001") that earlier builds wrote for times outside the writable range.
bool readYear(Reader& in, bool wide, int& year) {
  unsigned value = 0;
  if (wide && in.take('-')) {
    if (!in.digits(3, value)) return false;
    // A fourth digit would mean a year below -999, which is refused.
    if (in.isDigit()) return false;
    year = -static_cast<int>(value);
    return true;
  }
  if (!in.digits(4, value)) return false;
  // For "12024" the first four digits give 1202, and the fifth makes it 1202 * 10 + 4. A sixth
  // digit fails at the dash that must follow.
  if (wide && in.isDigit()) {
    unsigned fifth = 0;
    in.digits(1, fifth);
    value = value * 10 + fifth;
  }
  year = static_cast<int>(value);
  return true;
}

}  // namespace

DateTime DateTime::fromSqlText(std::string_view text) { return read(text, true); }

DateTime DateTime::parseIso(std::string_view text) {
  const DateTime at = read(text, false);
  // Tested on the finished instant, after the written offset has been applied.
  if (!at.isWritable()) bad(text, "outside the years 0000 to 9999 in some time zone");
  return at;
}

DateTime DateTime::read(std::string_view text, bool wideYears) {
  Reader in(text);
  int year = 0;
  unsigned month = 0, day = 0;
  if (!readYear(in, wideYears, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') ||
      !in.digits(2, day)) {
    bad(text, "expected YYYY-MM-DD");
  }
  // These stay zero when the text ends after the date, which therefore means midnight UTC.
  unsigned hour = 0, minute = 0, second = 0, micro = 0;
  if (!in.atEnd()) {
    if (!in.take('T') && !in.take(' ') && !in.take('t')) bad(text, "expected a time");
    if (!in.digits(2, hour) || !in.take(':') || !in.digits(2, minute)) bad(text, "expected HH:MM");
    if (in.take(':')) {
      if (!in.digits(2, second)) bad(text, "expected seconds");
      if (in.take('.') || in.take(',')) {
        if (!in.isDigit()) bad(text, "expected a fraction");
        // The first digit counts 100,000 microseconds and each next one a tenth of that: ".678"
        // adds 600,000 + 70,000 + 8,000.
        unsigned scale = 100'000;
        while (in.isDigit()) {
          unsigned digit = 0;
          in.digits(1, digit);
          micro += digit * scale;  // digits beyond the sixth add 0 and are dropped
          scale /= 10;
        }
      }
    }
  }
  std::int64_t offsetSeconds = 0;
  // Text without a zone counts as UTC.
  bool utc = true;
  if (!in.atEnd()) {
    if (in.take('Z') || in.take('z')) {
      // UTC
    } else {
      // toSqlText puts a space before the offset; text without it is taken too.
      in.take(' ');
      char sign = in.peek();
      if (sign != '+' && sign != '-') bad(text, "unexpected text after the time");
      in.take(sign);
      unsigned offHours = 0, offMinutes = 0;
      if (!in.digits(2, offHours)) bad(text, "expected offset hours");
      // Minutes and their colon are optional: "+04", "+0430" and "+04:30" are all accepted.
      if (!in.atEnd()) {
        in.take(':');
        if (!in.digits(2, offMinutes)) bad(text, "expected offset minutes");
      }
      if (offHours > 23 || offMinutes > 59) bad(text, "offset out of range");
      offsetSeconds =
          (static_cast<std::int64_t>(offHours) * 3600 + offMinutes * 60) * (sign == '-' ? -1 : 1);
      // Even "+00:00" makes the value local. The offset only fixes the instant and is not kept.
      utc = false;
    }
  }
  if (!in.atEnd()) bad(text, "unexpected trailing text");
  DateTime wall;
  // Caught and thrown again so that the message quotes the text.
  try {
    wall = utcFromParts(year, month, day, hour, minute, second, micro);
  } catch (const DateTimeFormatError&) {
    bad(text, "impossible date or time");
  }
  // 14:30 at +04:30 less 16,200 seconds gives 10:00 UTC.
  return DateTime(wall.micros_ - offsetSeconds * 1'000'000LL, utc);
}

void DateTime::setLocalOffsetFunction(LocalOffsetFunction function) {
  std::lock_guard lock(offsetMutex());
  // An empty function brings back the system's time zone, since localOffsetAt tests for one before
  // calling it.
  offsetOverride() = std::move(function);
}

}  // namespace quenvar
