/*
 * Builds the home tab as one scrolling column for the selected business and keeps it current. A
 * change of business runs build(), which empties the column and fills it again with the cards that
 * the business's permissions and kind allow. The period figures take one path: a chip sets the
 * preset, range() turns it into dates, followFigures() subscribes to dashboardProvider under a key
 * made of business, dates and transactions revision, and each value goes to view_, which has
 * figures() make its widgets. While no business is selected or the figures are not shown, view_ is
 * null and followFigures() does nothing. After the page is shown, fonts, icons and labels that
 * other pages paint first are prepared ahead.
 */
#include "dashboard/screens/dashboard_screen.h"

#include "accounts/account_providers.h"
#include "authentication/auth_models.h"
#include "books/ledger_families.h"
#include "core/log_categories.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "dashboard/screens/home_cards.h"
#include "dashboard/screens/local_views.h"
#include "dashboard/screens/sync_card.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_detail_screen.h"
#include "ledger/screens/parties/party_row.h"
#include "ledger/screens/transactions/transaction_rows.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "localization/texts/dashboard_texts.h"
#include "platform/clock.h"
#include "reports/reports_providers.h"
#include "services/shared_providers.h"
#include "ui/forms/action_button.h"
#include "ui/forms/chip_button.h"
#include "ui/forms/date_picker.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::dashboard;
using namespace std::chrono;

namespace {

const Text& presetLabel(PeriodPreset preset) {
  switch (preset) {
    case PeriodPreset::today: return t::periodToday;
    case PeriodPreset::yesterday: return t::periodYesterday;
    case PeriodPreset::thisWeek: return t::periodThisWeek;
    case PeriodPreset::thisMonth: return t::periodThisMonth;
    case PeriodPreset::previousMonth: return t::periodPreviousMonth;
    case PeriodPreset::thisYear: return t::periodThisYear;
    case PeriodPreset::custom: return t::periodCustom;
  }
  // Reached only by a value outside the enumerators, since the switch names a label for each case
  // it lists and has no default.
  return t::periodThisMonth;
}

// The parties of a top list: name and code, and the unsigned balance coloured by its sign.
QWidget* partySection(const Text& title, const QString& key, const std::vector<Party>& parties,
                      const QString& basePath, Router& router, QWidget* context) {
  QVBoxLayout* rows = nullptr;
  QFrame* card = sectionCard(title, key, &rows);
  for (const Party& party : parties) {
    MoneyStyle style;
    style.color = balanceColor(context, party.balance);
    auto* amount = new MoneyText(party.balance, party.currencyCode, style);
    const QString id = QString::fromStdString(party.id);
    auto* row = new PartyRow(party, key + QStringLiteral(".") + id, amount);
    // The card is the connection's context, so the handler ends with it. The router is held by
    // reference and must outlive the card, while basePath and id are copied because the caller's
    // party list may be gone by the time of a tap. With basePath "/customers" and id "c7" the tap
    // opens "/customers/c7".
    QObject::connect(row, &PartyRow::tapped, card, [&router, basePath, id] {
      router.go(basePath + QStringLiteral("/") + id);
    });
    rows->addWidget(row);
  }
  return card;
}

}  // namespace

DashboardScreen::DashboardScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router),
      clock_(container.read(clockProvider)) {
  setObjectName(QStringLiteral("dashboard"));
  column_ = scrollingColumn(this, 12);
  // Room below the last row for the quick-entry button (72 high, 24 from the bottom) and a gap.
  column_->setContentsMargins(16, 16, 16, 72 + 24 + 16);

  // A child of the page and not a row of the column, so it stays in place while the column
  // scrolls; placeQuickEntry() sets its position by hand.
  quickEntry_ = new QuickEntryButton(container, router, this);
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(refresh, &QShortcut::activated, this, [this] { refreshFigures(); });

  // Fires at once, so build() already runs inside the constructor: column_ has to exist before
  // this line.
  businessSubscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { build(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
  // Not fired at once, because build() has just followed the figures itself. The new number is
  // ignored here, as followFigures() reads the revision when it makes its key.
  revisionSubscription_ = container.listen(
      transactionsRevisionProvider, [this](int) { followFigures(); }, ListenOptions{});
  sessionSubscription_ = container.listen(
      sessionProvider,
      [this](const AsyncValue<std::optional<Session>>&) { refreshGreeting(); }, ListenOptions{});
}

DashboardScreen::~DashboardScreen() = default;

// Discards what was shown for the former business and builds the column anew; the chosen preset
// and custom dates are members left untouched, so they carry over to the next business.
void DashboardScreen::build(const std::optional<BusinessSummary>& business) {
  business_ = business;
  // Dropped before view_ is set to null: the subscription's callback calls view_->show() without a
  // check. The other pointers are likewise forgotten before the rows they point into are cleared.
  figuresSubscription_ = Subscription();
  view_ = nullptr;
  greeting_ = nullptr;
  chips_.clear();
  clearRows(column_);
  if (!business_) {
    column_->addWidget(new BusySpinner, 1, Qt::AlignCenter);
    return;
  }
  greeting_ = styledLabel(QString(), "headlineSmall", {}, QStringLiteral("600"));
  greeting_->setObjectName(QStringLiteral("dashboard.greeting"));
  greeting_->setWordWrap(true);
  column_->addWidget(greeting_);
  refreshGreeting();
  // The cards are made inside the column's widget: one put there afterwards is styled again,
  // with everything under it.
  QWidget* host = column_->parentWidget();
  if (BusinessPermissions::can(*business_, "transactions.read")) {
    column_->addWidget(new TodayCard(container_, router_, *business_, host));
  }
  if (BusinessPermissions::can(*business_, "customers.read")) {
    column_->addWidget(new WhoOwesCard(container_, router_, *business_, host));
  }
  // A local business gets no period figures even with the permission. Its chips_ stay empty and
  // its view_ null, and DeviceDashboardFigures takes their place further down.
  const bool showReports =
      BusinessPermissions::can(*business_, "reports.view") && !business_->isLocal;
  if (showReports) {
    auto* chipRow = new QWidget;
    chipRow->setObjectName(QStringLiteral("dashboard.periods"));
    auto* flow = new FlowLayout(chipRow, 8);
    // chips_ is filled in the order of kPeriodPresets, and refreshChips() relies on that to pair
    // chip i with preset i.
    for (PeriodPreset preset : kPeriodPresets) {
      auto* chip = new QPushButton;
      chip->setObjectName(QStringLiteral("period.") +
                          QString::fromLatin1(periodPresetName(preset).data()));
      chip->setCheckable(true);
      bindText(chip, presetLabel(preset));
      // Qt toggles a checkable button before it emits clicked, so a click on the chip already
      // selected would uncheck it. The refreshChips() at the end sets the checks by preset_ again,
      // whatever the click did.
      connect(chip, &QPushButton::clicked, this, [this, preset] {
        if (preset == PeriodPreset::custom) {
          startAction(this, appLog(), "pickCustom in dashboard screen", pickCustom());
        } else {
          selectPreset(preset);
        }
        refreshChips();  // a cancelled custom range leaves the chips as they were
      });
      flow->addWidget(chip);
      chips_.append(chip);
    }
    column_->addWidget(chipRow);
    view_ = new AsyncView<DashboardData>(
        [this](const DashboardData& data) { return figures(data); }, [this] { refreshFigures(); });
    view_->setObjectName(QStringLiteral("dashboard.figures"));
    column_->addWidget(view_);
    refreshChips();
    // Comes after view_ is made, because the subscription fires at once and may show a value
    // before this call returns.
    followFigures();
  }
  if (business_->isLocal) {
    column_->addWidget(new DeviceDashboardFigures(container_, *business_, host));
  } else {
    column_->addWidget(new SyncCard(container_, router_, business_->id, host));
  }
  column_->addStretch(1);
}

// Takes the name from the session's user when there is one, else the device owner's name, else
// leaves it empty. A signed-in user's name wins even when it is empty, since the owner is asked
// only without a session.
void DashboardScreen::refreshGreeting() {
  if (greeting_ == nullptr) return;
  std::string name;
  const auto session = container_.read(sessionProvider);
  // Two tests: the asynchronous value must have arrived, and the optional session inside it must
  // not be empty, as it is when nobody is signed in.
  if (session.hasValue() && *session.value()) {
    name = (*session.value())->user.fullName;
  } else if (const auto owner = container_.read(settingsProvider).deviceOwnerName()) {
    name = *owner;
  }
  bindText(greeting_, [name](AppLanguage language) {
    return textFor(language, t::welcome, {{"name", name}});
  });
}

// Worked out anew at each call and not stored, so a preset relative to today uses the clock's
// current day whenever followFigures() runs.
DateRange DashboardScreen::range() const {
  return rangeFor(preset_, clock_->today(), customStart_, customEnd_);
}

int DashboardScreen::kpiColumns() const { return kpiColumnsFor(width()); }

// Ignores the custom preset, which means nothing without its two dates; setCustomRange() sets the
// preset and the dates together.
void DashboardScreen::selectPreset(PeriodPreset preset) {
  if (preset == PeriodPreset::custom) return;
  preset_ = preset;
  refreshChips();
  followFigures();
}

// All three members are set before followFigures(), which reads them through range(). The order of
// the dates is not checked here; pickCustom() offers the start as the earliest day for the end.
void DashboardScreen::setCustomRange(year_month_day from, year_month_day to) {
  preset_ = PeriodPreset::custom;
  customStart_ = from;
  customEnd_ = to;
  refreshChips();
  followFigures();
}

void DashboardScreen::refreshChips() {
  for (int i = 0; i < chips_.size(); ++i) {
    const bool selected = kPeriodPresets[static_cast<std::size_t>(i)] == preset_;
    chips_[i]->setChecked(selected);
    setStyleRole(chips_[i], "variant",
                 selected ? QStringLiteral("tonal") : QStringLiteral("outlined"));
  }
}

// Points the figures at the current business, dates and revision. Assigning the new subscription
// lets go of the former one, so view_ is fed by one key at a time.
void DashboardScreen::followFigures() {
  if (view_ == nullptr || !business_) return;
  const DateRange dates = range();
  // The revision is part of the key so that a changed transaction leads to new figures though the
  // dates are the same: going from revision 4 to 5 makes a different key, and the result held for
  // 4 is not taken for it.
  const DashboardKey key{business_->id, dates.from,
                         container_.read(transactionsRevisionProvider), dates.to};
  figuresSubscription_ = container_.listen(
      dashboardProvider(key), [this](const AsyncValue<DashboardData>& value) { view_->show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Invalidates the provider without naming a key. The view is not touched here, as new values reach
// it through the subscription of followFigures().
void DashboardScreen::refreshFigures() {
  container_.invalidate(dashboardProvider);
}

// Asks for the start and then the end, and changes nothing unless both are given. The page may be
// destroyed while a picker is open, so self is tested after each wait before a member is used, and
// the local clock pointer keeps the clock alive meanwhile.
QCoro::Task<void> DashboardScreen::pickCustom() {
  QPointer<DashboardScreen> self(this);
  std::shared_ptr<const Clock> clock = clock_;
  const year_month_day today = clock->today();
  const bool gregorian = DisplayPrefs::calendarOf(this) == AppCalendar::gregorian;
  std::optional<year_month_day> first;
  std::optional<year_month_day> last;
  // Only the Gregorian calendar gets fixed bounds here; for another one both stay empty. The last
  // day is counted in days, not as a calendar year: from 10 January 2024 it is 9 January 2025, as
  // 2024 has 366 days.
  if (gregorian) {
    first = 2000y / January / 1d;
    last = year_month_day{sys_days{today} + days{365}};
  }
  std::optional<year_month_day> start =
      co_await pickDate(this, customStart_.value_or(today), first, last, *clock);
  if (!start || !self) co_return;
  // The chosen start is passed as the first day allowed, in every calendar, to keep the end from
  // falling before it.
  std::optional<year_month_day> end =
      co_await pickDate(self, self->customEnd_.value_or(*start), *start, last, *clock);
  if (!end || !self) co_return;
  self->setCustomRange(*start, *end);
}

QWidget* DashboardScreen::figures(const DashboardData& data) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  auto* grid = new KpiGrid(data);
  // Set here as well as in resizeEvent(), since new data brings a new grid without the page being
  // resized.
  grid->setColumns(kpiColumns());
  layout->addWidget(grid);

  QVBoxLayout* chartRows = nullptr;
  QFrame* chartCard = sectionCard(t::chartTitle, QStringLiteral("dashboard.chartCard"), &chartRows);
  chartRows->addWidget(new MonthlyChart(data));
  layout->addWidget(chartCard);

  QVBoxLayout* recentRows = nullptr;
  QFrame* recent = sectionCard(t::recentTransactions, QStringLiteral("dashboard.recent"),
                               &recentRows);
  // The recent card stays with a line of text when there is nothing to list, whereas the two top
  // lists below are left out altogether when empty.
  if (data.recentTransactions.empty()) {
    QLabel* empty = styledLabel(QString(), "bodyMedium", QStringLiteral("muted"));
    empty->setObjectName(QStringLiteral("dashboard.noTransactions"));
    bindText(empty, t::noTransactionsYet);
    recentRows->addWidget(empty);
  }
  for (const TransactionSummary& trx : data.recentTransactions) {
    auto* tile = new TransactionTile(trx);
    const QString id = QString::fromStdString(trx.id);
    connect(tile, &TransactionTile::tapped, this,
            [this, id] { router_.go(QStringLiteral("/transactions/") + id); });
    recentRows->addWidget(tile);
  }
  layout->addWidget(recent);
  if (!data.topReceivables.empty()) {
    layout->addWidget(partySection(t::topReceivables, QStringLiteral("dashboard.topReceivables"),
                                   data.topReceivables, QStringLiteral("/customers"), router_,
                                   this));
  }
  if (!data.topPayables.empty()) {
    layout->addWidget(partySection(t::topPayables, QStringLiteral("dashboard.topPayables"),
                                   data.topPayables, QStringLiteral("/suppliers"), router_, this));
  }
  return holder;
}

// Keeps the button 24 from the bottom and from the trailing edge: right in a left-to-right layout,
// left in a right-to-left one. On a page of 1000 by 800 a button of 160 by 72 lands at x 816 (or
// 24) and y 704. It is raised because it overlaps the scrolling column, its sibling.
void DashboardScreen::placeQuickEntry() {
  if (quickEntry_ == nullptr) return;
  const QSize hint = quickEntry_->sizeHint();
  const int x = isRightToLeft() ? 24 : width() - hint.width() - 24;
  quickEntry_->setGeometry(x, height() - hint.height() - 24, hint.width(), hint.height());
  quickEntry_->raise();
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid sits deep inside view_ and is replaced with each new value, so it is looked up and
  // not remembered. Before any figures are shown the search finds none.
  for (KpiGrid* grid : findChildren<KpiGrid*>()) grid->setColumns(kpiColumns());
  placeQuickEntry();
}

void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Queued, not inside the showing; the warmer's steps come on later turns that wait for events,
  // after the page's paint. Besides the theme's fonts, the glyphs that the lists' rows and the
  // pages' titles paint first, which the first paint of each page rasterized before, and the
  // icons and the header's glyphs of a party's page (the page most often opened from here),
  // which its first paint drew.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Read when the queued call runs, so it is the theme in force then. Qt drops the call if
        // the page is destroyed first.
        const QuenvarTheme theme = themeOf(this);
        const qreal ratio = devicePixelRatioF();
        // Given once per theme and pixel ratio: a return to this page has nothing new to give.
        const QString given = QStringLiteral("%1/%2/%3/%4")
                                  .arg(static_cast<int>(theme.language))
                                  .arg(static_cast<int>(theme.brightness))
                                  .arg(theme.font.key())
                                  .arg(ratio);
        if (given == warmUpGiven_) return;
        warmUpGiven_ = given;
        FontWarmer& warmer = FontWarmer::application();
        // The party page's icons and the leading marks of the transaction list's rows.
        const QList<LineIconPicture> icons =
            PartyDetailScreen::iconsPaintedFirst(theme) + transactionMarkPictures(this);
        // The key spells out what the drawing depends on: the pixel ratio and each icon's glyph,
        // colour, size and direction. The colour is written in hexadecimal with its alpha, opaque
        // black as ff000000, so two icons differing only in transparency get different keys.
        QString key = QStringLiteral("partyPageIcons/%1/").arg(ratio);
        for (const LineIconPicture& icon : icons) {
          key += QStringLiteral("%1:%2:%3:%4 ")
                     .arg(static_cast<int>(icon.glyph))
                     .arg(icon.color.rgba(), 0, 16)
                     .arg(icon.size)
                     .arg(icon.rightToLeft);
        }
        // The work runs later, so it holds copies and nothing of the page, which may be gone by
        // then. The same goes for the two label works below.
        warmer.addWork(key, [icons, ratio] {
          for (const LineIconPicture& icon : icons) drawLineIconAhead(icon, ratio);
        });
        // The party page's header buttons shaped (ActionButton keeps every label it shaped), as
        // the page's buttons are: in the application's font and the theme's direction.
        const QStringList labels = PartyDetailScreen::buttonLabels(theme);
        const Qt::LayoutDirection direction = theme.layoutDirection();
        warmer.addWork(QStringLiteral("partyPageButtons/%1/%2/")
                               .arg(theme.font.key())
                               .arg(static_cast<int>(direction)) +
                           labels.join(QLatin1Char('|')),
                       [labels, direction] {
                         for (const QString& label : labels) {
                           ActionButton button(ActionButton::Variant::outlined);
                           button.setLayoutDirection(direction);
                           button.setText(label);
                           // The size itself is not wanted: asking for it makes the button shape
                           // its label. The button is then discarded.
                           button.sizeHint();
                         }
                       });
        // The transaction list's type chips shaped (ChipButton keeps every label it shaped).
        const QStringList chips = TransactionsScreen::chipLabels(theme);
        // The prefix keeps this work apart from that of the header buttons, whose key has the same
        // form.
        warmer.addWork(QStringLiteral("transactionChips/%1/%2/")
                               .arg(theme.font.key())
                               .arg(static_cast<int>(direction)) +
                           chips.join(QLatin1Char('|')),
                       [chips, direction] {
                         for (const QString& label : chips) {
                           ChipButton chip;
                           chip.setLayoutDirection(direction);
                           chip.setText(label);
                           chip.sizeHint();
                         }
                       });
        warmer.addGlyphs(RowDelegate::paintedFonts(theme) << PageFrame::titleFont(theme.font),
                         rowGlyphSample(theme.language));
        // Here each font comes with its own text, unlike the call above, which gives one sample
        // for all the row and title fonts.
        for (const auto& [font, text] : PartyDetailScreen::glyphsPaintedFirst(theme)) {
          warmer.addGlyphs({font}, text);
        }
        warmer.start();
      },
      Qt::QueuedConnection);
}

// A change of direction does not resize the page, so resizeEvent() would not move the button to
// the other side.
void DashboardScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange) placeQuickEntry();
}

}  // namespace quenvar
