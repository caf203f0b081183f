/*
 * Fills two cards from provider values and rebuilds their contents as those values change. Each
 * card holds a subscription whose callback also fires at subscription time, so the widgets it
 * writes to must exist before the card subscribes. The callback sorts the value into first load,
 * reload, error or data, and a reload that still has an older value leaves the card as it stands.
 * TodayCard subscribes again when the clock's day has moved on, while WhoOwesCard subscribes once,
 * in its constructor. The two free helpers at the top draw the loading and error states for both.
 */
#include "dashboard/screens/home_cards.h"

#include "businesses/screens/business_tile.h"
#include "core/describe_error.h"
#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
#include "ledger/screens/sharing/share_preview.h"
#include "localization/app_localizations.h"
#include "localization/texts/dashboard_texts.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::dashboard;

// The bar comes back without a parent: it belongs to the caller until a layout that sits on a
// widget adopts it.
QProgressBar* thinProgress() {
  auto* bar = new QProgressBar;
  // A minimum and maximum that are both 0 put a Qt progress bar in its busy state, which suits a
  // load of unknown length.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  bar->setObjectName(QStringLiteral("home.progress"));
  return bar;
}

// `context` is only asked for its language and does not become the parent. The text is fixed at
// the call, so a later message needs a new label.
QLabel* errorLine(const QWidget* context, std::exception_ptr error) {
  auto* label = new QLabel(QString::fromStdString(
      describeError(lookupAppLocalizations(languageOf(context)), error)));
  label->setWordWrap(true);
  label->setObjectName(QStringLiteral("home.error"));
  setStyleRole(label, "tone", QStringLiteral("error"));
  return label;
}

namespace {

// A figure of the Today card: its label over its unsigned amount, on a tint of its colour.
QFrame* figureTile(const Text& label, const Decimal& amount, const std::string& currency,
                   const QColor& color, const QString& key) {
  auto* tile = new QFrame;
  tile->setObjectName(key + QStringLiteral(".tile"));
  // The alpha goes on a copy, so the amount further down keeps the full colour while the
  // background gets 8% of it.
  QColor tint = color;
  tint.setAlphaF(0.08);
  tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                          .arg(tile->objectName(), cssColor(tint)));
  auto* layout = new QVBoxLayout(tile);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(4);
  QLabel* caption = styledLabel(QString(), "bodySmall");
  bindText(caption, label);
  layout->addWidget(caption);
  MoneyStyle style;
  style.color = color;
  style.role = TextRole::titleMedium;
  auto* money = new MoneyText(amount, currency, style);
  money->setObjectName(key);
  // With no minimum width and an ignored size hint, a long amount cannot force its tile wider than
  // the column it is given.
  money->setMinimumWidth(0);
  money->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(money);
  return tile;
}

}  // namespace

// ---- TodayCard ---------------------------------------------------------------------------------

TodayCard::TodayCard(StateContainer& container, Router& router, BusinessSummary business,
                     QWidget* parent)
    : QFrame(parent), container_(container), business_(std::move(business)) {
  setObjectName(QStringLiteral("home.today"));
  setStyleRole(this, "role", QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);
  auto* header = new QHBoxLayout;
  title_ = styledLabel(QString(), "titleMedium");
  title_->setObjectName(QStringLiteral("home.todayTitle"));
  title_->setWordWrap(true);
  header->addWidget(title_, 1);
  auto* dayReport = new QPushButton;
  dayReport->setObjectName(QStringLiteral("home.dayReport"));
  setStyleRole(dayReport, "variant", QStringLiteral("text"));
  dayReport->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  bindText(dayReport, t::dayReport);
  // The lambda holds the router by reference and the card keeps no copy of it, so the router must
  // outlive this button.
  connect(dayReport, &QPushButton::clicked, this,
          [&router] { router.go(QStringLiteral("/dashboard/day")); });
  header->addWidget(dayReport);
  layout->addLayout(header);
  // The changing part has a widget and layout of its own, so show() can empty it without touching
  // the title or the button.
  body_ = new QWidget;
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body_);
  // This comes last because it sets the title and may call show() at once, which needs title_,
  // body_ and bodyLayout_.
  followToday();
}

void TodayCard::followToday() {
  const std::chrono::year_month_day today = container_.read(clockProvider)->today();
  // Testing active() first means today_ is compared only after an earlier call has set it. The
  // constructor's call therefore goes on to subscribe, and later calls do so only when the date
  // differs: a card made on the 5th and shown again on the 6th moves to the 6th.
  if (subscription_.active() && today == today_) return;
  today_ = today;
  refreshTitle();
  // The day is part of the provider's key, so a new day needs a new subscription in place of the
  // old one, and today_ must be set before the key is made.
  subscription_ = container_.listen(
      daySummaryProvider(DaySummaryKey{business_.id, business_.baseCurrencyCode, today_}),
      [this](const AsyncValue<std::shared_ptr<const DaySummary>>& value) { show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Between construction and the next show event the card stays on the day in today_.
void TodayCard::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  followToday();
}

// Measures the body, not the card: the side margins of 16 each come off first, so a card 700 wide
// leaves about 668 and gets four columns, while one 660 wide leaves about 628 and gets two.
int TodayCard::figureColumns() const { return body_->width() >= 640 ? 4 : 2; }

void TodayCard::refreshTitle() {
  title_->setText(textFor(this, t::today) + partSeparator(this) + formatDate(this, today_));
}

// Handles the first load, a reload, a failure and a result in that order; the reload returns
// before anything is cleared.
void TodayCard::show(const AsyncValue<std::shared_ptr<const DaySummary>>& value) {
  if (value.isLoading() && !value.hasValue()) {
    clearRows(bodyLayout_);
    // figures_ points to the layout of a holder inside the body just cleared, so it is reset along
    // with it; resizeEvent() would otherwise use the old pointer.
    figures_ = nullptr;
    bodyLayout_->addWidget(thinProgress());
    return;
  }
  if (value.isLoading()) return;  // keep the figures while a newer summary loads
  clearRows(bodyLayout_);
  figures_ = nullptr;
  // The error is tested before the value is read, so a state carrying both shows the error line
  // rather than the figures.
  if (value.hasError()) {
    bodyLayout_->addWidget(errorLine(this, value.error()));
    return;
  }
  // One star opens the optional-like value, the other the shared pointer. The reference is used
  // only during this call, while `value` is there to keep the summary.
  const DaySummary& summary = **value.value();
  auto* holder = new QWidget;
  // The column count starts from the present width, and resizeEvent() corrects it from then on.
  figures_ = new FlowLayout(holder, 8, figureColumns());
  figures_->addWidget(figureTile(t::sales, summary.sales, summary.currency,
                                 moneyColor(this, MoneyTone::warning), "today.sales"));
  figures_->addWidget(figureTile(t::moneyIn, summary.moneyIn, summary.currency,
                                 moneyColor(this, MoneyTone::income), "today.in"));
  figures_->addWidget(figureTile(t::moneyOut, summary.moneyOut, summary.currency,
                                 moneyColor(this, MoneyTone::expense), "today.out"));
  figures_->addWidget(figureTile(t::cashInHand, summary.cashInHand, summary.currency,
                                 themeOf(this).scheme.primary, "today.cash"));
  bodyLayout_->addWidget(holder);
}

void TodayCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // No flow layout exists while the progress bar or an error fills the body, so there may be
  // nothing to adjust.
  if (figures_ != nullptr) figures_->setColumns(figureColumns());
}

void TodayCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
    // The title is joined from translated text and a formatted date and set as a plain string, so
    // it must be put together again here.
    refreshTitle();
  }
}

// ---- WhoOwesCard -------------------------------------------------------------------------------

WhoOwesCard::WhoOwesCard(StateContainer& container, Router& router, BusinessSummary business,
                         QWidget* parent)
    : QFrame(parent), container_(container), router_(router), business_(std::move(business)) {
  setObjectName(QStringLiteral("home.whoOwes"));
  setStyleRole(this, "role", QStringLiteral("card"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(16, 12, 16, 12);
  layout_->setSpacing(6);
  // layout_ must be in place before this, since the callback may run during the call.
  subscription_ = container.listen(
      customersWhoOweProvider(business_.id),
      [this](const AsyncValue<std::vector<Party>>& value) { show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// The whole card, heading included, is rebuilt for each new state; only a reload with customers
// already at hand returns early and keeps the rows.
void WhoOwesCard::show(const AsyncValue<std::vector<Party>>& value) {
  if (value.isLoading() && value.hasValue()) return;
  clearRows(layout_);
  if (value.isLoading()) {
    layout_->addSpacing(8);
    layout_->addWidget(thinProgress());
    layout_->addSpacing(8);
    return;
  }
  if (value.hasError()) {
    layout_->addWidget(errorLine(this, value.error()));
    return;
  }
  const std::vector<Party>& owing = *value.value();
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* title = styledLabel(QString(), "titleMedium");
  bindText(title, t::whoOwes);
  titles->addWidget(title);
  QLabel* count = styledLabel(QString(), "bodySmall", QStringLiteral("muted"));
  count->setObjectName(QStringLiteral("whoOwes.count"));
  count->setWordWrap(true);
  // The count is copied out because the text binding below outlives this call, whereas `owing` is
  // just a reference into the value.
  const std::size_t n = owing.size();
  // The digits are the card's: the label has no parent yet, and a list that comes after the
  // page was made (a change of the book) would find no digit choice above it.
  bindText(count, [this, n](AppLanguage language) {
    if (n == 0) return textFor(language, t::nobodyOwes);
    if (n == 1) return textFor(language, t::oneCustomer);
    return textFor(language, t::customers,
                   {{"count", displayCountUtf8(this, static_cast<std::int64_t>(n))}});
  });
  titles->addWidget(count);
  header->addLayout(titles, 1);
  if (n > 0) {
    Decimal total;
    // Adds up every customer who owes, not only the five shown, and uses the base balances because
    // the rows may be in different currencies. The amounts in the rows therefore need not add up
    // to this total.
    for (const Party& p : owing) total += p.baseBalance;
    MoneyStyle style;
    style.color = moneyColor(this, MoneyTone::warning);
    style.role = TextRole::titleMedium;
    auto* sum = new MoneyText(total, business_.baseCurrencyCode, style);
    sum->setObjectName(QStringLiteral("whoOwes.total"));
    header->addWidget(sum, 0, Qt::AlignVCenter);
  }
  auto* headerWidget = new QWidget;
  headerWidget->setLayout(header);
  // As the layout of a widget, the header would otherwise take the style's default margins and sit
  // indented against the rows.
  header->setContentsMargins(0, 0, 0, 0);
  layout_->addWidget(headerWidget);

  // The permission decides only whether the reminder button appears; the row and its amount are
  // shown either way.
  const bool canRemind = BusinessPermissions::can(business_, "customers.read");
  // The template argument is spelled out because 5 is an int and n a std::size_t, which std::min
  // cannot deduce together. With n = 3 this gives three rows, with n = 0 none.
  for (std::size_t i = 0; i < std::min<std::size_t>(5, n); ++i) {
    const Party& customer = owing[i];
    const QString id = QString::fromStdString(customer.id);
    auto* trailing = new QWidget;
    auto* end = new QHBoxLayout(trailing);
    end->setContentsMargins(0, 0, 0, 0);
    const Decimal owed = owedAmount(customer);
    MoneyStyle style;
    style.color = balanceColor(this, owed);
    auto* amount = new MoneyText(owed, customer.currencyCode, style);
    amount->setObjectName(QStringLiteral("whoOwes.amount.") + id);
    end->addWidget(amount);
    if (canRemind) {
      auto* reminder = new QToolButton;
      reminder->setObjectName(QStringLiteral("whoOwes.remind.") + id);
      bindLineIcon(reminder, LineGlyph::chat,
                   [](const QuenvarTheme& theme) { return theme.scheme.primary; });
      reminder->setAutoRaise(true);
      bindToolTip(reminder, t::sendReminder);
      // The customer is captured by value, since a click comes long after the list behind `owing`
      // may have been replaced.
      connect(reminder, &QToolButton::clicked, this, [this, customer] { remind(customer); });
      end->addWidget(reminder);
    }
    auto* row = new PartyRow(customer, QStringLiteral("whoOwes.") + id, trailing);
    connect(row, &PartyRow::tapped, this,
            [this, id] { router_.go(QStringLiteral("/customers/") + id); });
    layout_->addWidget(row);
  }
  // Exactly five customers fit without the button; a sixth brings it in while the rows stay at
  // five.
  if (n > 5) {
    auto* seeAll = new QPushButton;
    seeAll->setObjectName(QStringLiteral("whoOwes.seeAll"));
    setStyleRole(seeAll, "variant", QStringLiteral("text"));
    bindText(seeAll, t::seeAll);
    connect(seeAll, &QPushButton::clicked, this,
            [this] { router_.go(QStringLiteral("/customers")); });
    layout_->addWidget(seeAll, 0, Qt::AlignRight);
  }
}

void WhoOwesCard::remind(const Party& customer) {
  // The text is written at the click, with the display options then in force, but from the
  // customer as copied when the row was built.
  const std::string text =
      paymentReminderText(DisplayPrefs::optionsOf(this), business_.name, customer);
  try {
    sendWhatsAppMessage(*container_.read(channelRegistryProvider), text, customer.phone);
  } catch (const std::exception& error) {
    // Neither WhatsApp nor the share sheet took it: said, not thrown out of the click.
    showMessage(this, QString::fromStdString(describeError(l10nOf(this), error)), true);
  }
}

}  // namespace quenvar
