/*
 * Builds the sales report page and keeps three things in step: the stored range, the two date
 * fields and the itemSalesProvider member the view watches. The constructor sets the range first,
 * since the fields start from it. A changed date goes to setRange, which stores both ends and
 * calls follow; follow points the view at the member for that range, and the view hands the rows
 * to buildList. With no business selected there are neither fields nor a view.
 */
#include "invoicing/screens/item_sales_screen.h"

#include "accounts/account_providers.h"
#include "ledger/ledger_records.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/clock.h"
#include "ui/forms/date_field.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace txt = texts::invoicing;

ItemSalesScreen::ItemSalesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("ItemSalesScreen"));
  to_ = container.read(clockProvider)->today();
  // Same year and month with day 1: on 17 March the range is 1 to 17 March, and on the first of a
  // month both ends are the same day.
  from_ = to_.year() / to_.month() / std::chrono::day{1};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const std::optional<BusinessSummary> business = container.read(selectedBusinessProvider);
  QWidget* body = nullptr;
  if (!business) {
    // The field and view pointers stay null on this path, which is why setRange and follow test
    // them.
    body = waitingPage();
  } else {
    businessId_ = business->id;
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    auto* dates = new QHBoxLayout;
    fromField_ = new DateField(from_, txt::from);
    fromField_->setObjectName(QStringLiteral("itemSales.from"));
    toField_ = new DateField(to_, txt::to);
    toField_->setObjectName(QStringLiteral("itemSales.to"));
    dates->addWidget(fromField_);
    dates->addWidget(toField_);
    column->addLayout(dates);
    // Each field changes its own end and passes the other one from the stored range.
    connect(fromField_, &DateField::dateChanged, this, [this](auto d) { setRange(d, to_); });
    connect(toField_, &DateField::dateChanged, this, [this](auto d) { setRange(from_, d); });
    // The second lambda reads from_ and to_ when it runs, so it invalidates the range shown at
    // that moment and not the one the screen opened with.
    view_ = new AsyncView<std::vector<ItemSales>>(
        [this](const std::vector<ItemSales>& rows) { return buildList(rows); },
        [this] { container_.invalidate(itemSalesProvider({businessId_, from_, to_})); });
    column->addWidget(view_, 1);
    follow();
  }
  outer->addWidget(new PageFrame(
      txt::salesByItem, body, {.floatingActionButton = nullptr, .actions = {}, .router = &router}));
}

void ItemSalesScreen::setRange(std::chrono::year_month_day from, std::chrono::year_month_day to) {
  // Both ends are stored before either field is touched: a dateChanged sent from within setDate
  // comes back here with the other stored end, which must already be the new one.
  from_ = from;
  to_ = to;
  if (fromField_ != nullptr) fromField_->setDate(from);
  if (toField_ != nullptr) toField_->setDate(to);
  follow();
}

void ItemSalesScreen::follow() {
  if (view_ != nullptr) view_->follow(container_, itemSalesProvider({businessId_, from_, to_}));
}

QWidget* ItemSalesScreen::buildList(const std::vector<ItemSales>& rows) {
  if (rows.empty()) {
    auto* empty = new QLabel(textFor(this, txt::noItemSales));
    empty->setObjectName(QStringLiteral("itemSales.empty"));
    empty->setAlignment(Qt::AlignCenter);
    return empty;
  }
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* card = new QFrame;
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* list = new QVBoxLayout(card);
  const DisplayOptions display = DisplayPrefs::optionsOf(this);
  for (const auto& row : rows) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("itemSales.") + qs(row.name));
    auto* layout = new QHBoxLayout(line);
    auto* titles = new QVBoxLayout;
    titles->addWidget(new QLabel(qs(row.name)));
    QString subtitle = textFor(this, txt::qty) + QStringLiteral(": ") +
                       qs(displayDigits(display, row.quantity.toString()));
    if (row.unit) subtitle += QLatin1Char(' ') + qs(*row.unit);
    // With a cost of zero the profit part is left out, whatever row.profit holds.
    if (row.cost.sign() > 0) {
      subtitle += partSeparator(this) + textFor(this, txt::profit) + QStringLiteral(": ") +
                  isolateLtr(formatMoney(this, row.profit, row.currencyCode, true));
    }
    auto* sub = new QLabel(subtitle);
    sub->setObjectName(QStringLiteral("subtitle"));
    setStyleRole(sub, "textStyle", QStringLiteral("bodySmall"));
    titles->addWidget(sub);
    layout->addLayout(titles, 1);
    layout->addWidget(new MoneyText(row.amount, row.currencyCode));
    list->addWidget(line);
  }
  // The scroll area stretches the card to its own height; this takes up the spare space so that a
  // few rows stay together at the top.
  list->addStretch(1);
  scroll->setWidget(card);
  return scroll;
}

}  // namespace quenvar
