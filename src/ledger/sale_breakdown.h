// SaleBreakdown: what a sale of the kinds "Transfer", "Cash" and "Goods" carries besides its total,
// read back from its journal lines - the fee the business keeps (credits on 4910), the part owed
// to a supplier (credits on 2100), the profit and the money sent - and the labelled rows that the
// transaction detail (for the business) and the receipt picture (for the customer) show.
//
//   if (auto breakdown = SaleBreakdown::of(details)) {
//     for (const auto& [label, amount] : saleBreakdownRows(l10n, details.summary, *breakdown))
//       ...
//   }
#pragma once

#include "ledger/ledger_records.h"
#include "localization/app_localizations.h"
#include "platform/decimal.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

struct SaleBreakdown {
  Decimal total;          // the sale's amount, in the transaction currency
  Decimal fee;            // the credits in the transaction currency on account 4910
  Decimal supplierShare;  // the credits in the transaction currency on account 2100

  Decimal profit() const { return total - supplierShare; }
  Decimal sent() const { return total - fee; }

  // None unless the summary's type is "Sale".
  static std::optional<SaleBreakdown> of(const TransactionDetails& details);
  bool operator==(const SaleBreakdown&) const = default;
};

using BreakdownRow = std::pair<std::string, Decimal>;

// By the sale kind: "Transfer" ("Sent") and "Cash" ("Paid out"): the money sent, the fee when above
// zero, the total - for everyone; "Goods" with a supplier's share, for the business only: the
// share, the profit, the total; no rows in every other case.
std::vector<BreakdownRow> saleBreakdownRows(const AppLocalizations& l10n,
                                            const TransactionSummary& summary,
                                            const SaleBreakdown& breakdown,
                                            bool forCustomer = false);

}  // namespace quenvar
