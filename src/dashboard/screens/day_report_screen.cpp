/*
 * Shows one business's totals and transactions for one day and makes the picture that shares them.
 * The selected business drives build(), which makes the page's widgets anew and then calls
 * follow() to listen to the day's summary. Each state that arrives updates the kept summary and
 * goes to the async view, whose callback, showSummary(), fills the totals card and the list from
 * it. Choosing another day changes the day first, then the day's row, then the subscription. The
 * widgets made by build() are null while no business is selected, and the methods that can run at
 * such a time test for that.
 */
#include "dashboard/screens/day_report_screen.h"

#include "accounts/account_providers.h"
#include "core/log_categories.h"
#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/sharing/share_preview.h"
#include "localization/app_localizations.h"
#include "localization/texts/dashboard_texts.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "ui/forms/date_picker.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/lists/held_pages.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace quenvar {

namespace t = texts::dashboard;
using namespace std::chrono;

namespace {

QFrame* tallDivider() {
  auto* holder = new QFrame;
  holder->setFixedHeight(24);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* line = new QFrame;
  setStyleRole(line, "role", QStringLiteral("divider"));
  line->setFixedHeight(1);
  layout->addWidget(line, 0, Qt::AlignVCenter);
  return holder;
}

// None, one and several have texts of their own; only the last carries a number, written in the
// digits that the context widget displays.
QString countText(const QWidget* context, AppLanguage language, std::size_t n) {
  if (n == 0) return textFor(language, t::noTransactions);
  if (n == 1) return textFor(language, t::oneTransaction);
  return textFor(language, t::transactions,
                 {{"count", displayCountUtf8(context, static_cast<std::int64_t>(n))}});
}

// label · party · category, as the picture and the page's rows show a transaction.
QString rowTitle(AppLanguage language, const TransactionSummary& trx) {
  std::string joined = transactionTypeLabel(lookupAppLocalizations(language), trx.type);
  // The customer is taken when there is one, else the supplier. A missing part adds no separator,
  // so a transaction without party and category is just its type's label.
  const OptionalText party = trx.customerName ? trx.customerName : trx.supplierName;
  const std::string_view separator = partSeparator(language);
  if (party) joined += std::string(separator) + *party;
  if (trx.categoryName) joined += std::string(separator) + *trx.categoryName;
  return QString::fromStdString(joined);
}

}  // namespace

// Makes the finished texts and colours of one list row. They are fixed in the language and digits
// of `context` at the time of the call, so a change of either needs the row presented again. The
// title comes from the same rowTitle as in the picture, which keeps the two alike.
PaintedRow dayReportRow(const QWidget* context, const TransactionSummary& trx) {
  PaintedRow row;
  row.key = QStringLiteral("dayReport.trx.") + QString::fromStdString(trx.id);
  const QColor color = transactionColor(context, trx.type);
  row.glyph = transactionGlyph(trx.type);
  row.accent = color;
  row.title = rowTitle(languageOf(context), trx);
  row.struckOut = trx.isReversed();
  row.amount = isolateLtr(formatMoney(context, trx.amount, trx.currencyCode, false));
  row.amountColor = color;
  return row;
}

// ---- DayReportContent --------------------------------------------------------------------------

DayReportContent::DayReportContent(const BusinessSummary& business, const DaySummary& summary,
                                   Rows rows, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dayReport.content"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
  QLabel* name = styledLabel(QString::fromStdString(business.name), "titleLarge");
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  column_->addWidget(name);
  heading_ = styledLabel(QString(), "bodyMedium");
  heading_->setObjectName(QStringLiteral("dayReport.heading"));
  heading_->setAlignment(Qt::AlignCenter);
  column_->addWidget(heading_);
  column_->addWidget(tallDivider());
  // One line of totals. `shown` is the address of the member that receives the new MoneyText,
  // through which setSummary later changes the amount in place.
  struct Total {
    const Text* label;
    const Decimal* amount;
    MoneyText** shown;
    const char* key;
    bool strong;
  };
  // The table points into `summary` and is used only within this constructor, so it need not
  // outlive it.
  const Total totals[] = {{&t::sales, &summary.sales, &sales_, "dayReport.sales", false},
                          {&t::moneyIn, &summary.moneyIn, &moneyIn_, "dayReport.in", false},
                          {&t::moneyOut, &summary.moneyOut, &moneyOut_, "dayReport.out", false},
                          {&t::cashInHand, &summary.cashInHand, &cashInHand_, "dayReport.cash",
                           true}};
  for (const Total& total : totals) {
    auto* row = new QHBoxLayout;
    QLabel* label =
        styledLabel(QString(), "bodyMedium", {}, total.strong ? QStringLiteral("600") : QString());
    bindText(label, *total.label);
    row->addWidget(label, 1);
    auto* money = new MoneyText(*total.amount, summary.currency);
    money->setObjectName(QString::fromLatin1(total.key));
    row->addWidget(money);
    *total.shown = money;
    column_->addLayout(row);
  }
  column_->addWidget(tallDivider());
  count_ = styledLabel(QString(), "titleSmall");
  count_->setObjectName(QStringLiteral("dayReport.count"));
  column_->addWidget(count_);
  column_->addSpacing(4);
  // Needs the heading and the count label made above. It comes after the count is in the column,
  // so that the note for an empty day is appended below it.
  showDayAndCount(summary);
  // The page passes none, because its list paints the transactions; the shared picture needs a
  // widget for each.
  if (rows == Rows::none) return;
  for (const TransactionSummary& trx : summary.transactions) column_->addWidget(row(trx));
}

// Changes the figures in place and leaves the business name and any row widgets as they were made.
// It therefore suits contents made with Rows::none for the same business, as the page's card is.
void DayReportContent::setSummary(const DaySummary& summary) {
  sales_->setAmount(summary.sales, summary.currency);
  moneyIn_->setAmount(summary.moneyIn, summary.currency);
  moneyOut_->setAmount(summary.moneyOut, summary.currency);
  cashInHand_->setAmount(summary.cashInHand, summary.currency);
  showDayAndCount(summary);
}

void DayReportContent::showDayAndCount(const DaySummary& summary) {
  const year_month_day date = summary.date;
  QLabel* heading = heading_;
  // The binding holds the date and the label by value, not the summary, so it does not depend on
  // how long the summary lives.
  bindText(heading_, [heading, date](AppLanguage language) {
    return textFor(language, t::dayReport) + QString::fromUtf8(partSeparator(language)) +
           formatDate(heading, date);
  });
  const std::size_t n = summary.transactions.size();
  QLabel* count = count_;
  bindText(count_, [count, n](AppLanguage language) { return countText(count, language, n); });
  if (n > 0) {
    // The member is null before the label is gone, so a later empty day makes a new one. Going
    // from an empty day to another empty day keeps the label that is there.
    delete std::exchange(empty_, nullptr);
  } else if (empty_ == nullptr) {
    empty_ = styledLabel(QString(), "bodyMedium", QStringLiteral("muted"));
    empty_->setObjectName(QStringLiteral("dayReport.empty"));
    bindText(empty_, t::noTransactionsYet);
    column_->addWidget(empty_);
  }
}

// The widget form of a transaction, used for the picture. It shows the same glyph, colour and
// title as the painted row of dayReportRow.
QWidget* DayReportContent::row(const TransactionSummary& trx) {
  // Each widget is made inside its parent: one put into a parent later takes the parent's style
  // again, with every widget under it.
  auto* row = new TappableFrame(this);
  row->setObjectName(QStringLiteral("dayReport.trx.") + QString::fromStdString(trx.id));
  row->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(8);
  const QColor color = transactionColor(this, trx.type);
  auto* icon = new QLabel(row);
  icon->setPixmap(lineIcon(transactionGlyph(trx.type), color, 18).pixmap(18));
  layout->addWidget(icon);
  // Word-wrapped, as a long party or category name needs; the layout asks its height often.
  auto* text = new WrappedLabel(QString(), row);
  setStyleRole(text, "textStyle", QStringLiteral("bodyMedium"));
  text->setObjectName(QStringLiteral("text"));
  QFont font = text->font();
  // A reversed transaction stays in the day and is struck through, as it is in the list.
  font.setStrikeOut(trx.isReversed());
  text->setFont(font);
  // The transaction is captured as a copy, because the binding can outlive the summary it came
  // from.
  bindText(text, [trx](AppLanguage language) { return rowTitle(language, trx); });
  layout->addWidget(text, 1);
  MoneyStyle style;
  style.color = color;
  style.role = TextRole::bodyMedium;
  auto* amount = new MoneyText(trx.amount, trx.currencyCode, style, row);
  amount->setObjectName(QStringLiteral("amount"));
  layout->addWidget(amount);
  // The frame is a tappable one, but here it is for display: it takes neither the keyboard focus
  // nor the mouse.
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  return row;
}

// ---- DayReportScreen ---------------------------------------------------------------------------

DayReportScreen::DayReportScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      clock_(container.read(clockProvider)),
      day_(clock_->today()) {
  auto* body = new QWidget;
  body_ = new QVBoxLayout(body);
  // The list keeps its own side padding; the day's row takes the same.
  body_->setContentsMargins(0, 8, 0, 0);
  body_->setSpacing(8);
  share_ = new QToolButton;
  share_->setObjectName(QStringLiteral("dayReport.share"));
  share_->setAutoRaise(true);
  bindLineIcon(share_, LineGlyph::share,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurface; },
               share_->iconSize().width());
  bindToolTip(share_, t::share);
  // Hidden until a summary has arrived, as there is nothing to share before that.
  share_->hide();
  connect(share_, &QToolButton::clicked, this,
          [this] { startAction(this, appLog(), "the day report's share", share()); });
  PageFrame::Options options;
  options.router = &router;
  options.actions.append(share_);
  auto* page = new PageFrame(t::dayReport, body, options);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The page must be complete by now: the subscription below fires at once and runs build() from
  // inside the constructor, which uses both the body and the share button.
  outer->addWidget(page);
  // The selected business may arrive after the page is made (the business list loads).
  businessSubscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { build(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DayReportScreen::build(const std::optional<BusinessSummary>& business) {
  // The flag lets the first call through even without a business. Otherwise "none" would equal the
  // initial value and the spinner would not be made.
  if (built_ && business == business_) return;
  built_ = true;
  business_ = business;
  // Ends the listening to the former business's day before the view that its callback uses is
  // taken away.
  subscription_ = Subscription();
  summary_.reset();
  share_->hide();
  // Cleared before clearRows removes the widgets they point to, so that the null tests in
  // refreshDay, refreshRows and follow hold. The share button sits in the page frame and survives
  // the rebuild.
  date_ = nullptr;
  next_ = nullptr;
  view_ = nullptr;
  rows_ = nullptr;
  list_ = nullptr;
  header_ = nullptr;
  totals_ = nullptr;
  clearRows(body_);
  // Without a business there is no key to ask for, so nothing is listened to; the next selection
  // calls build() again.
  if (!business_) {
    body_->addWidget(new BusySpinner, 1, Qt::AlignCenter);
    return;
  }
  auto* dayRow = new QHBoxLayout;
  auto* previous = new QToolButton;
  previous->setObjectName(QStringLiteral("dayReport.previous"));
  previous->setAutoRaise(true);
  bindToolTip(previous, t::previousDay);
  connect(previous, &QToolButton::clicked, this, [this] { shift(-1); });
  dayRow->addWidget(previous);
  date_ = new QPushButton;
  date_->setObjectName(QStringLiteral("dayReport.date"));
  setStyleRole(date_, "variant", QStringLiteral("text"));
  connect(date_, &QPushButton::clicked, this,
          [this] { startAction(this, appLog(), "the day report's day choice", pick()); });
  dayRow->addWidget(date_, 1);
  next_ = new QToolButton;
  next_->setObjectName(QStringLiteral("dayReport.next"));
  next_->setAutoRaise(true);
  bindToolTip(next_, t::nextDay);
  connect(next_, &QToolButton::clicked, this, [this] { shift(1); });
  dayRow->addWidget(next_);
  auto* dayRowWidget = new QWidget;
  dayRow->setContentsMargins(PagedListView::kSidePadding, 0, PagedListView::kSidePadding, 0);
  dayRowWidget->setLayout(dayRow);
  body_->addWidget(dayRowWidget);

  // The totals on their card over the day's rows, which the view paints: the card scrolls with
  // them.
  auto* header = new QWidget;
  header_ = new QVBoxLayout(header);
  header_->setContentsMargins(0, 0, 0, 8);
  list_ = new PagedListView(new RowDelegate(
      {.gap = 0, .sidePadding = 12, .mark = 40, .largeTitle = false, .card = true}));
  list_->setObjectName(QStringLiteral("dayReport.list"));
  // The model goes with the list when another business rebuilds the page.
  rows_ = new PagedListModel(kDayReportPageSize, list_);
  // Rows are made from their records on demand, with this page as the context for language, digits
  // and theme.
  rows_->setPresenter([this](const QVariant& record) {
    return dayReportRow(this, record.value<TransactionSummary>());
  });
  list_->setModel(rows_);
  list_->setHeader(header);
  list_->setBottomRoom(16);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    const QVariant record = index.data(PagedListModel::RecordRole);
    // An index that carries no record opens nothing.
    if (record.isValid()) router_.go(transactionRoute(record.value<TransactionSummary>().id));
  });
  // The first callback ignores its argument, because follow() stores the same summary in the
  // member before it shows the state. The second, the retry, invalidates the provider without a
  // key, so it is not limited to the day on screen.
  view_ = new AsyncView<std::shared_ptr<const DaySummary>>(
      list_, [this](const std::shared_ptr<const DaySummary>&) { showSummary(); },
      [this] { container_.invalidate(daySummaryProvider); });
  body_->addWidget(view_, 1);
  // follow() comes last: it may deliver a summary at once, and showSummary then needs the list,
  // its model and the header.
  refreshDay();
  follow();
}

void DayReportScreen::showSummary() {
  // There may be no summary to show yet, and everything below reads it.
  if (!summary_) return;
  const DaySummary& summary = *summary_;
  if (totals_ != nullptr) {
    // Another day, or the same one read again: the card made for the first stays, polished and
    // laid out, and shows the new figures.
    totals_->setSummary(summary);
  } else {
    // Made from the outside in, each widget inside its parent: one put into a parent later takes
    // the parent's style again, with every widget under it.
    QFrame* card = homeCard(QStringLiteral("dayReport.card"));
    // `header_` is a layout, so its parent widget is the list's header, inside which the card is
    // made.
    card->setParent(header_->parentWidget());
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 16, 16, 16);
    totals_ = new DayReportContent(*business_, summary, DayReportContent::Rows::none, card);
    inner->addWidget(totals_);
    header_->addWidget(card);
  }
  // The rows are the kept summary's transactions, made records a page at a time as the list asks
  // for them: a busy day's thousand transactions are not copied again for the list.
  std::shared_ptr<const std::vector<TransactionSummary>> transactions(summary_,
                                                                      &summary_->transactions);
  // The pointer made above shares ownership of the whole summary while pointing at its
  // transactions. The list can go on reading them after the page has moved to another summary.
  if (shownDay_ == day_) {
    // The same day again (a write): the place and the chosen row stay.
    reloadHeld(*rows_, std::move(transactions));
    return;
  }
  // Another day starts at its card, not where the last one was left.
  shownDay_ = day_;
  restartHeld(*rows_, std::move(transactions));
  // Done after the model has been started again, so that the position belongs to the new day's
  // rows.
  list_->scrollToTop();
}

namespace {

// What the page follows of the day's summary: its state and the value the provider shares (a
// busy day holds a thousand transactions; they are kept, not copied, and compared by address).
struct SummaryState {
  bool loading = true;
  std::exception_ptr error;
  std::shared_ptr<const DaySummary> value;
  // The value and the error are both compared by identity. Two summaries with equal figures, or
  // two separate failures with the same message, are therefore different states.
  bool operator==(const SummaryState&) const = default;
};

// A state can hold a value and be loading or failed at the same time, so the three are copied
// independently; a null pointer stands for no value yet.
SummaryState summaryState(const AsyncValue<std::shared_ptr<const DaySummary>>& value) {
  return {value.isLoading(), value.error(), value.hasValue() ? *value.value() : nullptr};
}

}  // namespace

void DayReportScreen::follow() {
  // Called again by setDay, which can run while no business is selected; the new day is then
  // picked up when build() calls this.
  if (!business_ || view_ == nullptr) return;
  const DaySummaryKey key{business_->id, business_->baseCurrencyCode, day_};
  // Drops the former day's figures at once, so they can neither be taken for the new day's nor be
  // shared under its file name.
  summary_.reset();
  share_->hide();
  // Assigning the new subscription lets go of the former day's. The callback runs once
  // immediately, with whatever state the provider has by then.
  subscription_ = container_.listen(
      daySummaryProvider(key).select(summaryState),
      [this](const SummaryState& state) {
        // While the day is read again the summary kept stays shown.
        if (state.value != nullptr && (!state.loading || !summary_)) summary_ = state.value;
        using Shown = AsyncValue<std::shared_ptr<const DaySummary>>;
        // Whenever the state has a value, the kept summary is set by now. On a first read there is
        // no value and the view gets plain loading. When the day is read again it gets the kept
        // summary marked as loading, and the new one replaces it once loading ends. An error is
        // laid over whichever of the two applies.
        Shown shown = state.value != nullptr ? Shown::data(summary_) : Shown::loading();
        if (state.error) shown = shown.withError(state.error);
        if (state.loading) shown = shown.asLoading();
        view_->show(shown);
        share_->setVisible(summary_ != nullptr);
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DayReportScreen::refreshDay() {
  if (date_ == nullptr) return;
  date_->setText(formatDate(this, day_));
  // Compared as day counts, against the clock's present day. On today's date the button is off, so
  // stepping forward stops there.
  next_->setEnabled(sys_days{day_} < sys_days{clock_->today()});
  // The arrows are plain characters and do not turn with the layout: "previous" must point to the
  // right in a right-to-left page and to the left otherwise.
  const bool rtl = isRightToLeft();
  // No member holds this button, so it is looked up by its object name, which must stay the same
  // as in build().
  if (auto* previous = findChild<QToolButton*>(QStringLiteral("dayReport.previous"))) {
    previous->setText(rtl ? QStringLiteral("\u203A") : QStringLiteral("\u2039"));
  }
  next_->setText(rtl ? QStringLiteral("\u2039") : QStringLiteral("\u203A"));
}

void DayReportScreen::setDay(year_month_day day) {
  // The same day again does nothing, which spares a fresh subscription and keeps the figures on
  // screen.
  if (day == day_) return;
  // Set before the two calls, as both read it. The day is not checked against today here; the date
  // picker's upper limit and the disabled button see to that.
  day_ = day;
  refreshDay();
  follow();
}

void DayReportScreen::shift(int days) {
  // Goes through a day count, so month and year ends need no care: one day back from 1 March 2024
  // is 29 February 2024.
  setDay(year_month_day{sys_days{day_} + std::chrono::days{days}});
}

QString DayReportScreen::pictureFileName() const {
  return QString::fromStdString(dayReportFileName(day_));
}

QCoro::Task<void> DayReportScreen::pick() {
  // The page may be destroyed while the picker is open. The pointer turns null in that case, and
  // after the wait only locals are used to find out.
  QPointer<DayReportScreen> self(this);
  // The picker receives the clock by reference, so this copy keeps it alive until the picker has
  // finished.
  std::shared_ptr<const Clock> clock = clock_;
  std::optional<year_month_day> chosen =
      co_await pickDate(this, day_, std::nullopt, clock->today(), *clock);
  // A cancelled choice gives no date and leaves the day as it is.
  if (self && chosen) self->setDay(*chosen);
}

QCoro::Task<void> DayReportScreen::share() {
  // Both are dereferenced below, and the business can change between the click and this call.
  if (!summary_ || !business_) co_return;
  // A second content, with a widget for every transaction, since the page's card has no rows. It
  // is separate from the card, so later calls of setSummary do not reach it. Nothing of the page
  // is used after the wait, which is why no guard is held here.
  auto* content = new DayReportContent(*business_, *summary_, DayReportContent::Rows::every);
  co_await showSharePreview(this, container_.read(channelRegistryProvider), content,
                            pictureFileName(), t::dayReport);
}

void DayReportScreen::refreshRows() {
  if (list_ == nullptr) return;
  // The rows hold finished strings, so another language, digit form or calendar shows only after
  // they are made again.
  list_->presentAgain();
}

void DayReportScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another digit preference or calendar draws the amounts again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { refreshRows(); });
  }
}

void DayReportScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const QEvent::Type type = event->type();
  // Such an event can arrive before build() has made the day's row, or while no business is
  // selected; the date button is then null. The date and the list rows are plain strings, so they
  // are written again here, and a change of direction also swaps the arrows.
  if (date_ != nullptr && (type == QEvent::LanguageChange || type == QEvent::LocaleChange ||
                           type == QEvent::LayoutDirectionChange)) {
    refreshDay();
    refreshRows();
  }
}

}  // namespace quenvar
