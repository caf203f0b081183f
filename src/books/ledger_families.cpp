/*
 * Fetches the ledger data that the cached provider families hold, and drops that data after a
 * change of the books. Each builder takes the current ledger interface from its provider, starts
 * one call with the fields of its key and awaits the answer. Because the interface is watched,
 * replacing it makes the entries fetch again. invalidateLedger works from the other side: it marks
 * the entries stale and moves the revision counter, for writers that hold a container as well as
 * those that hold a Ref.
 */
#include "books/ledger_families.h"

#include "books/ledger_providers.h"
#include "ledger/ledger_api.h"

#include <memory>
#include <utility>

namespace quenvar {

// The families' code is compiled in ledger_family_instances_*.cpp.

namespace ledger_family_builders {

// Each build watches the ledger interface before its first suspension and keeps it alive (the
// shared pointer) until its call ends, so a rebuilt interface never pulls the object from under a
// running fetch.

QCoro::Task<std::vector<ItemInfo>> items(Ref ref, std::string businessId) {
  // The id is the coroutine's own copy, so it can be moved into the call.
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<std::vector<ItemInfo>> pending = ledger->items(std::move(businessId));
  co_return co_await std::move(pending);
}

// The key is held by value in the coroutine, so its fields stay alive until the awaited call has
// ended. No starting point and offset 0 ask for the newest lines.
QCoro::Task<StatementPage> cashLedgerPage(Ref ref, LedgerEntryKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<StatementPage> pending =
      ledger->cashLedgerPage(key.businessId, key.id,
                             {.before = std::nullopt, .pageSize = kStatementPageSize, .offset = 0});
  co_return co_await std::move(pending);
}

QCoro::Task<LedgerData> partyLedger(Ref ref, PartyKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<LedgerData> pending = ledger->partyLedger(key.businessId, key.kind, key.id);
  co_return co_await std::move(pending);
}

QCoro::Task<StatementPage> partyLedgerPage(Ref ref, PartyKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<StatementPage> pending = ledger->partyLedgerPage(
      key.businessId, key.kind, key.id,
      {.before = std::nullopt, .pageSize = kStatementPageSize, .offset = 0});
  co_return co_await std::move(pending);
}

QCoro::Task<Party> party(Ref ref, PartyKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<Party> pending = ledger->party(key.businessId, key.kind, key.id);
  co_return co_await std::move(pending);
}

// Only the first page is asked for: with 250 matching parties the list holds 200, and nothing in
// the result tells that more exist.
QCoro::Task<std::vector<Party>> partyList(Ref ref, PartyListKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  PartyListFilter filter;
  filter.search = key.search;
  filter.archived = key.archived;
  QCoro::Task<Paged<Party>> pending =
      ledger->parties(key.businessId, key.kind, kPartyListPageSize, std::move(filter));
  // The page is a local object, so its items can be moved out instead of copied.
  Paged<Party> page = co_await std::move(pending);
  co_return std::move(page.items);
}

QCoro::Task<std::vector<CashAccountInfo>> cashAccounts(Ref ref, std::string businessId) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<std::vector<CashAccountInfo>> pending = ledger->cashAccounts(std::move(businessId));
  co_return co_await std::move(pending);
}

QCoro::Task<TransactionDetails> transactionDetails(Ref ref, LedgerEntryKey key) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<TransactionDetails> pending = ledger->transaction(key.businessId, key.id);
  co_return co_await std::move(pending);
}

QCoro::Task<std::vector<CategoryInfo>> categories(Ref ref, std::string businessId) {
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<std::vector<CategoryInfo>> pending = ledger->categories(std::move(businessId));
  co_return co_await std::move(pending);
}

}  // namespace ledger_family_builders

namespace {

// The three steps of invalidateLedger over anything with invalidate and read (a container or a
// Ref).
template <typename Target>
void invalidateAll(Target& target, const std::string& businessId) {
  // The business id is the whole key here, so exactly one entry can be named.
  target.invalidate(cashAccountsProvider(businessId));
  // From here on whole families are invalidated: their keys also hold a party, a search text or an
  // entry id, which the business id alone cannot list.
  target.invalidate(partyListProvider);
  target.invalidate(partyProvider);
  target.invalidate(partyLedgerProvider);
  target.invalidate(partyLedgerPageProvider);
  target.invalidate(transactionDetailsProvider);
  target.invalidate(cashLedgerPageProvider);
  target.invalidate(itemsProvider);
  // Bumped last, so a view that reacts to the new number and reads one of these families finds its
  // entry already invalidated.
  target.read(transactionsRevisionProvider.notifier())->bump();
}

}  // namespace

void invalidateLedger(StateContainer& container, const std::string& businessId) {
  invalidateAll(container, businessId);
}

// The template deduces a const Ref here, so invalidate and read must both stay callable on a const
// object.
void invalidateLedger(const Ref& ref, const std::string& businessId) {
  invalidateAll(ref, businessId);
}

}  // namespace quenvar
