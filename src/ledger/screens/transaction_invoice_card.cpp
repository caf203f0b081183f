/*
 * Builds the invoice part of a transaction as a column of tiles, one per invoice line and a last
 * one for the total, with the amounts in the transaction's currency.
 */
#include "ledger/screens/transaction_invoice_card.h"

#include "administration/screens/admin_list.h"
#include "app/screens/app_language.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_texts.h"

#include <QVBoxLayout>

namespace quenvar {

QWidget* transactionInvoiceCard(const BusinessSummary& /*business*/,
                                const TransactionDetails& details, QWidget* context) {
  auto* box = new QWidget(context);
  box->setObjectName(QStringLiteral("trx.invoice"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // Without an invoice the caller still gets the named, empty box, never null.
  if (!details.invoice) return box;
  const std::string& currency = details.summary.currencyCode;
  for (const InvoiceLineInfo& line : details.invoice->lines) {
    auto* row = new ListTile(box);
    row->title()->setText(qs(line.description));
    row->addTrailing(new MoneyText(line.amount, currency));
    column->addWidget(row);
  }
  // The total is the one stored on the invoice, not a sum of the rows above.
  auto* total = new ListTile(box);
  total->title()->setText(textFor(context, texts::ledger::total));
  total->addTrailing(new MoneyText(details.invoice->total, currency));
  column->addWidget(total);
  return box;
}

}  // namespace quenvar
