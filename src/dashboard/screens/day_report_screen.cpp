#include "dashboard/screens/day_report_screen.h"

#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/share_preview.h"
#include "localization/app_localizations.h"
#include "localization/texts/dashboard_texts.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "ui/app_language.h"
#include "ui/bidi_text.h"
#include "ui/card_list.h"
#include "ui/date_picker.h"
#include "ui/display_prefs.h"
#include "ui/line_icons.h"
#include "ui/page_frame.h"
#include "ui/quenvar_theme.h"
#include "ui/router.h"
#include "ui/scroll_paging.h"
#include "ui/text_binding.h"
#include "ui/wrapped_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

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

QString countText(const QWidget* context, AppLanguage language, std::size_t n) {
  if (n == 0) return textFor(language, t::noTransactions);
  if (n == 1) return textFor(language, t::oneTransaction);
  return textFor(language, t::transactions,
                 {{"count", displayCountUtf8(context, static_cast<std::int64_t>(n))}});
}

}  // namespace

// ---- DayReportContent --------------------------------------------------------------------------

DayReportContent::DayReportContent(const BusinessSummary& business, const DaySummary& summary,
                                   Open open, std::size_t rowsPerPage, QWidget* parent)
    : QWidget(parent), open_(std::move(open)), rowsPerPage_(std::max<std::size_t>(rowsPerPage, 1)) {
  setObjectName(QStringLiteral("dayReport.content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* name = styledLabel(QString::fromStdString(business.name), "titleLarge");
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  column->addWidget(name);
  QLabel* heading = styledLabel(QString(), "bodyMedium");
  heading->setObjectName(QStringLiteral("dayReport.heading"));
  heading->setAlignment(Qt::AlignCenter);
  const year_month_day date = summary.date;
  bindText(heading, [heading, date](AppLanguage language) {
    return textFor(language, t::dayReport) + QString::fromUtf8(partSeparator(language)) +
           formatDate(heading, date);
  });
  column->addWidget(heading);
  column->addWidget(tallDivider());
  struct Total {
    const Text* label;
    const Decimal* amount;
    const char* key;
    bool strong;
  };
  const Total totals[] = {{&t::sales, &summary.sales, "dayReport.sales", false},
                          {&t::moneyIn, &summary.moneyIn, "dayReport.in", false},
                          {&t::moneyOut, &summary.moneyOut, "dayReport.out", false},
                          {&t::cashInHand, &summary.cashInHand, "dayReport.cash", true}};
  for (const Total& total : totals) {
    auto* row = new QHBoxLayout;
    QLabel* label =
        styledLabel(QString(), "bodyMedium", {}, total.strong ? QStringLiteral("600") : QString());
    bindText(label, *total.label);
    row->addWidget(label, 1);
    auto* money = new MoneyText(*total.amount, summary.currency);
    money->setObjectName(QString::fromLatin1(total.key));
    row->addWidget(money);
    column->addLayout(row);
  }
  column->addWidget(tallDivider());
  QLabel* count = styledLabel(QString(), "titleSmall");
  count->setObjectName(QStringLiteral("dayReport.count"));
  const std::size_t n = summary.transactions.size();
  bindText(count, [count, n](AppLanguage language) { return countText(count, language, n); });
  column->addWidget(count);
  column->addSpacing(4);
  if (n == 0) {
    QLabel* empty = styledLabel(QString(), "bodyMedium", QStringLiteral("muted"));
    empty->setObjectName(QStringLiteral("dayReport.empty"));
    bindText(empty, t::noTransactionsYet);
    column->addWidget(empty);
  }
  rows_ = new QVBoxLayout;
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(column->spacing());
  column->addLayout(rows_);
  if (n <= rowsPerPage_) {
    for (const TransactionSummary& trx : summary.transactions) rows_->addWidget(row(trx));
    return;
  }
  // Rows cost far more to make than to read: the page shows a screenful and a little more, and
  // keeps the rest to make as the list is scrolled (or with the button, from the keyboard).
  transactions_ = summary.transactions;
  more_ = nextPageButton(QStringLiteral("dayReport.more"));
  bindText(more_, t::moreTransactions);
  connect(more_, &QPushButton::clicked, this, [this] { showMore(); });
  column->addWidget(more_, 0, Qt::AlignHCenter);
  showMore();
}

std::size_t DayReportContent::shownRows() const { return static_cast<std::size_t>(rows_->count()); }

bool DayReportContent::hasMore() const { return shownRows() < transactions_.size(); }

void DayReportContent::showMore() {
  if (!hasMore()) return;
  const std::size_t first = shownRows();
  const std::size_t end = std::min(transactions_.size(), first + rowsPerPage_);
  QWidget* firstAdded = nullptr;
  for (std::size_t i = first; i < end; ++i) {
    QWidget* added = row(transactions_[i]);
    if (firstAdded == nullptr) firstAdded = added;
    rows_->addWidget(added);
  }
  if (hasMore()) return;
  // The button goes with the last page; the keyboard's focus goes on to the rows it brought.
  const bool focused = more_->hasFocus();
  more_->hide();
  if (focused && open_) firstAdded->setFocus(Qt::TabFocusReason);
}

QWidget* DayReportContent::row(const TransactionSummary& trx) {
  // Each widget is made inside its parent: one put into a parent later takes the parent's style
  // again, with every widget under it.
  auto* row = new TappableFrame(this);
  row->setObjectName(QStringLiteral("dayReport.trx.") + QString::fromStdString(trx.id));
  if (!open_) row->setFocusPolicy(Qt::NoFocus);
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
  font.setStrikeOut(trx.isReversed());
  text->setFont(font);
  bindText(text, [trx](AppLanguage language) {
    std::string joined = transactionTypeLabel(lookupAppLocalizations(language), trx.type);
    const OptionalText party = trx.customerName ? trx.customerName : trx.supplierName;
    const std::string_view separator = partSeparator(language);
    if (party) joined += std::string(separator) + *party;
    if (trx.categoryName) joined += std::string(separator) + *trx.categoryName;
    return QString::fromStdString(joined);
  });
  layout->addWidget(text, 1);
  MoneyStyle style;
  style.color = color;
  style.role = TextRole::bodyMedium;
  auto* amount = new MoneyText(trx.amount, trx.currencyCode, style, row);
  amount->setObjectName(QStringLiteral("amount"));
  layout->addWidget(amount);
  if (open_) {
    const std::string id = trx.id;
    connect(row, &TappableFrame::tapped, this, [this, id] { open_(id); });
  } else {
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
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
  body_->setContentsMargins(16, 8, 16, 16);
  body_->setSpacing(8);
  share_ = new QToolButton;
  share_->setObjectName(QStringLiteral("dayReport.share"));
  share_->setAutoRaise(true);
  share_->setIcon(lineIcon(LineGlyph::share, themeOf(this).scheme.onSurface, 22));
  bindToolTip(share_, t::share);
  share_->hide();
  connect(share_, &QToolButton::clicked, this, [this] { share(); });
  PageFrame::Options options;
  options.router = &router;
  options.actions.append(share_);
  auto* page = new PageFrame(t::dayReport, body, options);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);
  // The selected business may arrive after the page is made (the business list loads).
  businessSubscription_ = container.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { build(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DayReportScreen::build(const std::optional<BusinessSummary>& business) {
  if (built_ && business == business_) return;
  built_ = true;
  business_ = business;
  subscription_ = Subscription();
  summary_.reset();
  share_->hide();
  date_ = nullptr;
  next_ = nullptr;
  view_ = nullptr;
  clearRows(body_);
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
  connect(date_, &QPushButton::clicked, this, [this] { pick(); });
  dayRow->addWidget(date_, 1);
  next_ = new QToolButton;
  next_->setObjectName(QStringLiteral("dayReport.next"));
  next_->setAutoRaise(true);
  bindToolTip(next_, t::nextDay);
  connect(next_, &QToolButton::clicked, this, [this] { shift(1); });
  dayRow->addWidget(next_);
  auto* dayRowWidget = new QWidget;
  dayRow->setContentsMargins(0, 0, 0, 0);
  dayRowWidget->setLayout(dayRow);
  body_->addWidget(dayRowWidget);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("dayReport.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  view_ = new AsyncView<DaySummary>(
      [this](const DaySummary& summary) {
        // Made from the outside in, each widget inside its parent (see DayReportContent::row).
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        QFrame* card = homeCard(QStringLiteral("dayReport.card"));
        card->setParent(holder);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(16, 16, 16, 16);
        content_ = new DayReportContent(
            *business_, summary,
            [this](const std::string& id) { router_.go(transactionRoute(id)); },
            kDayReportRowsPerPage, card);
        inner->addWidget(content_);
        holderLayout->addWidget(card);
        holderLayout->addStretch(1);
        return holder;
      },
      [this] { container_.invalidate(daySummaryProvider); });
  scroll->setWidget(view_);
  followListEnd(scroll, this, [this] {
    if (content_) content_->showMore();
  });
  body_->addWidget(scroll, 1);
  refreshDay();
  follow();
}

void DayReportScreen::follow() {
  if (!business_ || view_ == nullptr) return;
  const DaySummaryKey key{business_->id, business_->baseCurrencyCode, day_};
  summary_.reset();
  share_->hide();
  subscription_ = container_.listen(
      daySummaryProvider(key),
      [this](const AsyncValue<DaySummary>& value) {
        view_->show(value);
        if (value.hasValue()) summary_ = *value.value();
        share_->setVisible(summary_.has_value());
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DayReportScreen::refreshDay() {
  if (date_ == nullptr) return;
  date_->setText(formatDate(this, day_));
  next_->setEnabled(sys_days{day_} < sys_days{clock_->today()});
  const bool rtl = isRightToLeft();
  if (auto* previous = findChild<QToolButton*>(QStringLiteral("dayReport.previous"))) {
    previous->setText(rtl ? QStringLiteral("\u203A") : QStringLiteral("\u2039"));
  }
  next_->setText(rtl ? QStringLiteral("\u2039") : QStringLiteral("\u203A"));
}

void DayReportScreen::setDay(year_month_day day) {
  if (day == day_) return;
  day_ = day;
  refreshDay();
  follow();
}

void DayReportScreen::shift(int days) {
  setDay(year_month_day{sys_days{day_} + std::chrono::days{days}});
}

QString DayReportScreen::pictureFileName() const {
  return QString::fromStdString(dayReportFileName(day_));
}

QCoro::Task<void> DayReportScreen::pick() {
  QPointer<DayReportScreen> self(this);
  std::shared_ptr<const Clock> clock = clock_;
  std::optional<year_month_day> chosen =
      co_await pickDate(this, day_, std::nullopt, clock->today(), *clock);
  if (self && chosen) self->setDay(*chosen);
}

QCoro::Task<void> DayReportScreen::share() {
  if (!summary_ || !business_) co_return;
  auto* content = new DayReportContent(*business_, *summary_);
  co_await showSharePreview(this, container_.read(channelRegistryProvider), content,
                            pictureFileName(), t::dayReport);
}

void DayReportScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const QEvent::Type type = event->type();
  if (date_ != nullptr && (type == QEvent::LanguageChange || type == QEvent::LocaleChange ||
                           type == QEvent::LayoutDirectionChange)) {
    refreshDay();
  }
}

}  // namespace quenvar
