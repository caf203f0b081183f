/*
 * Builds the modal day picker and the coroutine that asks it for a date. pickDate fills in missing
 * bounds, opens the dialog for the calendar in force, waits for its result and turns the selection
 * into a civil date. One dialog serves both calendars: a PickerCalendar object converts between
 * civil dates and the calendar's own year, month and day, and supplies names and month lengths.
 * The dialog holds the selected day apart from the month on show, so paging leaves the selection
 * alone. Paging, "Today" and a change of display preferences go through buildGrid, which replaces
 * the cells, while a click on a day just moves the selected flag between them.
 */
#include "ui/forms/date_picker.h"

#include "core/date_display.h"
#include "core/shamsi_date.h"
#include "localization/texts/app_texts.h"
#include "localization/texts/localization_texts.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar {
namespace {

using namespace std::chrono;

// These sizes depend on each other: seven columns of 40 take 280, which is just what a width of
// 320 leaves between the side margins of 20 set in the constructor. DayCell::sizeHint repeats the
// 40.
constexpr int kDialogWidth = 320;
constexpr int kCellSize = 40;
constexpr int kColumns = 7;
// The longest case is 6 blanks before day 1 of a 31-day month: 37 cells, which need six rows of
// seven.
constexpr int kMaxWeeks = 6;

// Weekday headings, Saturday first.
const Text* const kWeekdayHeadings[] = {
    &texts::app::weekdaySaturday, &texts::app::weekdaySunday,    &texts::app::weekdayMonday,
    &texts::app::weekdayTuesday,  &texts::app::weekdayWednesday, &texts::app::weekdayThursday,
    &texts::app::weekdayFriday,
};

// The added 1 turns the Sunday-based number into a Saturday-based index: Saturday 6 gives 7 % 7 =
// 0, Sunday 0 gives 1, Friday 5 gives 6.
const Text& headingOf(weekday day) {
  // c_encoding: Sunday 0 ... Saturday 6; the table begins on Saturday.
  return *kWeekdayHeadings[(day.c_encoding() + 1) % 7];
}

class ShamsiCalendar final : public PickerCalendar {
 public:
  const char* keyPrefix() const override { return "shamsiPicker"; }
  Day fromCivil(year_month_day date) const override {
    const ShamsiDate shamsi = ShamsiDate::fromDateTime(date);
    return {shamsi.year(), shamsi.month(), shamsi.day()};
  }
  year_month_day toCivil(const Day& day) const override {
    return ShamsiDate(day.year, day.month, day.day).toDateTime();
  }
  int monthLength(int year, int month) const override {
    return ShamsiDate::monthLength(year, month);
  }
  QString monthName(int month, AppLanguage language) const override {
    // A string_view need not end in a null character, so its size is passed along with its data.
    const std::string_view name = shamsiMonthName(month, language);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  weekday firstDayOfWeek(AppLanguage) const override { return Saturday; }
};

class GregorianCalendar final : public PickerCalendar {
 public:
  const char* keyPrefix() const override { return "gregorianPicker"; }
  Day fromCivil(year_month_day date) const override {
    // The chrono month and day convert explicitly to unsigned and not to int, hence the two casts.
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
  }
  year_month_day toCivil(const Day& day) const override {
    // The parameter `day` hides the chrono type of that name, so the type is written with its
    // namespace here.
    return year_month_day{year{day.year}, month{static_cast<unsigned>(day.month)},
                          std::chrono::day{static_cast<unsigned>(day.day)}};
  }
  // Takes the day of "the last day of month m", which brings in leap years: February gives 29 for
  // 2024 and 28 for 2023. The short parameter names keep the chrono types `year` and `month`
  // visible in the body.
  int monthLength(int y, int m) const override {
    return static_cast<int>(static_cast<unsigned>(
        year_month_day_last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}}.day()));
  }
  QString monthName(int month, AppLanguage language) const override {
    // The standalone form is the one for a month named without a day, as in the dialog's title;
    // some languages inflect the name beside a day number.
    return localeOf(language).standaloneMonthName(month, QLocale::LongFormat);
  }
  weekday firstDayOfWeek(AppLanguage language) const override {
    return language == AppLanguage::english ? Sunday : Saturday;
  }
};

QString keyOf(const PickerCalendar& calendar, const char* suffix) {
  return QLatin1String(calendar.keyPrefix()) + QLatin1Char('.') + QLatin1String(suffix);
}

}  // namespace

// ---- DayCell ---------------------------------------------------------------------------------

DayCell::DayCell(int day, QWidget* parent) : QAbstractButton(parent), day_(day) {
  setFixedSize(kCellSize, kCellSize);
  setCursor(Qt::PointingHandCursor);
  // Focus comes by the Tab key and not by a click, so choosing a day with the mouse leaves the
  // focus where it was.
  setFocusPolicy(Qt::TabFocus);
}

void DayCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void DayCell::setToday(bool today) {
  if (today_ == today) return;
  today_ = today;
  update();
}

// Paints from back to front: the fill or the hover tint, today's ring, the focus ring, then the
// number. Selection wins over the others: a selected cell shows no hover, today or focus mark.
void DayCell::paintEvent(QPaintEvent*) {
  const QuenvarTheme theme = themeOf(this);
  const ColorScheme& scheme = theme.scheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Insets a 40-unit cell to a circle 35 across, which leaves room inside the widget for the outer
  // half of a ring's pen.
  const QRectF circle = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);

  QColor textColor = scheme.onSurface;
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawEllipse(circle);
    textColor = scheme.onPrimary;
  } else {
    if (isEnabled() && (underMouse() || isDown())) {
      QColor hover = scheme.onSurface;
      hover.setAlphaF(isDown() ? 0.12f : 0.08f);
      painter.setPen(Qt::NoPen);
      painter.setBrush(hover);
      painter.drawEllipse(circle);
    }
    if (today_) {
      painter.setPen(QPen(scheme.primary, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(circle);
      textColor = scheme.primary;
    }
  }
  // Comes after the colours chosen above so that it overrides them: a disabled day has the
  // disabled text colour even when it is selected or today.
  if (!isEnabled()) textColor = theme.disabledText;
  if (hasFocus() && !selected_) {
    painter.setPen(QPen(scheme.secondary, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so moving the path in by 1 puts the ring's outer
    // edge on the edge of the circle.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
  }
  painter.setPen(textColor);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- DatePickerDialog ------------------------------------------------------------------------

DatePickerDialog::DatePickerDialog(std::unique_ptr<PickerCalendar> calendar, year_month_day initial,
                                   year_month_day first, year_month_day last, const Clock& clock,
                                   QWidget* parent)
    : QDialog(parent),
      calendar_(std::move(calendar)),
      first_(first),
      last_(last),
      clock_(&clock),
      selected_(calendar_->fromCivil(initial)),
      year_(selected_.year),
      month_(selected_.month) {
  setObjectName(QLatin1String(calendar_->keyPrefix()));
  adoptWindowContext(this, parent);
  setWindowTitle(textFor(this, texts::app::pickDateTitle));
  setFixedWidth(kDialogWidth);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 12);
  root->setSpacing(8);

  auto* header = new QHBoxLayout();
  previous_ = new QToolButton(this);
  previous_->setObjectName(keyOf(*calendar_, "previous"));
  previous_->setToolTip(textFor(this, texts::app::previousMonth));
  previous_->setIconSize(QSize(24, 24));
  next_ = new QToolButton(this);
  next_->setObjectName(keyOf(*calendar_, "next"));
  next_->setToolTip(textFor(this, texts::app::nextMonth));
  next_->setIconSize(QSize(24, 24));
  title_ = new QLabel(this);
  title_->setObjectName(keyOf(*calendar_, "month"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setProperty("textStyle", QStringLiteral("titleMedium"));
  title_->setProperty("weight", QStringLiteral("600"));
  header->addWidget(previous_);
  header->addWidget(title_, 1);
  header->addWidget(next_);
  root->addLayout(header);

  auto* gridHost = new QWidget(this);
  grid_ = new QGridLayout(gridHost);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(0);
  const AppLanguage language = languageOf(this);
  const weekday firstDay = calendar_->firstDayOfWeek(language);
  for (int column = 0; column < kColumns; ++column) {
    // Adding days to a weekday wraps around after Saturday: with Sunday first, column 6 is
    // Saturday; with Saturday first, column 1 is Sunday.
    auto* heading = new QLabel(textFor(language, headingOf(firstDay + days{column})), gridHost);
    heading->setObjectName(keyOf(*calendar_, "weekday.") + QString::number(column));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFixedSize(kCellSize, 32);
    heading->setProperty("textStyle", QStringLiteral("bodySmall"));
    heading->setProperty("tone", QStringLiteral("muted"));
    grid_->addWidget(heading, 0, column);
  }
  // Reserves all six rows from the start, so the height stays the same when paging between months
  // that fill five rows and six.
  for (int row = 1; row <= kMaxWeeks; ++row) grid_->setRowMinimumHeight(row, kCellSize);
  root->addWidget(gridHost, 0, Qt::AlignHCenter);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(4);
  actions->addStretch(1);
  auto* today = new QPushButton(textFor(this, texts::app::today), this);
  today->setObjectName(keyOf(*calendar_, "today"));
  today->setProperty("variant", QStringLiteral("text"));
  // Push buttons in a QDialog are auto-default and would take over the Enter key when focused.
  // Turned off here and for "Cancel", so Enter keeps to the default button, "OK".
  today->setAutoDefault(false);
  auto* cancel = new QPushButton(textFor(this, texts::common::cancel), this);
  cancel->setObjectName(keyOf(*calendar_, "cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* ok = new QPushButton(textFor(this, texts::app::ok), this);
  ok->setObjectName(keyOf(*calendar_, "ok"));
  ok->setDefault(true);
  actions->addWidget(today);
  actions->addWidget(cancel);
  actions->addWidget(ok);
  root->addLayout(actions);

  connect(previous_, &QToolButton::clicked, this, &DatePickerDialog::showPreviousMonth);
  connect(next_, &QToolButton::clicked, this, &DatePickerDialog::showNextMonth);
  connect(today, &QPushButton::clicked, this, &DatePickerDialog::selectToday);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The title and the cells hold their digits as finished text, so they have to be made again when
  // the preferences change.
  DisplayPrefs::subscribe(this, [this] {
    updateTitle();
    buildGrid();
  });

  updateChevrons();
  // Needs title_ and grid_ in place, as it writes the title and adds cells to the grid's host.
  buildGrid();
  ok->setFocus();
}

DatePickerDialog::~DatePickerDialog() = default;

year_month_day DatePickerDialog::selected() const { return calendar_->toCivil(selected_); }

// Wraps from month 1 to month 12 of the year before: 1403/1 becomes 1402/12. Both calendars have
// twelve months, so the same rule serves them; selected_ is not touched.
void DatePickerDialog::showPreviousMonth() {
  if (--month_ < 1) {
    month_ = 12;
    --year_;
  }
  buildGrid();
}

void DatePickerDialog::showNextMonth() {
  if (++month_ > 12) {
    month_ = 1;
    ++year_;
  }
  buildGrid();
}

// Moves the selection and the month on show together, then rebuilds, since today may lie in
// another month than the one shown.
void DatePickerDialog::selectToday() {
  selected_ = calendar_->fromCivil(clock_->today());
  year_ = selected_.year;
  month_ = selected_.month;
  buildGrid();
}

// The day belongs to the month on show, as the cells do. Flags are changed on the existing cells
// instead of calling buildGrid, which would delete the very cell whose click is being handled.
void DatePickerDialog::select(int day) {
  selected_ = {year_, month_, day};
  for (DayCell* cell : cells_) cell->setSelected(cell->day() == day);
}

QString DatePickerDialog::digits(const QString& text) const { return displayDigits(this, text); }

void DatePickerDialog::updateTitle() {
  title_->setText(digits(calendar_->monthName(month_, languageOf(this)) + QLatin1Char(' ') +
                         QString::number(year_)));
}

// Colour and direction are fixed when an icon is made, so both icons are made again when either
// changes.
void DatePickerDialog::updateChevrons() {
  const QColor color = themeOf(this).scheme.onSurfaceVariant;
  // "Previous" points against the reading direction, "next" along it.
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  previous_->setIcon(lineIcon(LineGlyph::chevronBack, color, 24, rightToLeft));
  next_->setIcon(lineIcon(LineGlyph::chevronForward, color, 24, rightToLeft));
}

void DatePickerDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange) {
    // Such an event can arrive while the constructor is still running, before the buttons exist;
    // previous_ is null until then.
    if (previous_ != nullptr) updateChevrons();
  }
  QDialog::changeEvent(event);
}

// Replaces the blanks and day cells with those of year_ and month_, which callers set beforehand.
// The weekday headings in row 0 are not in gridItems_ and stay.
void DatePickerDialog::buildGrid() {
  // Deleting a widget also takes it out of its layout and drops its connections. Both lists are
  // cleared before new cells are made, as cells_ points to widgets owned through the same host.
  for (QWidget* item : gridItems_) delete item;
  gridItems_.clear();
  cells_.clear();
  updateTitle();

  QWidget* host = grid_->parentWidget();
  const weekday firstDay = calendar_->firstDayOfWeek(languageOf(this));
  const weekday dayOne{sys_days{calendar_->toCivil({year_, month_, 1})}};
  // The difference of two weekdays is counted modulo 7, so it is 0 to 6 and never negative: a
  // month starting on Wednesday has 4 blanks in a Saturday-first week.
  leadingBlanks_ = static_cast<int>((dayOne - firstDay).count());
  // The clock is read at each rebuild, so after midnight the ring moves to the new day with the
  // next one.
  const year_month_day today = clock_->today();
  const PickerCalendar::Day todayDay = calendar_->fromCivil(today);

  int position = 0;
  for (; position < leadingBlanks_; ++position) {
    auto* blank = new QWidget(host);
    blank->setFixedSize(kCellSize, kCellSize);
    grid_->addWidget(blank, 1 + position / kColumns, position % kColumns);
    gridItems_.push_back(blank);
  }
  const int length = calendar_->monthLength(year_, month_);
  // The position runs on from the blanks. After 4 blanks, day 1 is at position 4, row 1, column 4;
  // day 31 is at position 34, row 5, column 6.
  for (int day = 1; day <= length; ++day, ++position) {
    auto* cell = new DayCell(day, host);
    cell->setObjectName(keyOf(*calendar_, "day.") + QString::number(day));
    cell->setText(digits(QString::number(day)));
    const year_month_day civil = calendar_->toCivil({year_, month_, day});
    // The bounds are civil dates, so the cell's day is compared as one; both ends count as
    // allowed. A disabled button emits no click and so cannot be selected.
    cell->setEnabled(civil >= first_ && civil <= last_);
    cell->setSelected(selected_.year == year_ && selected_.month == month_ && selected_.day == day);
    cell->setToday(todayDay.year == year_ && todayDay.month == month_ && todayDay.day == day);
    connect(cell, &DayCell::clicked, this, [this, day] { select(day); });
    grid_->addWidget(cell, 1 + position / kColumns, position % kColumns);
    gridItems_.push_back(cell);
    cells_.push_back(cell);
  }
  // Widgets added to a parent that is already visible start out hidden, so they are shown
  // explicitly after paging.
  for (QWidget* item : gridItems_) item->show();
}

ShamsiDatePickerDialog::ShamsiDatePickerDialog(year_month_day initial, year_month_day first,
                                               year_month_day last, QWidget* parent,
                                               const Clock& clock)
    : DatePickerDialog(std::make_unique<ShamsiCalendar>(), initial, first, last, clock, parent) {}

GregorianDatePickerDialog::GregorianDatePickerDialog(year_month_day initial, year_month_day first,
                                                     year_month_day last, QWidget* parent,
                                                     const Clock& clock)
    : DatePickerDialog(std::make_unique<GregorianCalendar>(), initial, first, last, clock, parent) {
}

QCoro::Task<std::optional<year_month_day>> pickDate(QWidget* context, year_month_day initial,
                                                    std::optional<year_month_day> first,
                                                    std::optional<year_month_day> last,
                                                    const Clock& clock) {
  const year_month_day from = first.value_or(year_month_day{year{2000}, January, day{1}});
  // Days can be added to a sys_days but not to a year_month_day, hence the way there and back. A
  // count of 365 is not a calendar year: from 2024-01-01 it reaches 2024-12-31.
  const year_month_day to = last.value_or(year_month_day{sys_days{clock.today()} + days{365}});
  DatePickerDialog* dialog = nullptr;
  if (DisplayPrefs::calendarOf(context) == AppCalendar::gregorian) {
    dialog = new GregorianDatePickerDialog(initial, from, to, context, clock);
  } else {
    dialog = new ShamsiDatePickerDialog(initial, from, to, context, clock);
  }
  // Returns at once instead of running a nested event loop as exec() would; the wait is the
  // co_await below.
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  if (!result) co_return std::nullopt;  // the dialog went away with its window
  std::optional<year_month_day> picked;
  // The selection is read before the dialog is scheduled for deletion. Any result other than
  // Accepted leaves `picked` empty, the same answer as for a dialog that has gone.
  if (*result == QDialog::Accepted) picked = dialog->selected();
  dialog->deleteLater();
  co_return picked;
}

}  // namespace quenvar
