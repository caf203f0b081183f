/*
 * Finds the payment form's list afresh on each call, so no model pointer is held between calls.
 * Reads go straight to the model, while edits go through focus and key presses on the widgets.
 * Both address a row by its key.
 */
#include "payment_rows.h"

#include "support/screens/screen_harness.h"
#include "ui/lists/paged_list_view.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace quenvar::testing {

PaymentOpenItems* allocationRows() {
  auto* list = find<PagedListView>(QStringLiteral("pay.items"));
  return list != nullptr ? qobject_cast<PaymentOpenItems*>(list->model()) : nullptr;
}

bool hasAllocationRow(const QString& key) {
  PaymentOpenItems* rows = allocationRows();
  return rows != nullptr && rows->rowOfKey(key) >= 0;
}

QString allocationText(const QString& key) {
  PaymentOpenItems* rows = allocationRows();
  return rows != nullptr ? rows->allocation(rows->rowOfKey(key)) : QString();
}

QString allocationError(const QString& key) {
  PaymentOpenItems* rows = allocationRows();
  // Empty also when the list is not shown, so check hasAllocationRow() before taking it as "no
  // error".
  return rows != nullptr ? rows->error(rows->rowOfKey(key)) : QString();
}

QLineEdit* openAllocation(const QString& key) {
  PaymentOpenItems* rows = allocationRows();
  // -1 stands for a missing list too, so past this check the list looked up below exists.
  const int row = rows != nullptr ? rows->rowOfKey(key) : -1;
  if (row < 0) {
    ADD_FAILURE() << "no open item " << key.toStdString();
    return nullptr;
  }
  auto* list = find<PagedListView>(QStringLiteral("pay.items"));
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(rows->index(row));
  pressKey(list, Qt::Key_Return);
  return find<QLineEdit>(key);
}

void typeAllocation(const QString& key, const QString& text) {
  QLineEdit* editor = openAllocation(key);
  // An unknown key records two failures, a row that opens no editor just this one.
  if (editor == nullptr) {
    ADD_FAILURE() << "no editor on " << key.toStdString();
    return;
  }
  // Empty text has no keys to type over the old value, so that is selected and deleted.
  if (text.isEmpty()) {
    editor->selectAll();
    pressKey(editor, Qt::Key_Backspace);
  } else {
    typeText(editor, text);
  }
  pressKey(editor, Qt::Key_Return);
}

bool accountChosen() {
  const QList<QComboBox*> boxes = findAll<QComboBox>(QStringLiteral("pay.cash"));
  // Qt gives index -1 while nothing is selected.
  return boxes.size() == 1 && boxes.front()->currentIndex() >= 0;
}

}  // namespace quenvar::testing
