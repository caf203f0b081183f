// The invoice part of the transaction detail screen: the one place where the card of an invoice
// plugs into that screen. TransactionDetailScreen calls transactionInvoiceCard for a transaction
// that has an invoice and shows what it gives under the heading "Invoice".
//
// It shows the invoice lines card in the transaction's currency and, unless the status is "Draft",
// the print buttons of the business and the details.
#pragma once

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QWidget* transactionInvoiceCard(StateContainer& container,
                                                   const BusinessSummary& business,
                                                   const TransactionDetails& details,
                                                   QWidget* context);

}  // namespace quenvar
