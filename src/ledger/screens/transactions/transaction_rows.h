// A transaction as a row of a long list: what its painted row shows, and the reader of the
// transaction list's pages for a PagedListModel.
//
// transactionRow   the type's glyph on a wash of the type's colour, the description or the type's
//                  label as title, "Reversed" after it on a reversed entry, the label · date ·
//                  number · party or category line (the number isolated left to right), the
//                  amount in the type's colour (the disabled colour when reversed); key
//                  "trx.<id>". TransactionTile shows the same texts.
// transactionPages the pages of LedgerApi::transactions for a business and an optional type,
//                  page by page number (the reader's day counts find a page's first row without
//                  reading those before it), each with the list's total count.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ledger/ledger_records.h"
#include "ui/app_export.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/row_delegate.h"

#include <QList>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace quenvar {

class LedgerApi;

QUENVAR_APP_EXPORT PaintedRow transactionRow(const QWidget* context,
                                             const TransactionSummary& transaction);

// The pictures of the rows' leading marks, each type's glyph in its colour as the rows paint it,
// in the direction of `context`'s theme (for drawing them ahead while the home page waits;
// line_icons.h).
QUENVAR_APP_EXPORT QList<LineIconPicture> transactionMarkPictures(const QWidget* context);

QUENVAR_APP_EXPORT PagedListModel::Reader transactionPages(std::shared_ptr<LedgerApi> ledger,
                                                           std::string businessId,
                                                           std::optional<std::string> type);

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::TransactionSummary)
