/*
 * Shows three amounts side by side, taken from the trial balance of one business. The constructor
 * builds the cards at zero and then subscribes, and each update passes through show(), which
 * reduces the rows to three sums and writes them into the same labels. A balance that failed, or
 * has no value yet, goes the same way as an empty list of rows.
 */
#include "dashboard/screens/local_views.h"

#include "dashboard/dashboard_providers.h"
#include "dashboard/screens/dashboard_widgets.h"
#include "dashboard/screens/home_cards.h"
#include "ledger/local/minor.h"
#include "localization/texts/dashboard_texts.h"
#include "ui/forms/text_binding.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::dashboard;

namespace {

// Minor amounts carry four decimal places whatever the currency, so 125000 stands for 12.5.
Decimal fromMinor(std::int64_t minor) { return Decimal::fromScaled(minor, 4); }

MoneyText* plainMoney(std::int64_t minor, const std::string& currency, const QString& key) {
  auto* money = new MoneyText(fromMinor(minor), currency);
  money->setObjectName(key);
  return money;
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
  // Builds one card and hands its amount label back through the pointer, which lets the three
  // calls below fill the three members show() writes to.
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
  // The labels must exist by now, because the callback may run during this call and show() uses
  // them unchecked.
  subscription_ = container.listen(
      localTrialBalanceProvider(business_.id),
      [this](const AsyncValue<std::vector<TrialBalanceRow>>& value) {
        // An error outweighs a value that is still held, so a failed refresh drops the older rows;
        // a reload without an error keeps showing them.
        show(value.hasValue() && !value.hasError() ? *value.value()
                                                   : std::vector<TrialBalanceRow>{});
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void DeviceDashboardFigures::show(const std::vector<TrialBalanceRow>& rows) {
  DeviceFigures figures;
  try {
    // If this throws, the assignment never happens and all three figures keep their initial
    // values, never a mix of old and new. Exceptions of other types pass through to the caller.
    figures = DeviceFigures::from(rows);
  } catch (const MinorArgumentError&) {
    // Sums that no book can reach read zero, as a trial balance that failed to load.
  }
  // The labels are updated in place, so their object names and positions in the row stay the same.
  cash_->setAmount(fromMinor(figures.cashAndBankMinor), business_.baseCurrencyCode);
  receivable_->setAmount(fromMinor(figures.receivablesMinor), business_.baseCurrencyCode);
  payable_->setAmount(fromMinor(figures.payablesMinor), business_.baseCurrencyCode);
}

}  // namespace quenvar
