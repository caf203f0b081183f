#include "core/date_display.h"

#include "localization/app_localizations.h"
#include "localization/texts/calendar_texts.h"

#include "core/shamsi_date.h"
#include "platform/clock.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cstdio>
#include <memory>

namespace quenvar {
namespace {

using namespace std::chrono;

// The UTF-8 forms of the characters the digit conversions touch, all two bytes long:
// U+0660..U+0669 are D9 A0..D9 A9, U+066B is D9 AB, U+066C is D9 AC, U+06F0..U+06F9 are
// DB B0..DB B9. A lead byte never occurs inside another character's encoding, so matching the
// pair on bytes is exact.
constexpr unsigned char kArabicLead = 0xD9;
constexpr unsigned char kPersianLead = 0xDB;
constexpr unsigned char kDigitZeroTrail = 0xA0;  // after kArabicLead
constexpr unsigned char kPersianZeroTrail = 0xB0;
constexpr unsigned char kArabicDecimalTrail = 0xAB;
constexpr unsigned char kArabicGroupTrail = 0xAC;

// The ICU formatter of the skeleton "yMMMd" for a language, always in the Gregorian calendar (ICU
// would pick the Persian calendar for "fa") and in UTC, so that a civil date passed as its UTC
// midnight prints as that date. Dari takes Afghanistan's month names (جنوری, not the Iranian
// ژانویه), which the Afghan locale gives in full only ("yMMMMd"; its short forms are cut words).
// Formatters are not thread-safe, so each thread keeps its own.
icu::SimpleDateFormat* gregorianFormatter(AppLanguage language) {
  thread_local std::array<std::unique_ptr<icu::SimpleDateFormat>, 3> cache;
  auto& slot = cache[static_cast<std::size_t>(language)];
  if (slot) return slot.get();

  UErrorCode status = U_ZERO_ERROR;
  const bool dari = language == AppLanguage::dari;
  std::string name(dari ? std::string_view("fa_AF") : languageCode(language));
  name += "@calendar=gregorian";
  const icu::Locale locale(name.c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return nullptr;
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString(dari ? u"yMMMMd" : u"yMMMd"), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/UTC")));
  slot = std::move(format);
  return slot.get();
}

std::string formatGregorian(AppLanguage language, year_month_day date) {
  icu::SimpleDateFormat* format = gregorianFormatter(language);
  if (format == nullptr) return toIsoDate(date);
  const auto millis = duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count();
  icu::UnicodeString text;
  format->format(static_cast<UDate>(millis), text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace

std::string_view partSeparator(AppLanguage language) {
  return isRightToLeft(language) ? std::string_view("\u060C ") : std::string_view(" \u00B7 ");
}

std::string toLatinDigits(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (lead == kPersianLead && trail >= kPersianZeroTrail && trail <= kPersianZeroTrail + 9) {
        result.push_back(static_cast<char>('0' + (trail - kPersianZeroTrail)));
        ++i;
        continue;
      }
      if (lead == kArabicLead) {
        if (trail >= kDigitZeroTrail && trail <= kDigitZeroTrail + 9) {
          result.push_back(static_cast<char>('0' + (trail - kDigitZeroTrail)));
          ++i;
          continue;
        }
        if (trail == kArabicDecimalTrail || trail == kArabicGroupTrail) {
          result.push_back(trail == kArabicDecimalTrail ? '.' : ',');
          ++i;
          continue;
        }
      }
    }
    result.push_back(text[i]);
  }
  return result;
}

std::string toLocalDigits(std::string_view text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      result.push_back(static_cast<char>(kPersianLead));
      result.push_back(static_cast<char>(kPersianZeroTrail + (c - '0')));
    } else {
      result.push_back(c);
    }
  }
  return result;
}

std::string displayDigits(const DisplayOptions& options, std::string_view text) {
  if (options.latinDigits || options.language == AppLanguage::english) return toLatinDigits(text);
  return toLocalDigits(text);
}

std::string displayPercent(const DisplayOptions& options, std::string_view number) {
  const bool latin = options.latinDigits || options.language == AppLanguage::english;
  return displayDigits(options, number) + (latin ? "%" : "\u066A");
}

std::string_view shamsiMonthName(int month, AppLanguage language) {
  if (month < 1 || month > 12) return {};
  return lookupAppLocalizations(language).text(
      *texts::calendar::kShamsiMonths[static_cast<std::size_t>(month - 1)]);
}

std::string formatDate(const DisplayOptions& options, year_month_day date) {
  if (options.calendar == AppCalendar::gregorian) {
    return displayDigits(options, formatGregorian(options.language, date));
  }
  const ShamsiDate shamsi = ShamsiDate::fromDateTime(date);
  std::string text = std::to_string(shamsi.day());
  text += ' ';
  text += shamsiMonthName(shamsi.month(), options.language);
  text += ' ';
  text += std::to_string(shamsi.year());
  return displayDigits(options, text);
}

std::string formatDateTime(const DisplayOptions& options, system_clock::time_point time,
                           seconds utcOffset) {
  const auto local = floor<minutes>(time + utcOffset);
  const auto day = floor<days>(local);
  const hh_mm_ss<minutes> clock{local - day};
  char hourMinute[16];
  std::snprintf(hourMinute, sizeof hourMinute, "%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()));
  return formatDate(options, year_month_day{day}) + " " + displayDigits(options, hourMinute);
}

std::string formatDateTime(const DisplayOptions& options, system_clock::time_point time,
                           const Clock& clock) {
  return formatDateTime(options, time, clock.utcOffsetAt(time));
}

}  // namespace quenvar
