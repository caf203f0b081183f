// The search of the search screen: one text finds customers, suppliers and transactions of a
// business, each part only when the user may read it.
//
//   1. Transactions ("transactions.read"): when the text reads as an amount
//      (DecimalFormat::parseInput: Persian digits, thousands separators), page 1 of every type, 500
//      to the page, keeping in order those whose amount or base amount equals the typed amount in
//      absolute value (5 finds 5.00 and -5); when the text is no amount, or that scan kept nothing,
//      page 1 of the transactions matching the text, 30 to the page.
//   2. Customers ("customers.read"): at most 20 matching the text.
//   3. Suppliers ("suppliers.read"): the same.
// The requests run one after another in that order; a failure of any fails the whole search.
#pragma once

#include "core/business_summary.h"
#include "ledger/ledger_api.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace quenvar {

inline constexpr int kAmountScanSize = 500;
inline constexpr int kTextSearchSize = 30;
inline constexpr int kPartySearchSize = 20;

struct LedgerSearchResult {
  std::vector<Party> customers;
  std::vector<Party> suppliers;
  std::vector<TransactionSummary> transactions;
  bool empty() const { return customers.empty() && suppliers.empty() && transactions.empty(); }
};

// Whether the transaction's amount or base amount is `amount` in absolute value.
bool hasAmount(const TransactionSummary& transaction, const Decimal& amount);

QCoro::Task<LedgerSearchResult> searchLedger(std::shared_ptr<LedgerApi> ledger,
                                             BusinessSummary business, std::string text);

}  // namespace quenvar
