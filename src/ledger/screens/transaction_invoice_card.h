// The invoice part of the transaction detail screen: the one place where the card of an invoice
// plugs into that screen. TransactionDetailScreen calls transactionInvoiceCard for a transaction
// that has an invoice and shows what it gives under the heading "Invoice".
//
// Until the invoice card of the invoicing screens is at hand this shows a plain card: one row per
// invoice line (description, the line amount in the transaction's currency) and the invoice total.
// Replace the body of transactionInvoiceCard with the invoice lines card in the transaction's
// currency and, unless the status is "Draft", the print buttons of the business and the details.
#pragma once

#include "app/screens/app_export.h"
#include "businesses/business_summary.h"
#include "ledger/ledger_records.h"

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QWidget* transactionInvoiceCard(const BusinessSummary& business,
                                                   const TransactionDetails& details,
                                                   QWidget* context);

}  // namespace quenvar
