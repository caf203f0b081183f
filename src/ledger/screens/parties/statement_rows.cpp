/*
 * Connects the ledger's paged statements, of a party or of a cash account, to the list model. Each
 * factory returns a reader that keeps the ledger and the identifiers; when called for a range of
 * rows it starts a coroutine that asks for that page and converts it with statementRows.
 */
#include "ledger/screens/parties/statement_rows.h"

#include "ledger/ledger_api.h"

#include <utility>

namespace quenvar {

namespace {

// Takes its arguments by value, so that a read under way does not depend on the reader that
// started it.
QCoro::Task<PagedListModel::Page> readStatement(std::shared_ptr<LedgerApi> ledger,
                                                std::string businessId, PartyKind kind,
                                                std::string partyId, StatementPageQuery query) {
  QCoro::Task<StatementPage> asking =
      ledger->partyLedgerPage(std::move(businessId), kind, std::move(partyId), query);
  co_return statementRows(co_await std::move(asking));
}

QCoro::Task<PagedListModel::Page> readCashStatement(std::shared_ptr<LedgerApi> ledger,
                                                    std::string businessId,
                                                    std::string cashAccountId,
                                                    StatementPageQuery query) {
  QCoro::Task<StatementPage> asking =
      ledger->cashLedgerPage(std::move(businessId), std::move(cashAccountId), query);
  co_return statementRows(co_await std::move(asking));
}

}  // namespace

// The total is the count the page reports, not the number of its lines: 50 lines with a lineCount
// of 1200 give 50 rows and a total of 1200.
PagedListModel::Page statementRows(StatementPage page) {
  PagedListModel::Page rows;
  rows.totalCount = page.lineCount;
  rows.rows.reserve(page.lines.size());
  for (StatementLine& line : page.lines) rows.rows.push_back(QVariant::fromValue(std::move(line)));
  return rows;
}

PagedListModel::Reader statementPages(std::shared_ptr<LedgerApi> ledger, std::string businessId,
                                      PartyKind kind, std::string partyId) {
  return [ledger = std::move(ledger), businessId = std::move(businessId), kind,
          partyId = std::move(partyId)](int first, int count) {
    // The captures are copied, not moved, because the reader is called again for other ranges. A
    // first of 100 and a count of 50 ask for offset 100, page size 50.
    return readStatement(ledger, businessId, kind, partyId,
                         StatementPageQuery{.pageSize = count, .offset = first});
  };
}

PagedListModel::Reader cashStatementPages(std::shared_ptr<LedgerApi> ledger, std::string businessId,
                                          std::string cashAccountId) {
  return [ledger = std::move(ledger), businessId = std::move(businessId),
          cashAccountId = std::move(cashAccountId)](int first, int count) {
    return readCashStatement(ledger, businessId, cashAccountId,
                             StatementPageQuery{.pageSize = count, .offset = first});
  };
}

}  // namespace quenvar
