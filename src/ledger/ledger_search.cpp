/*
 * Runs one search text against transactions, customers and suppliers and gathers the finds in a
 * single result. searchLedger checks a permission before each part and leaves the part empty,
 * without a request, when it is missing. hasAmount filters the amount scan, and partiesOf serves
 * both kinds of party.
 */
#include "ledger/ledger_search.h"

#include "core/decimal_format.h"

#include <utility>

namespace quenvar {

// Dropping the sign on both sides lets -5 match 5.00. A transaction of 12 whose base amount is 5
// matches a typed 5 as well.
bool hasAmount(const TransactionSummary& transaction, const Decimal& amount) {
  const Decimal wanted = amount.abs();
  return transaction.amount.abs() == wanted || transaction.baseAmount.abs() == wanted;
}

namespace {

QCoro::Task<std::vector<Party>> partiesOf(std::shared_ptr<LedgerApi> ledger,
                                          std::string businessId, PartyKind kind,
                                          std::string text) {
  auto asking = ledger->parties(std::move(businessId), kind, kPartySearchSize,
                                {.search = std::move(text)});
  Paged<Party> page = co_await std::move(asking);
  co_return std::move(page.items);
}

}  // namespace

QCoro::Task<LedgerSearchResult> searchLedger(std::shared_ptr<LedgerApi> ledger,
                                             BusinessSummary business, std::string text) {
  LedgerSearchResult result;
  if (BusinessPermissions::can(business, "transactions.read")) {
    if (const std::optional<Decimal> amount = DecimalFormat::parseInput(text)) {
      TransactionsQueryArgs scan;
      scan.pageSize = kAmountScanSize;
      auto scanning = ledger->transactions(business.id, scan);
      const Paged<TransactionSummary> page = co_await std::move(scanning);
      for (const TransactionSummary& transaction : page.items) {
        if (hasAmount(transaction, *amount)) result.transactions.push_back(transaction);
      }
    }
    // One test covers both cases: text that is no amount skipped the scan, and a scan without
    // matches left the list empty.
    if (result.transactions.empty()) {
      TransactionsQueryArgs query;
      query.search = text;
      query.pageSize = kTextSearchSize;
      auto searching = ledger->transactions(business.id, query);
      Paged<TransactionSummary> page = co_await std::move(searching);
      result.transactions = std::move(page.items);
    }
  }
  if (BusinessPermissions::can(business, "customers.read")) {
    // Passes a copy of the text, since the supplier search below still needs it.
    auto asking = partiesOf(ledger, business.id, PartyKind::customer, text);
    result.customers = co_await std::move(asking);
  }
  if (BusinessPermissions::can(business, "suppliers.read")) {
    auto asking = partiesOf(ledger, business.id, PartyKind::supplier, text);
    result.suppliers = co_await std::move(asking);
  }
  co_return result;
}

}  // namespace quenvar
