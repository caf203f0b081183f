/*
 * Splits a sale into its fee, its supplier's share and what remains by adding up journal credits,
 * then turns the figures into labelled rows. SaleBreakdown::of reads the figures and
 * saleBreakdownRows only chooses which to show, so both need the same transaction's summary.
 */
#include "ledger/sale_breakdown.h"

#include "ledger/ledger_types.h"
#include "localization/texts/ledger_texts.h"

#include <string_view>

namespace quenvar {

namespace {

Decimal creditsOn(const std::vector<JournalLine>& lines, std::string_view accountCode) {
  Decimal sum;
  for (const JournalLine& line : lines) {
    // Several lines on one account add up: credits of 2.00 and 1.00 give 3.00. Debits are not
    // subtracted.
    if (line.accountCode == accountCode) sum += line.foreignCredit;
  }
  return sum;
}

}  // namespace

std::optional<SaleBreakdown> SaleBreakdown::of(const TransactionDetails& details) {
  if (details.summary.type != "Sale") return std::nullopt;
  return SaleBreakdown{details.summary.amount, creditsOn(details.lines, "4910"),
                       creditsOn(details.lines, "2100")};
}

std::vector<BreakdownRow> saleBreakdownRows(const AppLocalizations& l10n,
                                            const TransactionSummary& summary,
                                            const SaleBreakdown& breakdown, bool forCustomer) {
  namespace l = texts::ledger;
  const std::string_view kind = summary.saleKind ? std::string_view(*summary.saleKind) : "";
  std::vector<BreakdownRow> rows;
  if (kind == sale_kind::transfer || kind == sale_kind::cash) {
    rows.emplace_back(tr(l10n, kind == sale_kind::transfer ? l::sent : l::paidOut),
                      breakdown.sent());
    // A total of 100.00 with a fee of 3.00 gives the rows 97.00, 3.00, 100.00; without a fee,
    // 100.00 twice.
    if (breakdown.fee.sign() > 0) rows.emplace_back(tr(l10n, l::fee), breakdown.fee);
    rows.emplace_back(tr(l10n, l::total), breakdown.total);
  } else if (kind == sale_kind::goods && !forCustomer && breakdown.supplierShare.sign() > 0) {
    // A total of 80.00 with a share of 50.00 leaves a profit of 30.00.
    rows.emplace_back(tr(l10n, l::supplierShare), breakdown.supplierShare);
    rows.emplace_back(tr(l10n, l::profit), breakdown.profit());
    rows.emplace_back(tr(l10n, l::total), breakdown.total);
  }
  return rows;
}

}  // namespace quenvar
