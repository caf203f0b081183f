#include "dashboard/screens/local_views.h"

#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "dashboard/screens/home_cards.h"
#include "ledger/local/minor.h"
#include "localization/texts/accounting_texts.h"
#include "localization/texts/dashboard_texts.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/decimal_column.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/router.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::dashboard;

namespace {

Decimal fromMinor(std::int64_t minor) { return Decimal::fromScaled(minor, 4); }

MoneyText* plainMoney(std::int64_t minor, const std::string& currency, const QString& key) {
  auto* money = new MoneyText(fromMinor(minor), currency);
  money->setObjectName(key);
  return money;
}

// The widest the device trial balance's table grows.
constexpr int kTrialBalanceWidth = 880;

QFrame* divider() {
  auto* line = new QFrame;
  setStyleRole(line, "role", QStringLiteral("divider"));
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// ---- DeviceDashboardFigures --------------------------------------------------------------------

DeviceDashboardFigures::DeviceDashboardFigures(StateContainer& container, BusinessSummary business,
                                               QWidget* parent)
    : QWidget(parent), business_(std::move(business)) {
  setObjectName(QStringLiteral("device.figures"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto card = [&](const Text& label, const QString& key, MoneyText** amount) {
    QFrame* frame = homeCard(key + QStringLiteral(".card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    QLabel* caption = styledLabel(QString(), "bodySmall");
    caption->setWordWrap(true);
    bindText(caption, label);
    layout->addWidget(caption);
    *amount = plainMoney(0, business_.baseCurrencyCode, key);
    (*amount)->setMinimumWidth(0);
    (*amount)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(*amount);
    row->addWidget(frame, 1);
  };
  card(t::deviceCash, QStringLiteral("device.cash"), &cash_);
  card(t::deviceReceivables, QStringLiteral("device.receivable"), &receivable_);
  card(t::devicePayables, QStringLiteral("device.payable"), &payable_);
  subscription_ = container.listen(
      localTrialBalanceProvider(business_.id),
      [this](const AsyncValue<std::vector<TrialBalanceRow>>& value) {
        show(value.hasValue() && !value.hasError() ? *value.value()
                                                   : std::vector<TrialBalanceRow>{});
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DeviceDashboardFigures::show(const std::vector<TrialBalanceRow>& rows) {
  DeviceFigures figures;
  try {
    figures = DeviceFigures::from(rows);
  } catch (const MinorArgumentError&) {
    // Sums that no book can reach read zero, as a trial balance that failed to load.
  }
  cash_->setAmount(fromMinor(figures.cashAndBankMinor), business_.baseCurrencyCode);
  receivable_->setAmount(fromMinor(figures.receivablesMinor), business_.baseCurrencyCode);
  payable_->setAmount(fromMinor(figures.payablesMinor), business_.baseCurrencyCode);
}

// ---- DeviceReportsView -------------------------------------------------------------------------

DeviceReportsView::DeviceReportsView(StateContainer& container, Router& router,
                                     BusinessSummary business, QWidget* parent)
    : QWidget(parent), business_(std::move(business)) {
  setObjectName(QStringLiteral("deviceReports"));
  QVBoxLayout* column = scrollingColumn(this);

  QFrame* links = homeCard(QStringLiteral("deviceReports.links"));
  auto* linkRows = new QVBoxLayout(links);
  linkRows->setContentsMargins(8, 8, 8, 8);
  struct Link {
    const Text* title;
    const Text* hint;
    QString location;
    QString key;
    LineGlyph icon;
  };
  const Link rows[] = {
      {&t::dayReport, &t::dayReportHint, QStringLiteral("/dashboard/day"),
       QStringLiteral("deviceReports.day"), LineGlyph::calendar},
      {&t::salesByItem, &t::salesByItemHint, QStringLiteral("/reports/item-sales"),
       QStringLiteral("deviceReports.itemSales"), LineGlyph::barChart},
      {&t::statements, &t::statementsHint, QStringLiteral("/customers"),
       QStringLiteral("deviceReports.statements"), LineGlyph::article},
  };
  for (const Link& link : rows) {
    auto* row = new TappableFrame;
    row->setObjectName(link.key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setFixedSize(22, 22);
    bindLineIcon(
        icon, link.icon, [](const QuenvarTheme& theme) { return theme.scheme.primary; }, 22);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = styledLabel(QString(), "titleSmall");
    bindText(title, *link.title);
    texts->addWidget(title);
    // Word-wrapped text is a WrappedLabel here and below: the page's layouts ask its height at
    // a width many times while the tab is first shown, and it answers without shaping again.
    auto* hint = new WrappedLabel;
    setStyleRole(hint, "textStyle", QStringLiteral("bodySmall"));
    setStyleRole(hint, "tone", QStringLiteral("muted"));
    bindText(hint, *link.hint);
    texts->addWidget(hint);
    layout->addLayout(texts, 1);
    // The line chevron, mirrored in right to left (a text "›" would be mirrored twice).
    auto* chevron = new QLabel;
    chevron->setObjectName(link.key + QStringLiteral(".chevron"));
    chevron->setFixedSize(20, 20);
    bindLineIcon(
        chevron, LineGlyph::chevronForward,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 20);
    layout->addWidget(chevron);
    const QString location = link.location;
    connect(row, &TappableFrame::tapped, this, [&router, location] { router.go(location); });
    linkRows->addWidget(row);
  }
  column->addWidget(links);

  QFrame* balance = homeCard(QStringLiteral("deviceReports.trialBalance"));
  balance_ = new QVBoxLayout(balance);
  balance_->setContentsMargins(16, 12, 16, 12);
  balance_->setSpacing(4);
  column->addWidget(balance);
  column->addStretch(1);
  subscription_ = container.listen(
      localTrialBalanceProvider(business_.id),
      [this](const AsyncValue<std::vector<TrialBalanceRow>>& value) { show(value); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DeviceReportsView::show(const AsyncValue<std::vector<TrialBalanceRow>>& value) {
  if (value.isLoading() && value.hasValue()) return;
  clearRows(balance_);
  if (value.isLoading()) {
    balance_->addWidget(thinProgress());
    return;
  }
  if (value.hasError()) {
    balance_->addWidget(errorLine(this, value.error()));
    return;
  }
  const std::string& currency = business_.baseCurrencyCode;
  QLabel* title = styledLabel(QString(), "titleMedium");
  bindText(title, t::trialBalance);
  balance_->addWidget(title);
  // One grid for every line, so that each amount column is as wide as its widest amount (an
  // amount is never cut), whatever the digits and the language make of them.
  auto* table = new QWidget;
  table->setObjectName(QStringLiteral("deviceReports.tbTable"));
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->setColumnMinimumWidth(0, 56);
  grid->setColumnStretch(1, 1);
  int at = 0;
  // The columns' headings, each over its amounts at the amounts' edge.
  for (const auto& [column, text] :
       {std::pair{2, &texts::accounting::debit}, std::pair{3, &texts::accounting::credit}}) {
    QLabel* heading = styledLabel(QString(), "labelMedium", {}, QStringLiteral("600"));
    bindText(heading, *text);
    heading->setObjectName(column == 2 ? QStringLiteral("deviceReports.tbDebitHeading")
                                       : QStringLiteral("deviceReports.tbCreditHeading"));
    heading->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(heading, at, column);
  }
  ++at;
  grid->addWidget(divider(), at++, 0, 1, 4);
  // The amounts of a column stand on their decimal marks (digits by place value, right to left
  // reading or not).
  auto* debitColumn = new DecimalColumn(table);
  auto* creditColumn = new DecimalColumn(table);
  auto line = [&](QWidget* start, QLabel* name, MoneyText* debit, MoneyText* credit,
                  const QString& key) {
    name->setObjectName(key);
    name->setWordWrap(true);
    if (start != nullptr) grid->addWidget(start, at, 0);
    grid->addWidget(name, at, 1);
    grid->addWidget(debit, at, 2);
    grid->addWidget(credit, at, 3);
    debitColumn->add(debit);
    creditColumn->add(credit);
    ++at;
  };
  std::int64_t debits = 0;
  std::int64_t credits = 0;
  for (const TrialBalanceRow& row : *value.value()) {
    debits = Minor::add(debits, row.debitMinor);
    credits = Minor::add(credits, row.creditMinor);
    // The chart's codes are the program's numbers, shown in the reader's digits.
    auto* code = new QLabel(isolateLtr(displayDigits(this, QString::fromStdString(row.code))));
    code->setObjectName(QStringLiteral("tb.") + QString::fromStdString(row.code) +
                        QStringLiteral(".code"));
    auto* name = new WrappedLabel(QString::fromStdString(row.name));
    setStyleRole(name, "textStyle", QStringLiteral("bodyMedium"));
    line(code, name, plainMoney(row.debitMinor, currency, QStringLiteral("debit")),
         plainMoney(row.creditMinor, currency, QStringLiteral("credit")),
         QStringLiteral("tb.") + QString::fromStdString(row.code));
  }
  grid->addWidget(divider(), at++, 0, 1, 4);
  auto* total = new WrappedLabel;
  setStyleRole(total, "textStyle", QStringLiteral("bodyMedium"));
  setStyleRole(total, "weight", QStringLiteral("600"));
  bindText(total, t::total);
  line(nullptr, total, plainMoney(debits, currency, QStringLiteral("device.tbDebit")),
       plainMoney(credits, currency, QStringLiteral("device.tbCredit")),
       QStringLiteral("tb.total"));
  // A line reads as one at any width: on a wide window the amounts stay near their names, the
  // table standing at the reading start of its card.
  table->setMaximumWidth(kTrialBalanceWidth);
  balance_->addWidget(table);
  // The amounts stand on their marks before the table is first laid out: measured in the fonts
  // the style gives them now, not moved (every line laid out and painted again) once it is shown.
  table->ensurePolished();
  debitColumn->align();
  creditColumn->align();
}

}  // namespace quenvar
