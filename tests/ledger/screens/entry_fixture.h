// The ledger screen fixture with the entries the form tests start from: sales, purchases and
// payments posted through the real ledger interface, a cash account in another currency, the
// standing (not reversed) transactions of a business, and the net of each account of the trial
// balance; what the forms list read ahead of them; and a hold on the database's worker.
#pragma once

#include "ledger_fixture.h"

#include "ledger/screens/ledger_widgets.h"

#include <QCoroTask>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quenvar {
class AppDatabase;
}

namespace quenvar::testing {

// Holds the database's worker with a job of its own until released (at the latest when the hold
// goes, also when an assertion ends the test early): the jobs queued meanwhile wait, as they do
// behind a busy machine.
class DatabaseHold {
 public:
  explicit DatabaseHold(AppDatabase& db);
  ~DatabaseHold();
  DatabaseHold(const DatabaseHold&) = delete;
  DatabaseHold& operator=(const DatabaseHold&) = delete;
  // Lets the worker go on and waits for the hold's own job to end.
  void release();

 private:
  std::shared_ptr<std::atomic<bool>> released_;
  std::optional<QCoro::Task<int>> job_;
};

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
  // Reads the business's accounts and categories anew (and `party` when given) and waits for
  // them, as the screens seen before a form would have: a form opened afterwards finds them in
  // the container, not behind a held database. False when they did not come.
  [[nodiscard]] bool readAhead(const std::optional<Party>& party = std::nullopt);
  std::chrono::year_month_day today();
  std::chrono::year_month_day daysAgo(int days);
  // The snack bar's text, or empty.
  QString message();
};

}  // namespace quenvar::testing
