/*
 * Stacks an invoice's lines and its print buttons in one box that is a child of `context`, so the
 * caller gets a widget that already has an owner and is never null.
 */
#include "ledger/screens/transactions/transaction_invoice_card.h"

#include "invoicing/screens/invoice_lines_card.h"

#include <QVBoxLayout>

namespace quenvar {

QWidget* transactionInvoiceCard(StateContainer& container, const BusinessSummary& business,
                                const TransactionDetails& details, QWidget* context) {
  auto* box = new QWidget(context);
  box->setObjectName(QStringLiteral("trx.invoice"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The optional is dereferenced below, so a transaction without an invoice leaves here with the
  // empty box.
  if (!details.invoice) return box;
  column->addWidget(new InvoiceLinesCard(*details.invoice, details.summary.currencyCode, box));
  if (details.summary.status != "Draft") {
    column->addWidget(new InvoicePrintButtons(container, business, details, box));
  }
  return box;
}

}  // namespace quenvar
