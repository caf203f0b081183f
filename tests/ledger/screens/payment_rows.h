// The payment form's open items, found as a person finds them: the rows of its painted list
// ("pay.items") by their keys ("pay.alloc.<number>"), and the one line editor opened on a row.
//
//   allocationRows()          the list's model (null while the form or its list is not shown)
//   hasAllocationRow(key)     whether the list has a row with that key
//   allocationText(key)       the row's allocation as it shows in its box
//   allocationError(key)      the message shown in the row (empty when none)
//   openAllocation(key)       makes the row current on the list and presses Enter on it, as a
//                             user would; gives the editor then named `key` (null when none)
//   typeAllocation(key, text) opens the row's editor, types `text` over its text and presses
//                             Enter
//   accountChosen()           whether the form's account box has an account chosen: its
//                             accounts have come (they may come after the open items; a save
//                             pressed before waits for them, so its outcome comes later)
#pragma once

#include "ledger/screens/entry_forms/payment_open_items.h"

#include <QLineEdit>
#include <QString>

namespace quenvar::testing {

PaymentOpenItems* allocationRows();
bool hasAllocationRow(const QString& key);
QString allocationText(const QString& key);
QString allocationError(const QString& key);
QLineEdit* openAllocation(const QString& key);
void typeAllocation(const QString& key, const QString& text);
bool accountChosen();

}  // namespace quenvar::testing
