#include "accounting/screens/general_ledger_screen.h"

#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/accounting_texts.h"
#include "ui/app_language.h"
#include "ui/bidi_text.h"
#include "ui/card_list.h"
#include "ui/display_prefs.h"
#include "ui/page_frame.h"
#include "ui/router.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::accounting;

GeneralLedgerScreen::GeneralLedgerScreen(StateContainer& container, Router* router,
                                         std::string accountId, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), accountId_(std::move(accountId)) {
  const std::optional<BusinessSummary> business = container.read(selectedBusinessProvider);
  if (!business) {
    page_ = fillWithPage(this, t::generalLedgerTitle, waitingBody(), router);
    return;
  }
  businessId_ = business->id;
  baseCurrencyCode_ = business->baseCurrencyCode;
  view_ = new AsyncView<LedgerData>([this](const LedgerData& ledger) { return buildList(ledger); },
                                    [this] { container_.invalidate(generalLedgerProvider); });
  page_ = fillWithPage(this, t::generalLedgerTitle, view_, router);
  chart_ = container.listen(
      accountsProvider(businessId_),
      [this](const AsyncValue<std::vector<AccountInfo>>& chart) {
        if (!chart.hasValue()) return;
        for (const AccountInfo& account : *chart.value()) {
          if (account.id != accountId_) continue;
          page_->setTitle(codeTitle(this, account.code, account.name));
          return;
        }
        page_->setTitle(t::generalLedgerTitle);
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  follow();
}

void GeneralLedgerScreen::follow() {
  if (view_ != nullptr) {
    view_->follow(container_, generalLedgerProvider(GeneralLedgerKey{businessId_, accountId_}));
  }
}

void GeneralLedgerScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (changesTexts(event)) follow();
}

QWidget* GeneralLedgerScreen::buildList(const LedgerData& ledger) {
  auto* list = new CardList;
  if (ledger.lines.empty()) {
    QLabel* empty = styledLabel(textFor(this, t::noTransactions), "bodyLarge", "muted");
    empty->setObjectName(QStringLiteral("gl.empty"));
    list->addCentred(empty, 48);
    return list;
  }
  const AppLocalizations& l10n = l10nOf(this);
  int n = 0;
  for (auto it = ledger.lines.rbegin(); it != ledger.lines.rend(); ++it, ++n) {
    const StatementLine& line = *it;
    auto* tile = new ListTile;
    tile->setObjectName(QStringLiteral("gl.line.") + QString::number(n));
    tile->title()->setText(
        qs(titleOrLabel(l10n, line.type, line.description, transactionTypeLabel(l10n, line.type))));
    tile->setSubtitle(formatDate(this, line.date) + partSeparator(this) +
                      (line.number ? isolateLtr(qs(*line.number)) : QString()));

    auto* amounts = new QWidget;
    auto* column = new QVBoxLayout(amounts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const bool debit = line.debit.sign() > 0;
    QLabel* amount = styledLabel(
        textFor(this, debit ? t::debit : t::credit) + QLatin1Char(' ') +
            isolateLtr(formatMoney(this, debit ? line.debit : line.credit, baseCurrencyCode_)),
        "bodyMedium", {}, QStringLiteral("600"));
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    column->addWidget(amount, 0, Qt::AlignTrailing);
    QLabel* balance = styledLabel(
        isolateLtr(formatMoney(this, line.balance, baseCurrencyCode_, true)), "bodySmall", "muted");
    balance->setObjectName(QStringLiteral("balance"));
    column->addWidget(balance, 0, Qt::AlignTrailing);
    tile->addTrailing(amounts);

    tile->setClickable(true);
    const QString location = transactionRoute(line.transactionId);
    connect(tile, &ListTile::activated, this, [this, location] {
      if (router_) router_->go(location);
    });
    list->add(tile);
  }
  return list;
}

}  // namespace quenvar
