// Deleting a posted entry: deleteTransaction asks in a dialog ("Delete entry <number>?", what a
// deletion does, "Reason (optional)" with the key "deleteEntry.reason", "Cancel" and the red
// "Delete" with the key "deleteEntry.confirm"; Escape cancels), then cancels the entry by a
// reversal with the typed reason trimmed, or "Deleted entry <number>" when none was typed,
// refreshes the ledger views and shows "Entry deleted". Completes with true only when the entry
// was reversed. A cancelled dialog sends nothing; a refusal is shown as describeError. Nothing is
// shown once the screen of `context` is gone, while the refresh after a reversal still runs.
//
// Also used by the transaction detail.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QCoro::Task<bool> deleteTransaction(QWidget* context, StateContainer& container,
                                                       BusinessSummary business,
                                                       TransactionSummary transaction);

}  // namespace quenvar
