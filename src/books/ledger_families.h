// The cached ledger reads of the screens, the revision counter of the summary views and
// invalidateLedger, the one rule every writer runs after a successful change of the books.
//
// Nine families of asynchronous providers, one entry per key, each fetching through the current
// value of ledgerRepositoryProvider (ledger_providers.h), which every entry watches: a new ledger
// interface (a new server address, a restored database) fetches every entry again on its next
// use. Nothing is disposed for lack of watchers: a fetched key stays cached until it is
// invalidated or the container ends, and two screens asking for equal keys share one fetch. A
// failed fetch keeps its error (no automatic retry) until an invalidation.
//
//   family                        key                                   ledger call
//   itemsProvider                 business id                           items
//   cashLedgerPageProvider        LedgerEntryKey{businessId, id}        cashLedgerPage (id:
//   account),
//                                                                         the newest
//                                                                         kStatementPageSize lines
//   partyLedgerProvider           PartyKey{businessId, id, kind}        partyLedger
//   partyLedgerPageProvider       PartyKey{businessId, id, kind}        partyLedgerPage, the newest
//                                                                         kStatementPageSize lines
//   partyProvider                 PartyKey{businessId, id, kind}        party
//   partyListProvider             PartyListKey{archived, businessId,    parties, page 1 of 200,
//                                   kind, search}                         search and archived
//   cashAccountsProvider          business id                           cashAccounts
//   transactionDetailsProvider    LedgerEntryKey{businessId, id}        transaction (id: its id)
//   categoriesProvider            business id                           categories
//
// invalidateLedger(ref or container, businessId), after every write, in this order:
//   1. the cashAccountsProvider entry of that business only;
//   2. every entry of partyListProvider, partyProvider, partyLedgerProvider,
//      partyLedgerPageProvider, transactionDetailsProvider, cashLedgerPageProvider and
//      itemsProvider (all businesses);
//   3. bump of transactionsRevisionProvider.
// categoriesProvider is left alone: only the categories screen changes categories, and it
// refreshes its own entry. Watched entries fetch again at once; others on their next use.
//
// transactionsRevisionProvider: one counter for the application, 0 when built. Views that sum many
// transactions (the transaction list, the dashboard, the day summary, ...) watch it and fetch again
// whenever it changes; its value means nothing else.
//
//   auto parties = container.read(partyListProvider({.businessId = id,
//                                                    .kind = PartyKind::customer}));
//   invalidateLedger(container, businessId);
#pragma once

#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/state_container.h"

#include <compare>
#include <string>
#include <vector>

namespace quenvar {

// The page size of the party lists: no paging beyond the first 200 parties.
inline constexpr int kPartyListPageSize = 200;
// The lines of a page of a party's statement on the party page: a screen and more.
inline constexpr int kStatementPageSize = 40;

// A record of one business: a cash account's statement or a transaction's details.
struct LedgerEntryKey {
  std::string businessId;
  std::string id;
  auto operator<=>(const LedgerEntryKey&) const = default;
};

// A party of one business.
struct PartyKey {
  std::string businessId;
  std::string id;
  PartyKind kind = PartyKind::customer;
  auto operator<=>(const PartyKey&) const = default;
};

// One party list: archived or not, of a business and kind, for a search text (as given; the ledger
// interface trims it).
struct PartyListKey {
  bool archived = false;
  std::string businessId;
  PartyKind kind = PartyKind::customer;
  std::string search;
  auto operator<=>(const PartyListKey&) const = default;
};

namespace ledger_family_builders {
QCoro::Task<std::vector<ItemInfo>> items(Ref ref, std::string businessId);
QCoro::Task<StatementPage> cashLedgerPage(Ref ref, LedgerEntryKey key);
QCoro::Task<LedgerData> partyLedger(Ref ref, PartyKey key);
QCoro::Task<StatementPage> partyLedgerPage(Ref ref, PartyKey key);
QCoro::Task<Party> party(Ref ref, PartyKey key);
QCoro::Task<std::vector<Party>> partyList(Ref ref, PartyListKey key);
QCoro::Task<std::vector<CashAccountInfo>> cashAccounts(Ref ref, std::string businessId);
QCoro::Task<TransactionDetails> transactionDetails(Ref ref, LedgerEntryKey key);
QCoro::Task<std::vector<CategoryInfo>> categories(Ref ref, std::string businessId);
}  // namespace ledger_family_builders

// Their code is compiled once, in ledger_family_instances_*.cpp (see
// platform/providers/provider_instances.h).
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<ItemInfo>, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(LedgerData, PartyKey);
QUENVAR_EXTERN_FUTURE_FAMILY(StatementPage, PartyKey);
QUENVAR_EXTERN_FUTURE_FAMILY_KEY(StatementPage, LedgerEntryKey);
QUENVAR_EXTERN_FUTURE_FAMILY(Party, PartyKey);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<Party>, PartyListKey);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<CashAccountInfo>, std::string);
QUENVAR_EXTERN_FUTURE_FAMILY(TransactionDetails, LedgerEntryKey);
QUENVAR_EXTERN_FUTURE_FAMILY(std::vector<CategoryInfo>, std::string);

inline const FutureProviderFamily<std::vector<ItemInfo>, std::string> itemsProvider{
    ledger_family_builders::items, "items"};
// The newest page of the account's statement; older pages are read by whoever shows them.
inline const FutureProviderFamily<StatementPage, LedgerEntryKey> cashLedgerPageProvider{
    ledger_family_builders::cashLedgerPage, "cashLedgerPage"};
inline const FutureProviderFamily<LedgerData, PartyKey> partyLedgerProvider{
    ledger_family_builders::partyLedger, "partyLedger"};
// The newest page of the statement; older pages are read by whoever shows them.
inline const FutureProviderFamily<StatementPage, PartyKey> partyLedgerPageProvider{
    ledger_family_builders::partyLedgerPage, "partyLedgerPage"};
inline const FutureProviderFamily<Party, PartyKey> partyProvider{ledger_family_builders::party,
                                                                 "party"};
// The items of page 1 (at most kPartyListPageSize parties); the page numbers and total are dropped.
inline const FutureProviderFamily<std::vector<Party>, PartyListKey> partyListProvider{
    ledger_family_builders::partyList, "partyList"};
inline const FutureProviderFamily<std::vector<CashAccountInfo>, std::string> cashAccountsProvider{
    ledger_family_builders::cashAccounts, "cashAccounts"};
inline const FutureProviderFamily<TransactionDetails, LedgerEntryKey> transactionDetailsProvider{
    ledger_family_builders::transactionDetails, "transactionDetails"};
inline const FutureProviderFamily<std::vector<CategoryInfo>, std::string> categoriesProvider{
    ledger_family_builders::categories, "categories"};

// The state is a number that only grows; bump adds one.
class RevisionCounter : public Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};

inline const NotifierProvider<RevisionCounter> transactionsRevisionProvider{"transactionsRevision"};

// Refreshes the ledger views after a write to the books of `businessId` (see the top of the file).
// Never fails.
void invalidateLedger(StateContainer& container, const std::string& businessId);
void invalidateLedger(const Ref& ref, const std::string& businessId);

}  // namespace quenvar
