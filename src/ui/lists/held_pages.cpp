/*
 * Forwards lists of QVariant rows to the header's templates, moving the given vectors into shared
 * ones that the model's reader holds.
 */
#include "ui/lists/held_pages.h"

#include <utility>

namespace quenvar {

PagedListModel::Page heldPage(const std::vector<QVariant>& rows, int first, int count) {
  // The explicit argument picks the template; without it this overload would call itself.
  return heldPage<QVariant>(rows, first, count);
}

PagedListModel::Reader heldPages(std::shared_ptr<const std::vector<QVariant>> rows) {
  return heldPages<QVariant>(std::move(rows));
}

void restartHeld(PagedListModel& model, std::vector<QVariant> rows) {
  restartHeld<QVariant>(model, std::make_shared<const std::vector<QVariant>>(std::move(rows)));
}

void reloadHeld(PagedListModel& model, std::vector<QVariant> rows) {
  reloadHeld<QVariant>(model, std::make_shared<const std::vector<QVariant>>(std::move(rows)));
}

}  // namespace quenvar
