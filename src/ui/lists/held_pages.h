// The pages of a list whose rows are all in memory already (a day's transactions, the answer of a
// search, the party lists' bounded read, the item catalogue the server gives without paging), for
// a PagedListModel: the model keeps its few pages and presents only the rows in view, whatever the
// list's length, without asking anything of the database again.
//
//   restartHeld(*model, summary.transactions);  // each record as the presenter reads it
//   restartHeld(*model, shared);                // shared_ptr<const vector<Record>>: not copied
//
// restartHeld starts the model over with the records, its first page given at once (no read);
// reloadHeld gives the model the same list read again (PagedListModel::reload: its place and
// current row kept);
// heldPage cuts rows [first, first + count) (fewer at the end, none past it) with the list's whole
// length as the total; heldPages answers every read with it, at once. Records of another type
// than QVariant are held as they are and made QVariants a page at a time, when the page is cut:
// what a list of a thousand records costs the model is the pages asked for, not the records.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/lists/paged_list_model.h"

#include <QVariant>

#include <algorithm>
#include <cstdint>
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

// heldPage over records kept as they are: the page's rows become QVariants here.
template <class Record>
PagedListModel::Page heldPage(const std::vector<Record>& records, int first, int count) {
  PagedListModel::Page page;
  page.totalCount = static_cast<std::int64_t>(records.size());
  const std::size_t begin = std::min(static_cast<std::size_t>(std::max(first, 0)), records.size());
  const std::size_t end =
      std::min(begin + static_cast<std::size_t>(std::max(count, 0)), records.size());
  page.rows.reserve(end - begin);
  for (std::size_t at = begin; at < end; ++at)
    page.rows.push_back(QVariant::fromValue(records[at]));
  return page;
}

namespace held_detail {
// A coroutine of its own taking its inputs by value: the records outlive any read still pending.
template <class Record>
QCoro::Task<PagedListModel::Page> readHeld(std::shared_ptr<const std::vector<Record>> records,
                                           int first, int count) {
  co_return heldPage(*records, first, count);
}
}  // namespace held_detail

template <class Record>
PagedListModel::Reader heldPages(std::shared_ptr<const std::vector<Record>> records) {
  return [records = std::move(records)](int first, int count) {
    return held_detail::readHeld<Record>(records, first, count);
  };
}

template <class Record>
void restartHeld(PagedListModel& model, std::shared_ptr<const std::vector<Record>> records) {
  PagedListModel::Page first = heldPage(*records, 0, model.pageSize());
  model.restart(heldPages(std::move(records)), std::move(first));
}

template <class Record>
void reloadHeld(PagedListModel& model, std::shared_ptr<const std::vector<Record>> records) {
  PagedListModel::Page first = heldPage(*records, 0, model.pageSize());
  model.reload(heldPages(std::move(records)), std::move(first));
}

template <class Record>
void restartHeld(PagedListModel& model, const std::vector<Record>& records) {
  restartHeld(model, std::make_shared<const std::vector<Record>>(records));
}

template <class Record>
void reloadHeld(PagedListModel& model, const std::vector<Record>& records) {
  reloadHeld(model, std::make_shared<const std::vector<Record>>(records));
}

}  // namespace quenvar
