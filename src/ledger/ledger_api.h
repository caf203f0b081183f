// LedgerApi: the one set of ledger operations that every screen, dialog and import uses - parties
// and their statements, transactions and their postings, cash and bank accounts, categories and
// the item catalogue.
//
// Implementations:
//   - LedgerRepository (ledger_repository.h): the server client, one request per operation;
//   - the offline-capable repository, which routes each call by the business's mode to the
//     device's engine and reader, to the server, or to the server with a local fallback. Screens
//     receive only that one.
// The interface names no transport: its arguments and results are the ledger's own values, the
// ledger records and the write inputs, so every implementation gives the same record shape.
//
// Every operation takes the business identifier first and its inputs by value. Every failure that
// a screen must show arrives as ApiException; an answer that does not read as the expected
// record fails with the reader's error (json::JsonReadError, RecordFormatError).
//
//   LedgerApi& ledger = ...;
//   auto loading = ledger.parties(businessId, PartyKind::customer, 50, {.search = text});
//   Paged<Party> page = co_await std::move(loading);
#pragma once

#include "ledger/ledger_bodies.h"
#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/decimal.h"
#include "platform/paged.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quenvar {

// Which parties a party list shows.
struct PartyListFilter {
  std::optional<std::string> search{};  // sent trimmed; a blank text is not sent
  bool outstandingOnly = false;         // only parties with a balance
  bool archived = false;                // only archived parties
};

// A new or edited customer or supplier. Without `id` the party is created; with `id` that party is
// updated.
struct PartyInput {
  std::optional<std::string> id{};
  std::optional<std::string> clientRequestId{};  // made when the form opened
  std::string currencyCode{};
  std::string name{};
  std::optional<std::string> phone{};
  std::optional<std::string> address{};
  std::optional<std::string> code{};
  std::optional<Decimal> creditLimit{};
  std::optional<std::string> email{};
  std::optional<std::string> notes{};
  std::optional<Decimal> openingBalance{};
  std::optional<std::string> rowVersion{};  // the version the edit started from

  bool operator==(const PartyInput&) const = default;
};

// An edit of a cash or bank account: its kind, currency and row version come from `account`.
struct CashAccountUpdate {
  CashAccountInfo account{};
  std::optional<std::string> bankName{};
  bool isActive = true;
  std::string name{};
  std::optional<std::string> reference{};  // the bank account reference

  bool operator==(const CashAccountUpdate&) const = default;
};

// A new or edited income or expense category. Without `id` the category is created.
struct CategoryInput {
  bool isIncome = false;
  std::string name{};
  std::optional<std::string> id{};
  bool isActive = true;
  std::optional<std::string> rowVersion{};

  bool operator==(const CategoryInput&) const = default;
};

// One posting of a run of postings (LedgerApi::recordPostings): an income, expense, sale or
// purchase, or a payment.
struct OperationPosting {
  OperationKind kind{};
  OperationBodyArgs body{};
};
struct PaymentPosting {
  PartyKind kind{};
  PaymentBodyArgs body{};
};
using PostingRequest = std::variant<OperationPosting, PaymentPosting>;

// How a run of postings went: the postings recorded, from the first, and the failure of the one
// after them (none when all were recorded).
struct RecordedPostings {
  std::size_t recorded = 0;
  std::exception_ptr failure{};
};

class LedgerApi {
 public:
  virtual ~LedgerApi();

  // --- Parties ---

  // The first page of customers or suppliers, `pageSize` long. With `filter.archived` the page
  // holds only archived parties.
  virtual QCoro::Task<Paged<Party>> parties(std::string businessId, PartyKind kind, int pageSize,
                                            PartyListFilter filter) = 0;
  virtual QCoro::Task<Party> party(std::string businessId, PartyKind kind, std::string partyId) = 0;
  // The party's statement.
  virtual QCoro::Task<LedgerData> partyLedger(std::string businessId, PartyKind kind,
                                              std::string partyId) = 0;
  // A page of the party's statement, newest line first (see StatementPageQuery). This form reads
  // the whole statement and cuts the page from it; an implementation that can read a page alone
  // overrides it.
  virtual QCoro::Task<StatementPage> partyLedgerPage(std::string businessId, PartyKind kind,
                                                     std::string partyId, StatementPageQuery query);
  // The party's charges that are not fully paid.
  virtual QCoro::Task<std::vector<OpenItem>> openItems(std::string businessId, PartyKind kind,
                                                       std::string partyId) = 0;
  // The one charge `transactionId` among the party's open items; none when it is not one of them
  // (settled in full, another party's, not posted). This form reads all the party's open items
  // and picks it; an implementation that can read one charge alone overrides it.
  virtual QCoro::Task<std::optional<OpenItem>> openItem(std::string businessId, PartyKind kind,
                                                        std::string partyId,
                                                        std::string transactionId);
  // Creates the party (no `input.id`) or updates it; gives the saved record.
  virtual QCoro::Task<Party> saveParty(std::string businessId, PartyKind kind,
                                       PartyInput input) = 0;
  virtual QCoro::Task<void> archiveParty(std::string businessId, PartyKind kind,
                                         std::string partyId) = 0;
  virtual QCoro::Task<void> restoreParty(std::string businessId, PartyKind kind,
                                         std::string partyId) = 0;
  // Links the customer to the supplier record of the same person; none removes the link. Gives
  // the customer record.
  virtual QCoro::Task<Party> linkParty(std::string businessId, std::string customerId,
                                       std::optional<std::string> supplierId) = 0;

  // --- Transactions ---

  virtual QCoro::Task<Paged<TransactionSummary>> transactions(std::string businessId,
                                                              TransactionsQueryArgs query) = 0;
  virtual QCoro::Task<TransactionDetails> transaction(std::string businessId,
                                                      std::string transactionId) = 0;
  // Records an income, expense, sale or purchase.
  virtual QCoro::Task<TransactionDetails> recordOperation(std::string businessId,
                                                          OperationKind kind,
                                                          OperationBodyArgs operation) = 0;
  // Records a payment of a customer (received) or to a supplier (paid).
  virtual QCoro::Task<TransactionDetails> recordPayment(std::string businessId, PartyKind kind,
                                                        PaymentBodyArgs payment) = 0;
  // Records the postings in order, each as recordOperation or recordPayment records it, until one
  // fails; gives back nothing of what was recorded but how much (an import's many rows). The
  // default records them one call at a time. A device business's are written in one trip to the
  // database, each a transaction of its own (inside a write group, a savepoint: one that fails
  // rolls back alone).
  virtual QCoro::Task<RecordedPostings> recordPostings(std::string businessId,
                                                       std::vector<PostingRequest> postings);
  virtual QCoro::Task<TransactionDetails> recordInvoice(std::string businessId,
                                                        InvoiceInput invoice) = 0;
  // Offsets what a customer owes against what the business owes the same person as supplier.
  virtual QCoro::Task<TransactionDetails> recordOffset(std::string businessId,
                                                       OffsetBodyArgs offset) = 0;
  virtual QCoro::Task<TransactionDetails> recordCashMovement(std::string businessId,
                                                             CashMovement movement) = 0;
  // Reverses a posted transaction.
  virtual QCoro::Task<TransactionDetails> reverse(std::string businessId, std::string transactionId,
                                                  std::optional<std::string> reason) = 0;
  // Attaches a file (a receipt) to a transaction.
  virtual QCoro::Task<void> attach(std::string businessId, std::string transactionId,
                                   QByteArray bytes, std::string fileName) = 0;

  // --- Cash accounts, categories and items ---

  virtual QCoro::Task<std::vector<CashAccountInfo>> cashAccounts(std::string businessId) = 0;
  virtual QCoro::Task<CashAccountInfo> createCashAccount(std::string businessId,
                                                         NewCashAccountBodyArgs account) = 0;
  virtual QCoro::Task<CashAccountInfo> updateCashAccount(std::string businessId,
                                                         CashAccountUpdate update) = 0;
  // The account's statement.
  virtual QCoro::Task<LedgerData> cashLedger(std::string businessId, std::string cashAccountId) = 0;
  // A page of the account's statement, newest line first (see StatementPageQuery). This form reads
  // the whole statement and cuts the page from it; an implementation that can read a page alone
  // overrides it.
  virtual QCoro::Task<StatementPage> cashLedgerPage(std::string businessId,
                                                    std::string cashAccountId,
                                                    StatementPageQuery query);
  virtual QCoro::Task<std::vector<CategoryInfo>> categories(std::string businessId) = 0;
  virtual QCoro::Task<CategoryInfo> saveCategory(std::string businessId,
                                                 CategoryInput category) = 0;
  virtual QCoro::Task<std::vector<ItemInfo>> items(std::string businessId) = 0;
  // Creates an item (no `existing`; `clientRequestId` identifies the creation) or updates
  // `existing`.
  virtual QCoro::Task<ItemInfo> saveItem(std::string businessId, ItemInput input,
                                         std::string clientRequestId,
                                         std::optional<ItemInfo> existing) = 0;
  // Sales by item over the period from `from` to `to`.
  virtual QCoro::Task<std::vector<ItemSales>> itemSales(std::string businessId,
                                                        std::chrono::year_month_day from,
                                                        std::chrono::year_month_day to) = 0;

  // The business's writes that follow, until endWriteGroup, go into the device's book in one
  // transaction, each a savepoint of its own (a write that fails rolls back alone and the ones
  // before it stay), committed together: an import of many rows syncs the disk once per group,
  // not once per row. The group's writes are those asked for inside a WriteGroupScope
  // (platform/sql_worker.h); any other write while it is open commits it at once. Gives whether
  // a group was opened (only then is endWriteGroup called). The default groups nothing: each
  // write commits on its own.
  virtual QCoro::Task<bool> beginWriteGroup(std::string businessId);
  virtual QCoro::Task<void> endWriteGroup();

 protected:
  LedgerApi() = default;
  LedgerApi(const LedgerApi&) = default;
  LedgerApi& operator=(const LedgerApi&) = default;
};

}  // namespace quenvar
