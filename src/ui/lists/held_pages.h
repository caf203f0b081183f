// The pages of a list whose rows are all in memory already (a day's transactions, the answer of a
// search, the party lists' bounded read, the item catalogue the server gives without paging), for
// a PagedListModel: the model keeps its few pages and presents only the rows in view, whatever the
// list's length, without asking anything of the database again.
//
//   restartHeld(*model, summary.transactions);  // each record as the presenter reads it
//
// restartHeld starts the model over with the records, its first page given at once (no read);
// reloadHeld gives the model the same list read again (PagedListModel::reload: its place and
// current row kept);
// heldPage cuts rows [first, first + count) (fewer at the end, none past it) with the list's whole
// length as the total; heldPages answers every read with it, at once.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/lists/paged_list_model.h"

#include <QVariant>

#include <memory>
#include <vector>

namespace quenvar {

QUENVAR_APP_EXPORT PagedListModel::Page heldPage(const std::vector<QVariant>& rows, int first,
                                                 int count);

QUENVAR_APP_EXPORT PagedListModel::Reader heldPages(
    std::shared_ptr<const std::vector<QVariant>> rows);

QUENVAR_APP_EXPORT void restartHeld(PagedListModel& model, std::vector<QVariant> rows);
QUENVAR_APP_EXPORT void reloadHeld(PagedListModel& model, std::vector<QVariant> rows);

template <class Record>
std::vector<QVariant> heldRows(const std::vector<Record>& records) {
  std::vector<QVariant> rows;
  rows.reserve(records.size());
  for (const Record& record : records) rows.push_back(QVariant::fromValue(record));
  return rows;
}

template <class Record>
void restartHeld(PagedListModel& model, const std::vector<Record>& records) {
  restartHeld(model, heldRows(records));
}

template <class Record>
void reloadHeld(PagedListModel& model, const std::vector<Record>& records) {
  reloadHeld(model, heldRows(records));
}

}  // namespace quenvar
