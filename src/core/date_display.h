// Display of dates, times and digits. Every date, time and number a screen shows passes through
// these functions, which apply the two display preferences (calendar and Latin digits) and the
// interface language. They make display text only: stored and sent values keep Gregorian dates
// and ASCII digits.
//
// The preferences come in as a plain DisplayOptions value; the widget layer reads them from the
// settings and passes them down.
#pragma once

#include "localization/language.h"

#include <chrono>
#include <string>
#include <string_view>

namespace quenvar {

class Clock;

struct DisplayOptions {
  AppLanguage language = AppLanguage::dari;
  AppCalendar calendar = AppCalendar::shamsi;
  bool latinDigits = false;
};

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits become "0".."9", the Arabic
// decimal separator U+066B becomes "." and the Arabic thousands separator U+066C ","; every other
// character stays.
std::string toLatinDigits(std::string_view text);
// "0".."9" become Persian digits U+06F0..U+06F9; every other character, "." and "," included,
// stays.
std::string toLocalDigits(std::string_view text);
// Latin digits when the user chose them or the language is English; Persian digits otherwise.
std::string displayDigits(const DisplayOptions& options, std::string_view text);
// A percentage as displayDigits shows the number, with the percent sign of those digits: "10%",
// or "۱۰٪" (U+066A) beside Persian digits.
std::string displayPercent(const DisplayOptions& options, std::string_view number);

// The separator between the parts of a line ("date · number"): " · " in English; the Arabic comma
// and a space in Dari and Pashto, where a middle dot beside a digit reads as a Persian zero.
std::string_view partSeparator(AppLanguage language);

// The Afghan name of a solar Hijri month (1 to 12) in the language: Dari, Pashto, or English for
// any other. Empty for a month out of range.
std::string_view shamsiMonthName(int month, AppLanguage language);

// The date in the display calendar and digits: "9 Hamal 1403" (day, month name, year) in the solar
// Hijri calendar, or the language's own Gregorian "year, abbreviated month, day" form.
std::string formatDate(const DisplayOptions& options, std::chrono::year_month_day date);
// The local date of `time` as formatDate gives it, a space, and the local 24-hour "HH:mm", for a
// zone `utcOffset` ahead of UTC.
std::string formatDateTime(const DisplayOptions& options,
                           std::chrono::system_clock::time_point time,
                           std::chrono::seconds utcOffset);
// The same in the clock's local zone at that instant.
std::string formatDateTime(const DisplayOptions& options,
                           std::chrono::system_clock::time_point time, const Clock& clock);

}  // namespace quenvar
