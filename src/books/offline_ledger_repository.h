// OfflineLedgerRepository: the ledger interface (LedgerApi) that every screen, dialog and import
// receives. It decides per call, from the business's mode, where the work is done:
//
//   mode "local" (a device business)   the device's reader and posting engine; the server is never
//                                      asked, nothing is queued, no sync run starts;
//   mode "cloud" (a server business    the server; when it cannot be reached ("network",
//   with a replica on this device)     "no_server") reads come from the replica and writes are
//                                      posted into the replica and queued for the sync engine;
//   no ledger_businesses row (a server the server alone; a network failure reaches the caller.
//   business not pulled yet)
//
// The mode is read afresh from ledger_businesses on every call (any other text counts as none),
// so a business changes its routing from the next call on when its row appears or changes mode.
//
// Writes of a "cloud" business (saveParty, archiveParty, linkParty, recordOperation,
// recordPayment, recordInvoice, recordOffset, recordCashMovement, reverse, saveItem):
//   1. when the business has outstanding queued changes, the queue is pushed first; a push that
//      fails on the network, or changes that stay queued after it, send the write the offline way
//      (a write never overtakes older changes of its business); any other push failure stops the
//      write and reaches the caller;
//   2. otherwise the server is asked; on success a sync run of the business starts in the
//      background (never awaited, its failures never reach the caller) and the server's record is
//      returned; a network failure sends the write the offline way; a refusal reaches the caller.
//   The offline way posts with the engine and appends the change's queue row (operation, entity
//   type, entity id and the request body of ledger_bodies.h as payload) in ONE database
//   transaction, then reads the result back through the reader inside that job.
// restoreParty, createCashAccount, updateCashAccount and saveCategory never fall back: device
// businesses write locally, every other business goes to the server alone. attach of a device
// business fails at once with ApiException "network" (attachments exist only on the server).
//
// Every refusal of the device engine (LocalLedgerException) leaves this class as an ApiException
// with the same code and message, no status, and field errors {field: [message]} when the
// refusal names a field. A server refusal is passed on unchanged and never starts the offline way.
//
// Lifetime: the repository keeps nothing between calls; it only holds shared handles to its six
// collaborators, and every call holds them too, so a call may outlive the repository (a screen
// closed or a provider rebuilt while a save runs). The background sync run holds the sync engine
// and the database for as long as it runs.
//
//   auto ledger = container.read(ledgerRepositoryProvider);
//   auto saving = ledger->recordOperation(businessId, OperationKind::sale, args);
//   TransactionDetails saved = co_await std::move(saving);
#pragma once

#include "ledger/ledger_api.h"
#include "ledger/ledger_repository.h"

#include <memory>

namespace quenvar {

class AppDatabase;
class LocalLedgerReader;
class LocalPostingEngine;
class SyncEngine;
class SyncQueueRepository;

class ApiException;
class LocalLedgerException;

// The ApiException a refusal of the device engine leaves the ledger interface as: same code and
// message, no status, field errors {field: [message]} when the refusal names a field.
ApiException apiExceptionOf(const LocalLedgerException& refusal);

class OfflineLedgerRepository final : public LedgerApi {
 public:
  // What every call works with; shared by the repository and the calls in flight.
  struct Parts {
    LedgerRepository server;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<LocalPostingEngine> engine;
    std::shared_ptr<LocalLedgerReader> reader;
    std::shared_ptr<SyncQueueRepository> queue;
    std::shared_ptr<SyncEngine> sync;
  };

  // Every handle must be given (std::invalid_argument otherwise).
  OfflineLedgerRepository(LedgerRepository server, std::shared_ptr<AppDatabase> database,
                          std::shared_ptr<LocalPostingEngine> engine,
                          std::shared_ptr<LocalLedgerReader> reader,
                          std::shared_ptr<SyncQueueRepository> queue,
                          std::shared_ptr<SyncEngine> sync);

  const Parts& parts() const { return *parts_; }

  QCoro::Task<Paged<Party>> parties(std::string businessId, PartyKind kind, int pageSize,
                                    PartyListFilter filter) override;
  QCoro::Task<Party> party(std::string businessId, PartyKind kind, std::string partyId) override;
  QCoro::Task<LedgerData> partyLedger(std::string businessId, PartyKind kind,
                                      std::string partyId) override;
  // The server's whole statement cut to the page; the replica's and a device business's page
  // read alone (LocalLedgerReader::partyLedgerPage).
  QCoro::Task<StatementPage> partyLedgerPage(std::string businessId, PartyKind kind,
                                             std::string partyId,
                                             StatementPageQuery query) override;
  QCoro::Task<std::vector<OpenItem>> openItems(std::string businessId, PartyKind kind,
                                               std::string partyId) override;
  // The server's open items searched for the charge; the replica's and a device business's charge
  // read alone (LocalLedgerReader::openItem).
  QCoro::Task<std::optional<OpenItem>> openItem(std::string businessId, PartyKind kind,
                                                std::string partyId,
                                                std::string transactionId) override;
  QCoro::Task<Party> saveParty(std::string businessId, PartyKind kind, PartyInput input) override;
  QCoro::Task<void> archiveParty(std::string businessId, PartyKind kind,
                                 std::string partyId) override;
  QCoro::Task<void> restoreParty(std::string businessId, PartyKind kind,
                                 std::string partyId) override;
  QCoro::Task<Party> linkParty(std::string businessId, std::string customerId,
                               std::optional<std::string> supplierId) override;

  QCoro::Task<Paged<TransactionSummary>> transactions(std::string businessId,
                                                      TransactionsQueryArgs query) override;
  QCoro::Task<TransactionDetails> transaction(std::string businessId,
                                              std::string transactionId) override;
  QCoro::Task<TransactionDetails> recordOperation(std::string businessId, OperationKind kind,
                                                  OperationBodyArgs operation) override;
  QCoro::Task<TransactionDetails> recordPayment(std::string businessId, PartyKind kind,
                                                PaymentBodyArgs payment) override;
  // A device business's postings in one trip to the database worker; another business's one at
  // a time (LedgerApi's own).
  QCoro::Task<RecordedPostings> recordPostings(std::string businessId,
                                               std::vector<PostingRequest> postings) override;
  QCoro::Task<TransactionDetails> recordInvoice(std::string businessId,
                                                InvoiceInput invoice) override;
  QCoro::Task<TransactionDetails> recordOffset(std::string businessId,
                                               OffsetBodyArgs offset) override;
  QCoro::Task<TransactionDetails> recordCashMovement(std::string businessId,
                                                     CashMovement movement) override;
  QCoro::Task<TransactionDetails> reverse(std::string businessId, std::string transactionId,
                                          std::optional<std::string> reason) override;
  QCoro::Task<void> attach(std::string businessId, std::string transactionId, QByteArray bytes,
                           std::string fileName) override;

  QCoro::Task<std::vector<CashAccountInfo>> cashAccounts(std::string businessId) override;
  QCoro::Task<CashAccountInfo> createCashAccount(std::string businessId,
                                                 NewCashAccountBodyArgs account) override;
  QCoro::Task<CashAccountInfo> updateCashAccount(std::string businessId,
                                                 CashAccountUpdate update) override;
  QCoro::Task<LedgerData> cashLedger(std::string businessId, std::string cashAccountId) override;
  // A page of the account's statement: from the replica or the device book, read alone there
  // (LocalLedgerReader::cashLedgerPage); from the server, cut from its whole statement.
  QCoro::Task<StatementPage> cashLedgerPage(std::string businessId, std::string cashAccountId,
                                            StatementPageQuery query) override;
  QCoro::Task<std::vector<CategoryInfo>> categories(std::string businessId) override;
  QCoro::Task<CategoryInfo> saveCategory(std::string businessId, CategoryInput category) override;
  QCoro::Task<std::vector<ItemInfo>> items(std::string businessId) override;
  QCoro::Task<ItemInfo> saveItem(std::string businessId, ItemInput input,
                                 std::string clientRequestId,
                                 std::optional<ItemInfo> existing) override;
  QCoro::Task<std::vector<ItemSales>> itemSales(std::string businessId,
                                                std::chrono::year_month_day from,
                                                std::chrono::year_month_day to) override;
  // A group of a device business's writes (AppDatabase::beginWriteGroup); a server business's
  // writes go to the server one by one and are not grouped.
  QCoro::Task<bool> beginWriteGroup(std::string businessId) override;
  QCoro::Task<void> endWriteGroup() override;

 private:
  std::shared_ptr<const Parts> parts_;
};

}  // namespace quenvar
