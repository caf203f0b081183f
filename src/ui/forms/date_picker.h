// The date pickers and pickDate.
//
// `pickDate(context, initial, first, last)` shows, as a modal dialog, the solar Hijri picker or,
// when the display calendar of `context` is Gregorian (DisplayPrefs), the Gregorian picker, and
// completes with the picked civil date or none when the user cancels. `first` defaults to
// 1 January 2000 and `last` to one year (365 days) after today.
//
// Both pickers are 320 units wide and have three parts:
//   1. a header: a "previous month" button, the title of the month on show (month name, a space,
//      the year; digits as the display preferences say) and a "next month" button; navigation
//      has no bounds;
//   2. a grid of seven columns: the weekday headings, empty cells up to the weekday of day 1,
//      then one cell per day of the month. The solar Hijri week begins on Saturday; the Gregorian
//      week on the first day of the language's week (Saturday for Dari and Pashto, Sunday for
//      English). Days before `first` or after `last` are disabled; the selected day is filled in
//      the primary colour; today, when not selected, has a ring in the primary colour;
//   3. the actions "Today" (selects today and shows its month), "Cancel" (no result) and "OK"
//      (the selected day, even when "Today" or the initial date lies outside the bounds).
// The grid mirrors with the layout direction: in Dari and Pashto the first column is on the
// right. The clock that says what "today" is must outlive the dialog.
//
// Keys (prefix "shamsiPicker" or "gregorianPicker"): the dialog "<prefix>", "<prefix>.previous",
// "<prefix>.month", "<prefix>.next", "<prefix>.day.<n>" (n in ASCII digits), "<prefix>.today",
// "<prefix>.cancel", "<prefix>.ok"; the headings are "<prefix>.weekday.<column>" (0 to 6).
#pragma once

#include "platform/clock.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QDialog>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace quenvar {

// A calendar as the pickers see it: months of a year, days of a month, and the civil date of a
// day. Years and months are the calendar's own numbers.
class PickerCalendar {
 public:
  struct Day {
    int year, month, day;
  };
  virtual ~PickerCalendar() = default;
  virtual const char* keyPrefix() const = 0;
  virtual Day fromCivil(std::chrono::year_month_day date) const = 0;
  virtual std::chrono::year_month_day toCivil(const Day& day) const = 0;
  virtual int monthLength(int year, int month) const = 0;
  // The month name in the language.
  virtual QString monthName(int month, AppLanguage language) const = 0;
  // The weekday of the first column.
  virtual std::chrono::weekday firstDayOfWeek(AppLanguage language) const = 0;
};

// The day cell: a round button with the day number.
class QUENVAR_APP_EXPORT DayCell final : public QAbstractButton {
  Q_OBJECT
 public:
  DayCell(int day, QWidget* parent);
  int day() const { return day_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setToday(bool today);
  bool isToday() const { return today_; }
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int day_;
  bool selected_ = false;
  bool today_ = false;
};

class QUENVAR_APP_EXPORT DatePickerDialog : public QDialog {
  Q_OBJECT
 public:
  DatePickerDialog(std::unique_ptr<PickerCalendar> calendar, std::chrono::year_month_day initial,
                   std::chrono::year_month_day first, std::chrono::year_month_day last,
                   const Clock& clock, QWidget* parent);
  ~DatePickerDialog() override;

  std::chrono::year_month_day selected() const;
  int shownYear() const { return year_; }
  int shownMonth() const { return month_; }
  // The number of empty cells before day 1 of the month on show.
  int leadingBlanks() const { return leadingBlanks_; }
  const std::vector<DayCell*>& dayCells() const { return cells_; }

  void showPreviousMonth();
  void showNextMonth();
  void selectToday();

 private:
  void changeEvent(QEvent* event) override;
  void buildGrid();
  void updateTitle();
  void updateChevrons();
  void select(int day);
  QString digits(const QString& text) const;

  std::unique_ptr<PickerCalendar> calendar_;
  std::chrono::year_month_day first_;
  std::chrono::year_month_day last_;
  const Clock* clock_;
  PickerCalendar::Day selected_;
  int year_;
  int month_;
  int leadingBlanks_ = 0;

  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* title_ = nullptr;
  QGridLayout* grid_ = nullptr;
  std::vector<QWidget*> gridItems_;  // blanks and day cells of the month on show
  std::vector<DayCell*> cells_;
};

// The solar Hijri picker (keys "shamsiPicker...").
class QUENVAR_APP_EXPORT ShamsiDatePickerDialog final : public DatePickerDialog {
  Q_OBJECT
 public:
  ShamsiDatePickerDialog(std::chrono::year_month_day initial, std::chrono::year_month_day first,
                         std::chrono::year_month_day last, QWidget* parent,
                         const Clock& clock = SystemClock::instance());
};

// The Gregorian picker (keys "gregorianPicker...").
class QUENVAR_APP_EXPORT GregorianDatePickerDialog final : public DatePickerDialog {
  Q_OBJECT
 public:
  GregorianDatePickerDialog(std::chrono::year_month_day initial, std::chrono::year_month_day first,
                            std::chrono::year_month_day last, QWidget* parent,
                            const Clock& clock = SystemClock::instance());
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<std::chrono::year_month_day>> pickDate(
    QWidget* context, std::chrono::year_month_day initial,
    std::optional<std::chrono::year_month_day> first = std::nullopt,
    std::optional<std::chrono::year_month_day> last = std::nullopt,
    const Clock& clock = SystemClock::instance());

}  // namespace quenvar
