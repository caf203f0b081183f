/*
 * Posts entries through the ledger interface and reads the resulting books back, so that tests can
 * set up a business and then compare what a form did to it. The helpers block on the ledger's
 * asynchronous calls with `runToCompletion`, so an entry is complete when its helper returns. They
 * work on the fixture's `businessId_`, except the trial balance, which takes a business id. The
 * hold is the exception to this flow: it occupies the database worker, so helpers that need the
 * database belong before it or after its release.
 */
#include "entry_fixture.h"

#include "books/ledger_families.h"
#include "database/app_database.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"

#include <thread>

namespace quenvar::testing {

DatabaseHold::DatabaseHold(AppDatabase& db)
    : released_(std::make_shared<std::atomic<bool>>(false)) {
  // The job captures its own shared pointer to the flag, not `this`, so the flag stays valid for
  // as long as the job polls it.
  job_.emplace(db.run([released = released_](Sql&) {
    while (!released->load()) std::this_thread::yield();
    return 0;
  }));
}

DatabaseHold::~DatabaseHold() { release(); }

void DatabaseHold::release() {
  // The flag must be set before the wait below: the job ends only once it reads true, so waiting
  // first would never finish.
  released_->store(true);
  // Makes a second call harmless, such as the destructor's after a test has released the hold
  // itself.
  if (!job_) return;
  runToCompletion(std::move(*job_));
  // Moving the task out leaves the optional engaged, so it is emptied here for the check above to
  // work.
  job_.reset();
}

Party EntryFormTest::addUsdCustomer(const std::string& name, const std::string& code) {
  PartyInput input;
  input.clientRequestId = uuid::v4();
  input.currencyCode = "USD";
  input.name = name;
  input.code = code;
  input.phone = "0791234567";
  return runToCompletion(ledger()->saveParty(businessId_, PartyKind::customer, input));
}

TransactionDetails EntryFormTest::postSale(const std::string& customerId, const std::string& amount,
                                           std::chrono::year_month_day date,
                                           std::optional<Decimal> rate) {
  OperationBodyArgs body;
  body.saleKind = "Goods";
  body.date = date;
  body.amount = Decimal::parse(amount);
  body.customerId = customerId;
  body.exchangeRate = rate;
  body.clientRequestId = uuid::v4();
  const auto categories = runToCompletion(ledger()->categories(businessId_));
  for (const CategoryInfo& category : categories) {
    // Without a category of this name `categoryId` stays unset and the sale is sent without one.
    if (category.name == "Sales") body.categoryId = category.id;
  }
  return runToCompletion(ledger()->recordOperation(businessId_, OperationKind::sale, body));
}

TransactionDetails EntryFormTest::postPayment(PartyKind kind, const std::string& partyId,
                                              const std::string& amount,
                                              const std::string& cashAccountId,
                                              AllocationMap allocations) {
  PaymentBodyArgs body;
  body.date = today();
  body.amount = Decimal::parse(amount);
  body.cashAccountId = cashAccountId;
  body.partyId = partyId;
  body.allocations = std::move(allocations);
  body.clientRequestId = uuid::v4();
  return runToCompletion(ledger()->recordPayment(businessId_, kind, body));
}

CashAccountInfo EntryFormTest::cashAccount(const std::string& currency) {
  for (const CashAccountInfo& account : runToCompletion(ledger()->cashAccounts(businessId_))) {
    if (account.currencyCode == currency) return account;
  }
  // This marks the test as failed but does not stop it: the caller goes on with an empty account.
  ADD_FAILURE() << "no cash account in " << currency;
  return {};
}

CashAccountInfo EntryFormTest::addCashAccount(const std::string& name,
                                              const std::string& currency) {
  NewCashAccountBodyArgs args;
  args.name = name;
  args.currencyCode = currency;
  return runToCompletion(ledger()->createCashAccount(businessId_, args));
}

std::vector<TransactionSummary> EntryFormTest::standing(const std::string& type) {
  TransactionsQueryArgs query;
  query.type = type;
  // Only this one page is requested, so a count taken from the result covers at most 200 entries,
  // reversed ones included.
  query.pageSize = 200;
  std::vector<TransactionSummary> out;
  for (TransactionSummary& summary :
       runToCompletion(ledger()->transactions(businessId_, query)).items) {
    if (summary.type == type && !summary.isReversed()) out.push_back(std::move(summary));
  }
  return out;
}

TransactionSummary EntryFormTest::loadSummary(const std::string& id) {
  return runToCompletion(ledger()->transaction(businessId_, id)).summary;
}

std::map<std::string, std::int64_t> EntryFormTest::trialBalanceNet(const std::string& businessId) {
  std::shared_ptr<AppDatabase> db = root_->database();
  auto rows = runToCompletion(db->run([db, businessId](Sql& sql) {
    LocalPostingEngine engine(*db);
    return engine.trialBalance(sql, businessId);
  }));
  std::map<std::string, std::int64_t> net;
  for (const TrialBalanceRow& row : rows) {
    const std::int64_t value = row.debitMinor - row.creditMinor;
    // Credits count negative: 500 debit and 700 credit give -200. Rows sharing a code add up, and
    // a code that is absent means zero.
    if (value != 0) net[row.code] += value;
  }
  return net;
}

bool EntryFormTest::readAhead(const std::optional<Party>& party) {
  container().invalidate(cashAccountsProvider(businessId_));
  container().invalidate(categoriesProvider(businessId_));
  const std::optional<PartyKey> partyKey =
      party ? std::optional<PartyKey>(
                  PartyKey{.businessId = businessId_, .id = party->id, .kind = party->kind})
            : std::nullopt;
  if (partyKey) container().invalidate(partyProvider(*partyKey));
  // A value still being reloaded does not count, since after the invalidation it may be the old
  // one.
  const auto read = [](const auto& value) { return value.hasValue() && !value.isLoading(); };
  return waitUntil([&] {
    return read(container().read(cashAccountsProvider(businessId_))) &&
           read(container().read(categoriesProvider(businessId_))) &&
           (!partyKey || read(container().read(partyProvider(*partyKey))));
  });
}

std::chrono::year_month_day EntryFormTest::today() {
  return container().read(clockProvider)->today();
}

std::chrono::year_month_day EntryFormTest::daysAgo(int days) {
  // Going through `sys_days` carries over month ends: three days before 1 March 2024 is 27
  // February.
  return std::chrono::year_month_day(std::chrono::sys_days(today()) - std::chrono::days(days));
}

QString EntryFormTest::message() {
  SnackBar* bar = currentSnackBar(router());
  return bar != nullptr ? bar->message() : QString();
}

}  // namespace quenvar::testing
