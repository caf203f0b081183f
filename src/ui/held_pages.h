// The pages of a list that is read whole (a bounded read such as the party lists' 200, or the item
// catalogue, which the server gives without paging) for a PagedListModel: the rows stay in one
// shared vector and the model's reader cuts its pages from it, so such a list is painted and
// paged like the long ones without asking anything again.
//
//   heldPage(rows, first, count)   rows [first, first + count) of `rows` (fewer at the end, none
//                                  past it), with the whole count as the total
//   heldPages(rows)                the reader that gives those pages, at once
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/paged_list_model.h"

#include <QVariant>

#include <memory>
#include <vector>

namespace quenvar {

QUENVAR_APP_EXPORT PagedListModel::Page heldPage(const std::vector<QVariant>& rows, int first,
                                                 int count);

QUENVAR_APP_EXPORT PagedListModel::Reader heldPages(
    std::shared_ptr<const std::vector<QVariant>> rows);

}  // namespace quenvar
