#include "ui/lists/held_pages.h"

#include <algorithm>
#include <utility>

namespace quenvar {

namespace {

// A coroutine of its own taking its inputs by value: the rows outlive any read still pending.
QCoro::Task<PagedListModel::Page> readHeld(std::shared_ptr<const std::vector<QVariant>> rows,
                                           int first, int count) {
  co_return heldPage(*rows, first, count);
}

}  // namespace

PagedListModel::Page heldPage(const std::vector<QVariant>& rows, int first, int count) {
  PagedListModel::Page page;
  page.totalCount = static_cast<std::int64_t>(rows.size());
  const std::size_t begin = std::min(static_cast<std::size_t>(std::max(first, 0)), rows.size());
  const std::size_t end =
      std::min(begin + static_cast<std::size_t>(std::max(count, 0)), rows.size());
  page.rows.assign(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                   rows.begin() + static_cast<std::ptrdiff_t>(end));
  return page;
}

PagedListModel::Reader heldPages(std::shared_ptr<const std::vector<QVariant>> rows) {
  return [rows = std::move(rows)](int first, int count) { return readHeld(rows, first, count); };
}

void restartHeld(PagedListModel& model, std::vector<QVariant> rows) {
  auto held = std::make_shared<const std::vector<QVariant>>(std::move(rows));
  model.restart(heldPages(held), heldPage(*held, 0, model.pageSize()));
}

void reloadHeld(PagedListModel& model, std::vector<QVariant> rows) {
  auto held = std::make_shared<const std::vector<QVariant>>(std::move(rows));
  model.reload(heldPages(held), heldPage(*held, 0, model.pageSize()));
}

}  // namespace quenvar
