// The date pickers and pickDate, driven through their keys.
#include "ui/forms/date_picker.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "support/screens/screen_harness.h"
#include "ui/text/display_prefs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>

namespace quenvar {
namespace {

using namespace std::chrono;
using namespace quenvar::testing;

// Today is 25 March 2024 (1403/01/06) for every picker here.
class DatePickerTest : public ::testing::Test {
 protected:
  // Noon UTC rather than midnight, so the civil date stays the 25th in a time zone up to almost
  // twelve hours either side. With a fixed clock, the default bounds and the "today" ring checked
  // below don't move with the real date.
  FakeClock clock_{sys_days{2024y / March / 25} + hours{12}};
};

// Each digit is placed at its value's offset from U+06F0, so "3" becomes U+06F3. Any other
// character passes through unchanged, so a text with a decimal point or a space keeps it.
QString persianDigits(const QString& ascii) {
  QString out;
  for (QChar c : ascii) out += c.isDigit() ? QChar(0x06F0 + c.digitValue()) : c;
  return out;
}

// The whole path through pickDate: the dialog is already open when the call returns its task, the
// taps act on that dialog, and the task yields the date only after OK. 1403/01/01 is 20 March
// 2024, the initial date given here.
TEST_F(DatePickerTest, HamalOf1403BeginsOnWednesdayAndPickingADayGivesItsCivilDate) {
  ScreenWindow window(AppLanguage::english);
  auto task = pickDate(window.window(), 2024y / March / 20, std::nullopt, std::nullopt, clock_);
  auto* dialog = find<DatePickerDialog>("shamsiPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->width(), 320);
  EXPECT_EQ(dialog->windowTitle(), "Choose a date");
  EXPECT_EQ(textOf("shamsiPicker.month", dialog), "Hamal 1403");

  // Saturday first; four empty cells, so day 1 stands under "We".
  QStringList headings;
  for (int column = 0; column < 7; ++column) {
    headings << textOf(QStringLiteral("shamsiPicker.weekday.%1").arg(column), dialog);
  }
  EXPECT_EQ(headings, (QStringList{"Sa", "Su", "Mo", "Tu", "We", "Th", "Fr"}));
  EXPECT_EQ(dialog->leadingBlanks(), 4);
  QWidget* dayOne = find("shamsiPicker.day.1", dialog);
  QWidget* wednesday = find("shamsiPicker.weekday.4", dialog);
  ASSERT_TRUE(dayOne && wednesday);
  // Positions are compared in the dialog's coordinates, because x() alone is relative to each
  // widget's own parent and the heading and the day cell need not share one.
  EXPECT_EQ(dayOne->mapTo(dialog, QPoint()).x(), wednesday->mapTo(dialog, QPoint()).x());
  // The name is a prefix here: it gathers the day cells and leaves out the "shamsiPicker.weekday."
  // headings. Hamal has 31 days, and blank cells must not be counted.
  EXPECT_EQ(findAll<DayCell>("shamsiPicker.day.", dialog).size(), 31);

  // The initial day is selected and today (the 6th) has its ring.
  EXPECT_TRUE(find<DayCell>("shamsiPicker.day.1", dialog)->isSelected());
  EXPECT_TRUE(find<DayCell>("shamsiPicker.day.6", dialog)->isToday());

  // Day 15 lies 14 days after 20 March, which gives 3 April, so the result crosses a Gregorian
  // month while staying in one Shamsi month.
  tap("shamsiPicker.day.15", dialog);
  EXPECT_TRUE(find<DayCell>("shamsiPicker.day.15", dialog)->isSelected());
  EXPECT_FALSE(find<DayCell>("shamsiPicker.day.1", dialog)->isSelected());
  tap("shamsiPicker.ok", dialog);
  const std::optional<year_month_day> picked = runToCompletion(std::move(task));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, 2024y / April / 3);  // 1403/01/15
  pump();
  EXPECT_FALSE(exists("shamsiPicker"));
}

// The last month, Hut, has 29 days in an ordinary year and 30 in a leap year. 1404 is ordinary and
// 1403 is leap, so the two lengths are checked on either side of a year boundary.
TEST_F(DatePickerTest, NavigatesAcrossYearsWithTheRightMonthLengths) {
  ScreenWindow window(AppLanguage::english);
  // 1404/12/10 is 1 March 2026.
  ShamsiDatePickerDialog dialog(2026y / March / 1, 2000y / January / 1, 2030y / January / 1,
                                window.window(), clock_);
  dialog.show();
  pump();
  EXPECT_EQ(textOf("shamsiPicker.month", &dialog), "Hut 1404");
  EXPECT_EQ(findAll<DayCell>("shamsiPicker.day.", &dialog).size(), 29);

  tap("shamsiPicker.next", &dialog);
  EXPECT_EQ(textOf("shamsiPicker.month", &dialog), "Hamal 1405");
  // Twelve steps back from Hamal 1405 reach Hamal 1404, and the thirteenth crosses into Hut 1403.
  for (int i = 0; i < 13; ++i) tap("shamsiPicker.previous", &dialog);
  EXPECT_EQ(textOf("shamsiPicker.month", &dialog), "Hut 1403");
  EXPECT_EQ(findAll<DayCell>("shamsiPicker.day.", &dialog).size(), 30);
  EXPECT_FALSE(exists("shamsiPicker.day.31", &dialog));
  // Moving away keeps the selection on its own month.
  EXPECT_EQ(dialog.selected(), 2026y / March / 1);
  // The selection is a full date, not a day number: 10 Hut 1404 must not mark day 10 of Hut 1403,
  // which is the month on show.
  for (DayCell* cell : findAll<DayCell>("shamsiPicker.day.", &dialog)) {
    EXPECT_FALSE(cell->isSelected());
  }
}

// With no bounds given, pickDate allows 1 January 2000 up to one year after the clock's today.
// Both edges are checked on neighbouring days, one enabled and one disabled.
TEST_F(DatePickerTest, DaysOutsideTheDefaultBoundsAreDisabledButTodayAndOkStillWork) {
  ScreenWindow window(AppLanguage::english);
  // One year after today is 25 March 2025, 1404/01/05; open on 1404/01/01.
  auto task = pickDate(window.window(), 2025y / March / 21, std::nullopt, std::nullopt, clock_);
  auto* dialog = find<DatePickerDialog>("shamsiPicker");
  ASSERT_NE(dialog, nullptr);
  // 1404/01/05 is 25 March 2025, the last day allowed, so the bound itself is included; the 6th is
  // the first day past it.
  EXPECT_TRUE(find("shamsiPicker.day.5", dialog)->isEnabled());
  EXPECT_FALSE(find("shamsiPicker.day.6", dialog)->isEnabled());
  // A tap on a disabled day must leave the selection where it was, on day 1, rather than clear it.
  tap("shamsiPicker.day.20", dialog);
  EXPECT_FALSE(find<DayCell>("shamsiPicker.day.20", dialog)->isSelected());
  EXPECT_TRUE(find<DayCell>("shamsiPicker.day.1", dialog)->isSelected());

  tap("shamsiPicker.cancel", dialog);
  EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);

  // Before the year 2000: Jadi 1378 holds the last days of 1999 and the first of 2000.
  auto early = pickDate(window.window(), 2000y / January / 1, std::nullopt, std::nullopt, clock_);
  // The pointer is fetched again because the first dialog ended with its task; the same name now
  // finds the picker opened by the second call.
  dialog = find<DatePickerDialog>("shamsiPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(textOf("shamsiPicker.month", dialog), "Jadi 1378");
  EXPECT_FALSE(find("shamsiPicker.day.10", dialog)->isEnabled());  // 31 December 1999
  EXPECT_TRUE(find("shamsiPicker.day.11", dialog)->isEnabled());   // 1 January 2000

  // Today both moves the view from Jadi 1378 to the month of the clock's date and selects that
  // day, so OK straight after it returns 25 March 2024.
  tap("shamsiPicker.today", dialog);
  EXPECT_EQ(textOf("shamsiPicker.month", dialog), "Hamal 1403");
  EXPECT_TRUE(find<DayCell>("shamsiPicker.day.6", dialog)->isSelected());
  tap("shamsiPicker.ok", dialog);
  EXPECT_EQ(runToCompletion(std::move(early)), std::optional(2024y / March / 25));
}

// The initial date, 1 May, lies a month before the first allowed day, 1 June. OK without a tap
// returns it as it is, neither moved to the nearest bound nor turned into no date.
TEST_F(DatePickerTest, TodayAndTheInitialDateAreReturnedEvenOutsideTheBounds) {
  ScreenWindow window(AppLanguage::english);
  auto task =
      pickDate(window.window(), 2024y / May / 1, 2024y / June / 1, 2024y / June / 30, clock_);
  auto* dialog = find<DatePickerDialog>("shamsiPicker");
  ASSERT_NE(dialog, nullptr);
  tap("shamsiPicker.ok", dialog);
  EXPECT_EQ(runToCompletion(std::move(task)), std::optional(2024y / May / 1));
}

// Four ways to leave the dialog without OK, each ending in an empty result. Each task is run to
// its end before the next picker opens, since the lookups here name no dialog to search in.
TEST_F(DatePickerTest, CancelEscapeAndClosingGiveNoDate) {
  ScreenWindow window(AppLanguage::english);
  const auto initial = 2024y / March / 20;
  {
    auto task = pickDate(window.window(), initial, std::nullopt, std::nullopt, clock_);
    // Another day is chosen first, to show that Cancel drops a selection already made.
    tap("shamsiPicker.day.9");
    tap("shamsiPicker.cancel");
    EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);
  }
  {
    auto task = pickDate(window.window(), initial, std::nullopt, std::nullopt, clock_);
    pressKey(find("shamsiPicker"), Qt::Key_Escape);
    EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);
  }
  {
    auto task = pickDate(window.window(), initial, std::nullopt, std::nullopt, clock_);
    find("shamsiPicker")->close();
    EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);
  }
  {
    auto task = pickDate(window.window(), initial, std::nullopt, std::nullopt, clock_);
    // The dialog is destroyed while the task still waits on it, as when its owner goes away. The
    // task must still finish, with no date, instead of waiting for an answer that can't come.
    delete find("shamsiPicker");
    EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);
  }
}

TEST_F(DatePickerTest, DariPickerIsRightToLeftWithPersianDigitsUnlessLatinDigitsAreChosen) {
  ScreenWindow window(AppLanguage::dari);
  auto task = pickDate(window.window(), 2024y / March / 20, std::nullopt, std::nullopt, clock_);
  auto* dialog = find<DatePickerDialog>("shamsiPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(textOf("shamsiPicker.month", dialog), "حمل " + persianDigits("1403"));
  EXPECT_EQ(textOf("shamsiPicker.day.15", dialog), persianDigits("15"));
  EXPECT_EQ(textOf("shamsiPicker.weekday.0", dialog), "ش");
  EXPECT_EQ(textOf("shamsiPicker.weekday.4", dialog), "چ");
  EXPECT_EQ(textOf("shamsiPicker.today", dialog), "امروز");
  EXPECT_EQ(textOf("shamsiPicker.cancel", dialog), "لغو");

  // Saturday is the rightmost column; day 1 (Wednesday) lies left of day 2 (Thursday).
  const int saturday = find("shamsiPicker.weekday.0", dialog)->mapTo(dialog, QPoint()).x();
  const int friday = find("shamsiPicker.weekday.6", dialog)->mapTo(dialog, QPoint()).x();
  EXPECT_GT(saturday, friday);
  // Days 2 and 3 are compared because they share the first row: after four blanks they fill the
  // last two columns, Thursday and Friday. The later day has the smaller x when the row runs right
  // to left.
  EXPECT_GT(find("shamsiPicker.day.2", dialog)->mapTo(dialog, QPoint()).x(),
            find("shamsiPicker.day.3", dialog)->mapTo(dialog, QPoint()).x());
  // The "previous" button stands at the start, which is the right.
  EXPECT_GT(find("shamsiPicker.previous", dialog)->mapTo(dialog, QPoint()).x(),
            find("shamsiPicker.next", dialog)->mapTo(dialog, QPoint()).x());

  // The preference changes while the picker is open, and the same dialog must rewrite its labels:
  // the month keeps its Dari name and only the digits turn Latin.
  window.setDisplay(AppCalendar::shamsi, true);
  EXPECT_EQ(textOf("shamsiPicker.month", dialog), "حمل 1403");
  EXPECT_EQ(textOf("shamsiPicker.day.15", dialog), "15");
  tap("shamsiPicker.cancel", dialog);
  EXPECT_EQ(runToCompletion(std::move(task)), std::nullopt);
}

// Dari and Pashto share the direction and the digits but not the words, so the month, the buttons
// and the title are each checked in Pashto.
TEST_F(DatePickerTest, PashtoPickerUsesPashtoMonthNames) {
  ScreenWindow window(AppLanguage::pashto);
  ShamsiDatePickerDialog dialog(2024y / March / 20, 2000y / January / 1, 2030y / January / 1,
                                window.window(), clock_);
  dialog.show();
  pump();
  EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(textOf("shamsiPicker.month", &dialog), "وری " + persianDigits("1403"));
  EXPECT_EQ(textOf("shamsiPicker.today", &dialog), "نن");
  EXPECT_EQ(textOf("shamsiPicker.cancel", &dialog), "لغوه کول");
  EXPECT_EQ(dialog.windowTitle(), "نېټه وټاکئ");
}

// The same pickDate call opens a different dialog, with its own name prefix, once the window's
// calendar is Gregorian. The result is a civil date in either case, so callers need not know which
// picker was shown.
TEST_F(DatePickerTest, GregorianCalendarShowsTheGregorianPicker) {
  ScreenWindow window(AppLanguage::english);
  window.setDisplay(AppCalendar::gregorian, false);
  auto task = pickDate(window.window(), 2024y / March / 20, std::nullopt, std::nullopt, clock_);
  EXPECT_FALSE(exists("shamsiPicker"));
  auto* dialog = find<DatePickerDialog>("gregorianPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(textOf("gregorianPicker.month", dialog), "March 2024");
  // 1 March 2024 was a Friday; the English week begins on Sunday.
  EXPECT_EQ(textOf("gregorianPicker.weekday.0", dialog), "Su");
  EXPECT_EQ(dialog->leadingBlanks(), 5);
  EXPECT_EQ(findAll<DayCell>("gregorianPicker.day.", dialog).size(), 31);
  tap("gregorianPicker.previous", dialog);
  EXPECT_EQ(textOf("gregorianPicker.month", dialog), "February 2024");
  // 2024 is a leap year, so February has 29 cells and its last day can be picked and returned.
  EXPECT_EQ(findAll<DayCell>("gregorianPicker.day.", dialog).size(), 29);
  tap("gregorianPicker.day.29", dialog);
  tap("gregorianPicker.ok", dialog);
  EXPECT_EQ(runToCompletion(std::move(task)), std::optional(2024y / February / 29));
}

// The first day of the week follows the language, not the calendar. 1 March 2024, a Friday, has
// five blanks before it in an English week from Sunday, but six in a Dari week from Saturday.
TEST_F(DatePickerTest, GregorianPickerInDariBeginsOnSaturday) {
  ScreenWindow window(AppLanguage::dari);
  GregorianDatePickerDialog dialog(2024y / March / 20, 2000y / January / 1, 2030y / January / 1,
                                   window.window(), clock_);
  dialog.show();
  pump();
  EXPECT_EQ(textOf("gregorianPicker.weekday.0", &dialog), "ش");
  EXPECT_EQ(dialog.leadingBlanks(), 6);
  EXPECT_TRUE(textOf("gregorianPicker.month", &dialog).endsWith(persianDigits("2024")));
}

TEST(DisplayPrefsTest, TellsDependantsOnlyWhenAValueChanges) {
  ScreenWindow window(AppLanguage::dari);
  auto* child = window.setContent(new QLabel);
  EXPECT_EQ(DisplayPrefs::calendarOf(child), AppCalendar::shamsi);
  EXPECT_FALSE(DisplayPrefs::latinDigitsOf(child));

  int calls = 0;
  DisplayPrefs::subscribe(child, [&calls] { ++calls; });
  DisplayPrefs* prefs = DisplayPrefs::of(child);
  ASSERT_NE(prefs, nullptr);
  // These are the values already in force, as read above, so setting them again must not call the
  // subscriber.
  prefs->set(AppCalendar::shamsi, false);
  EXPECT_EQ(calls, 0);
  prefs->set(AppCalendar::gregorian, false);
  EXPECT_EQ(calls, 1);
  // Only the digits change here and only the calendar changed before, so each of the two values is
  // shown to notify on its own, with one call per set.
  prefs->set(AppCalendar::gregorian, true);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(DisplayPrefs::calendarOf(child), AppCalendar::gregorian);
  EXPECT_TRUE(DisplayPrefs::latinDigitsOf(child));

  // The widget forms of the display functions take the language from the widget.
  EXPECT_EQ(displayDigits(child, "12.50"), "12.50");
  // Latin digits were still on for the check above, which is why a Dari widget showed "12.50"
  // unchanged. Switching them off brings Persian digits back, while the decimal point stays as it
  // is.
  prefs->set(AppCalendar::shamsi, false);
  EXPECT_EQ(displayDigits(child, "12.50"), persianDigits("12") + "." + persianDigits("50"));
  // 28 March is eight days after 1 Hamal, 20 March 2024, hence the 9th.
  EXPECT_EQ(formatDate(child, 2024y / March / 28),
            persianDigits("9") + " حمل " + persianDigits("1403"));

  // Without DisplayPrefs: solar Hijri and the language's digits.
  QWidget alone;
  // A widget with no window around it has no prefs object to find, so of() gives null and a caller
  // must check it, while the two readers below fall back to defaults.
  EXPECT_EQ(DisplayPrefs::of(&alone), nullptr);
  EXPECT_EQ(DisplayPrefs::calendarOf(&alone), AppCalendar::shamsi);
  EXPECT_FALSE(DisplayPrefs::latinDigitsOf(&alone));
}

}  // namespace
}  // namespace quenvar
