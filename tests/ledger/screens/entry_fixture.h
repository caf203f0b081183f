// The ledger screen fixture with the entries the form tests start from: sales, purchases and
// payments posted through the real ledger interface, a cash account in another currency, the
// standing (not reversed) transactions of a business, and the net of each account of the trial
// balance.
#pragma once

#include "ledger_fixture.h"

#include "ledger/screens/ledger_widgets.h"

#include <map>
#include <vector>

namespace quenvar::testing {

class EntryFormTest : public LedgerScreenTest {
 protected:
  Party addUsdCustomer(const std::string& name, const std::string& code);
  TransactionDetails postSale(const std::string& customerId, const std::string& amount,
                              std::chrono::year_month_day date,
                              std::optional<Decimal> rate = std::nullopt);
  TransactionDetails postPayment(PartyKind kind, const std::string& partyId,
                                 const std::string& amount, const std::string& cashAccountId,
                                 AllocationMap allocations = {});
  CashAccountInfo cashAccount(const std::string& currency);
  CashAccountInfo addCashAccount(const std::string& name, const std::string& currency);
  std::vector<TransactionSummary> standing(const std::string& type);
  TransactionSummary loadSummary(const std::string& id);
  // Per account code, debit minus credit, accounts at zero left out.
  std::map<std::string, std::int64_t> trialBalanceNet(const std::string& businessId);
  std::chrono::year_month_day today();
  std::chrono::year_month_day daysAgo(int days);
  // The snack bar's text, or empty.
  QString message();
};

}  // namespace quenvar::testing
