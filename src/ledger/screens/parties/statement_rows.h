// The readers of statements for a painted list: the page of the lines from a given line on
// (newest first, by their offset: LedgerApi::partyLedgerPage or cashLedgerPage with
// StatementPageQuery::offset), each with its running balance, and the statement's line count as
// the list's length.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "ui/app_export.h"
#include "ui/lists/paged_list_model.h"

#include <memory>
#include <string>

namespace quenvar {

class LedgerApi;

// A page read by offset as the list's rows.
QUENVAR_APP_EXPORT PagedListModel::Page statementRows(StatementPage page);

QUENVAR_APP_EXPORT PagedListModel::Reader statementPages(std::shared_ptr<LedgerApi> ledger,
                                                         std::string businessId, PartyKind kind,
                                                         std::string partyId);

// The pages of a cash or bank account's statement.
QUENVAR_APP_EXPORT PagedListModel::Reader cashStatementPages(std::shared_ptr<LedgerApi> ledger,
                                                             std::string businessId,
                                                             std::string cashAccountId);

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::StatementLine)
