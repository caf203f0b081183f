/*
 * Checks how digits, percentages, dates, times and separators become display text in English, Dari
 * and Pashto. Most tests walk a table whose rows pair the options with the exact expected text, so
 * a new case is usually one more row. toLatinDigits is tested directly first, and later tests and
 * the helper hasNonAsciiDigit use it to judge formatted dates; when it breaks, failures further
 * down may be mere echoes. Dates go in as calendar dates without a zone, and only the date and
 * time test applies an offset from UTC.
 */
#include "core/date_display.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <array>

namespace quenvar {
namespace {

using namespace std::chrono;

// A search by bytes is enough: in UTF-8 the bytes of ASCII digits do not occur inside longer
// characters.
bool hasAsciiDigit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}
// Text that the conversion changes held something it converts. That includes the Arabic decimal
// and thousands separators, so a text with such a separator and no digit also gives true.
bool hasNonAsciiDigit(const std::string& text) { return toLatinDigits(text) != text; }

TEST(DigitsTest, ConvertsBetweenLatinAndLocalDigits) {
  // Persian digits (U+06F0 block) and the Arabic decimal separator U+066B, which becomes a full
  // stop. The next line does the same for the Arabic-Indic block (U+0660) and the thousands
  // separator U+066C, which becomes a comma.
  EXPECT_EQ(toLatinDigits("\u06F1\u06F2\u066B\u06F5"), "12.5");
  EXPECT_EQ(toLatinDigits("\u0661\u066C\u0660\u0660\u0660"), "1,000");
  // Both blocks are run from 0 to 9 in full, so a gap or a shift by one in either mapping shows.
  EXPECT_EQ(toLatinDigits("\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9"),
            "0123456789");
  EXPECT_EQ(toLatinDigits("\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"),
            "0123456789");
  // Letters of the same blocks and other text stay as they are.
  EXPECT_EQ(toLatinDigits("حمل \u06F1\u06F4\u06F0\u06F3 ok"), "حمل 1403 ok");
  EXPECT_EQ(toLatinDigits(""), "");

  // The way back is not symmetrical: digits turn Persian, while the full stop and comma stay
  // ASCII. ASCII text therefore survives a round trip, but local text holding U+066B would come
  // back with a full stop.
  EXPECT_EQ(toLocalDigits("12.50"), "\u06F1\u06F2.\u06F5\u06F0");
  EXPECT_EQ(toLocalDigits("1,000 AFN"), "\u06F1,\u06F0\u06F0\u06F0 AFN");
  EXPECT_EQ(toLatinDigits(toLocalDigits("0123456789")), "0123456789");
}

TEST(DigitsTest, DisplayDigitsFollowLanguageAndChoice) {
  // English ignores latinDigits, so both of its rows expect ASCII. The expected number is also the
  // stem of the expected percentage below.
  struct Case {
    AppLanguage language;
    bool latinDigits;
    std::string expected;
  } cases[] = {
      {AppLanguage::english, false, "12.5"},
      {AppLanguage::english, true, "12.5"},
      {AppLanguage::dari, false, "\u06F1\u06F2.\u06F5"},
      {AppLanguage::pashto, false, "\u06F1\u06F2.\u06F5"},
      {AppLanguage::dari, true, "12.5"},
      {AppLanguage::pashto, true, "12.5"},
  };
  for (const auto& c : cases) {
    const DisplayOptions options{c.language, AppCalendar::shamsi, c.latinDigits};
    EXPECT_EQ(displayDigits(options, "12.5"), c.expected) << languageTag(c.language);
    // A percentage takes the percent sign of its digits.
    EXPECT_EQ(displayPercent(options, "12.5"),
              c.expected + (c.latinDigits || c.language == AppLanguage::english ? "%" : "\u066A"))
        << languageTag(c.language);
    // Local digits leave the text's own separators alone; Latin digits convert them too.
    EXPECT_EQ(
        displayDigits(options, "\u06F1\u06F2\u066B\u06F5"),
        c.latinDigits || c.language == AppLanguage::english ? "12.5" : "\u06F1\u06F2\u066B\u06F5")
        << languageTag(c.language);
  }
}

TEST(FormatDateTest, ShamsiDatesUseAfghanMonthNames) {
  // 1 Hamal 1403 is 20 March 2024, so 28 March is 9 Hamal. 20 March 2025 falls on 30 Hut because
  // 1403 is a leap year, whose last month has 30 days instead of 29. 1 January 2000 tests a date
  // whose Shamsi year began in the Gregorian year before.
  struct Case {
    AppLanguage language;
    bool latinDigits;
    year_month_day date;
    std::string expected;
  } cases[] = {
      {AppLanguage::english, false, 2024y / March / 28, "9 Hamal 1403"},
      {AppLanguage::dari, false, 2024y / March / 28, "\u06F9 حمل \u06F1\u06F4\u06F0\u06F3"},
      {AppLanguage::pashto, false, 2024y / March / 28, "\u06F9 وری \u06F1\u06F4\u06F0\u06F3"},
      {AppLanguage::dari, true, 2024y / March / 28, "9 حمل 1403"},
      {AppLanguage::english, false, 2025y / March / 20, "30 Hut 1403"},
      {AppLanguage::pashto, true, 2025y / March / 20, "30 کب 1403"},
      {AppLanguage::english, false, 2000y / January / 1, "11 Jadi 1378"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDate({c.language, AppCalendar::shamsi, c.latinDigits}, c.date), c.expected);
  }
}

TEST(FormatDateTest, GregorianDatesUseTheLanguagesOwnFormat) {
  const auto date = 2024y / March / 20;
  EXPECT_EQ(formatDate({AppLanguage::english, AppCalendar::gregorian, false}, date),
            "Mar 20, 2024");
  EXPECT_EQ(formatDate({AppLanguage::english, AppCalendar::gregorian, true}, date), "Mar 20, 2024");

  // Dari: Afghanistan's month names, in the Gregorian calendar (not the Persian one ICU would
  // choose for "fa"), every digit Persian; with Latin digits every digit ASCII.
  const std::string dari = formatDate({AppLanguage::dari, AppCalendar::gregorian, false}, date);
  // The Dari text is searched for its parts instead of compared whole, so the order and
  // punctuation around them stay open.
  EXPECT_NE(dari.find("مارچ"), std::string::npos) << dari;
  EXPECT_NE(dari.find("\u06F2\u06F0\u06F2\u06F4"), std::string::npos) << dari;
  EXPECT_NE(dari.find("\u06F2\u06F0"), std::string::npos) << dari;
  EXPECT_FALSE(hasAsciiDigit(dari)) << dari;

  const std::string dariLatin = formatDate({AppLanguage::dari, AppCalendar::gregorian, true}, date);
  // The digit option may change digits alone: the Latin form has to equal the converted local
  // form, with the same words in the same order.
  EXPECT_EQ(dariLatin, toLatinDigits(dari));
  EXPECT_NE(dariLatin.find("2024"), std::string::npos) << dariLatin;
  EXPECT_FALSE(hasNonAsciiDigit(dariLatin)) << dariLatin;

  const std::string pashto = formatDate({AppLanguage::pashto, AppCalendar::gregorian, false}, date);
  EXPECT_NE(pashto.find("\u06F2\u06F0\u06F2\u06F4"), std::string::npos) << pashto;
  EXPECT_FALSE(hasAsciiDigit(pashto)) << pashto;

  // A civil date prints as that date whatever the machine's zone: the last and first days of a
  // year are where an offset would show.
  EXPECT_EQ(
      formatDate({AppLanguage::english, AppCalendar::gregorian, false}, 2023y / December / 31),
      "Dec 31, 2023");
  EXPECT_EQ(formatDate({AppLanguage::english, AppCalendar::gregorian, false}, 2024y / January / 1),
            "Jan 1, 2024");
}

TEST(FormatDateTest, DariGregorianMonthsHaveTheirAfghanNames) {
  // January is at index 0, hence m - 1 below. A name left out would leave an empty view at the
  // end, which find locates in any text, so the list must stay at twelve.
  constexpr std::array<std::string_view, 12> kAfghan = {"جنوری",  "فبروری", "مارچ",  "اپریل",
                                                        "می",     "جون",    "جولای", "اگست",
                                                        "سپتمبر", "اکتوبر", "نومبر", "دسمبر"};
  for (unsigned m = 1; m <= 12; ++m) {
    // The 15th exists in every month and lies far from both ends, so a shift of one day could not
    // change the month under test.
    const auto day = 2024y / month{m} / 15;
    const std::string dari = formatDate({AppLanguage::dari, AppCalendar::gregorian, false}, day);
    EXPECT_NE(dari.find(kAfghan[m - 1]), std::string::npos) << m << ": " << dari;
    // The letter appears in Iranian forms such as ژانویه (January) and ژوئن (June). For months
    // without it, the name check above decides.
    EXPECT_EQ(dari.find("ژ"), std::string::npos) << m << ": " << dari;  // Iranian names
  }
}

TEST(PartSeparatorTest, RightToLeftLanguagesUseASeparatorThatIsNoDigit) {
  EXPECT_EQ(partSeparator(AppLanguage::english), " · ");
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto}) {
    const std::string separator(partSeparator(language));
    // Neither the middle dot nor anything that reads as a Persian zero or a digit.
    EXPECT_EQ(separator.find("·"), std::string::npos);
    EXPECT_EQ(separator.find("۰"), std::string::npos);
    // Unchanged by the conversion means that the separator holds none of the digits or number
    // separators it knows. The Arabic comma U+060C is a different character from the thousands
    // separator U+066C.
    EXPECT_EQ(toLatinDigits(separator), separator);
    EXPECT_EQ(separator, "، ");
  }
}

TEST(FormatDateTimeTest, ShowsTheLocalDateAndTimeOfTheZone) {
  // sys_days is midnight UTC, so hour and minute are UTC times, not local ones.
  const auto at = [](year_month_day date, int hour, int minute) {
    return sys_days{date} + hours{hour} + minutes{minute};
  };
  const seconds kabul = hours{4} + minutes{30};
  const DisplayOptions english{AppLanguage::english, AppCalendar::shamsi, false};
  const DisplayOptions dari{AppLanguage::dari, AppCalendar::shamsi, false};

  // The offset has to be added before the time is split into date and clock: 19 March 21:00 plus
  // 4:30 is 01:30 on 20 March, which also moves the year from 1402 to 1403. Seconds are cut, not
  // rounded, so 09:05:59 still gives 13:35. Hours run to 24 and keep a leading zero.
  struct Case {
    DisplayOptions options;
    system_clock::time_point time;
    seconds offset;
    std::string expected;
  } cases[] = {
      {english, at(2024y / March / 20, 9, 5), kabul, "1 Hamal 1403 13:35"},
      {english, at(2024y / March / 20, 9, 5) + seconds{59}, kabul, "1 Hamal 1403 13:35"},
      // Late evening in UTC is already the next day in Kabul.
      {english, at(2024y / March / 19, 21, 0), kabul, "1 Hamal 1403 01:30"},
      {english, at(2024y / March / 19, 21, 0), seconds{0}, "29 Hut 1402 21:00"},
      // Early morning in UTC is still the previous day five hours behind.
      {english, at(2024y / March / 20, 3, 0), -hours{5}, "29 Hut 1402 22:00"},
      {dari, at(2024y / March / 20, 9, 5), kabul,
       "\u06F1 حمل \u06F1\u06F4\u06F0\u06F3 \u06F1\u06F3:\u06F3\u06F5"},
      {{AppLanguage::english, AppCalendar::gregorian, false},
       at(2024y / March / 19, 21, 0),
       kabul,
       "Mar 20, 2024 01:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDateTime(c.options, c.time, c.offset), c.expected);
  }

  // The clock's own time, midnight UTC, would print as 04:30 in Kabul. The expected 01:30 belongs
  // to the time passed in, so the clock supplies just the offset.
  const FakeClock clock(at(2024y / March / 20, 0, 0), kabul);
  EXPECT_EQ(formatDateTime(english, at(2024y / March / 19, 21, 0), clock), "1 Hamal 1403 01:30");
}

}  // namespace
}  // namespace quenvar
