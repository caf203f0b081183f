// Rows of a painted list (a PagedListView over a PagedListModel), found through the model: such a
// list has no widget per row, so the keys a tile carried as its objectName ("trx.<id>") are the
// model's KeyRole.
//
//   rowKeys(view)          the keys of the rows read so far, in list order (rows not read yet,
//                          let go, or waiting to be read again, are left out)
//   rowKeysInView(view)    the keys of the rows the view shows now, reading them if needed
//   rowOf(view, key)       the row with that key among those read, or -1
//   tapRow(view, row)      brings the row into view and clicks its centre, as a user would
//   scrollToRow(view, row) brings the row to the top of the view and lets its page come
//   record<T>(view, row)   the record behind a row that was read
//   rowWhere(view, test)   the first row read whose record passes the test, or -1
//   paintedRow(view, row)  what the row paints (texts, amounts, whether it has a menu)
//   openRowMenu(view, row) opens the row's menu from the keyboard's menu key, as a user would,
//                          and gives the menu shown (null when none)
//   tapRowAction(view, row) brings the row into view and clicks the centre of its painted action
//                          button (PaintedRow::action); false when the row has none
#pragma once

#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"

#include <QStringList>

#include <functional>
#include <optional>

class QMenu;

namespace quenvar::testing {

PagedListModel* pagedModel(PagedListView* view);
QStringList rowKeys(PagedListView* view);
QStringList rowKeysInView(PagedListView* view);
int rowOf(PagedListView* view, const QString& key);
void tapRow(PagedListView* view, int row);
int rowWhere(PagedListView* view, const std::function<bool(const QVariant&)>& test);
std::optional<PaintedRow> paintedRow(PagedListView* view, int row);
QMenu* openRowMenu(PagedListView* view, int row);
bool tapRowAction(PagedListView* view, int row);
// False when the row's page did not come (a failure, or more than the harness's deadline).
bool scrollToRow(PagedListView* view, int row);

template <class T>
std::optional<T> record(PagedListView* view, int row) {
  const QVariant* value = pagedModel(view) ? pagedModel(view)->recordAt(row) : nullptr;
  if (value == nullptr) return std::nullopt;
  return value->value<T>();
}

}  // namespace quenvar::testing
