#include "ui/held_pages.h"

#include <algorithm>
#include <utility>

namespace quenvar {

namespace {

// A coroutine of its own (not a capturing lambda): it owns the rows it reads while it runs.
QCoro::Task<PagedListModel::Page> readHeld(std::shared_ptr<const std::vector<QVariant>> rows,
                                           int first, int count) {
  co_return heldPage(*rows, first, count);
}

}  // namespace

PagedListModel::Page heldPage(const std::vector<QVariant>& rows, int first, int count) {
  PagedListModel::Page page;
  page.totalCount = static_cast<std::int64_t>(rows.size());
  const auto size = static_cast<std::ptrdiff_t>(rows.size());
  const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(first, 0, size);
  const std::ptrdiff_t to = std::clamp<std::ptrdiff_t>(from + std::max(count, 0), from, size);
  page.rows.assign(rows.begin() + from, rows.begin() + to);
  return page;
}

PagedListModel::Reader heldPages(std::shared_ptr<const std::vector<QVariant>> rows) {
  return [rows = std::move(rows)](int first, int count) { return readHeld(rows, first, count); };
}

}  // namespace quenvar
