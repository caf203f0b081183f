// LedgerRepository: the server client of the ledger operations (LedgerApi).
//
// Each operation is one request below "/businesses/<business id>/" through ApiClient, and one
// ledger record read from the answer. Every identifier is percent-encoded as one path segment, so
// an id holding "/" or "?" can never reach another endpoint. The request bodies are those of
// ledger_bodies.h, the same objects that the outgoing sync queue stores.
//
// Requests (paths below "/businesses/<business id>/"; {kind} is "customers" or "suppliers"):
//   parties             GET    {kind} ?search&outstandingOnly&includeArchived&page=1&pageSize party
//   GET    {kind}/{id} partyLedger         GET    {kind}/{id}/ledger openItems           GET
//   {kind}/{id}/open-items                 (a JSON array) saveParty           POST   {kind}  or PUT
//   {kind}/{id}            partyBody archiveParty        DELETE {kind}/{id} restoreParty POST
//   {kind}/{id}/restore                    no body; answer not read linkParty           PUT
//   customers/{customerId}/link            linkBody transactions        GET    transactions
//   ?type&from&to&search&page&pageSize transaction         GET    transactions/{id} recordOperation
//   POST   transactions/{income|expense|sales|purchases}   operationBody recordPayment       POST
//   transactions/{customer-payments|supplier-payments}  paymentBody recordInvoice       POST
//   transactions/invoices                  invoiceBody recordOffset        POST
//   transactions/offsets                   offsetBody recordCashMovement  POST
//   transactions/cash-movements            cashMovementBody reverse             POST
//   transactions/{id}/reverse              reverseBody, "date": null attach              POST
//   transactions/{id}/attachments          multipart part "file" cashAccounts        GET
//   cash-accounts createCashAccount   POST   cash-accounts newCashAccountBody updateCashAccount PUT
//   cash-accounts/{id}                     cashAccountUpdateBody cashLedger          GET
//   cash-accounts/{id}/ledger categories          GET    categories saveCategory        POST
//   categories  or  PUT categories/{id}    categoryBody items               GET    items saveItem
//   POST   items  or  PUT items/{existing id}     itemBody itemSales           GET    items/sales
//   ?from&to
//
// Failures: the ApiException that ApiClient raises reaches the caller unchanged (the server's
// code, status, title and field errors; "network" when the server cannot be reached). An answer
// of the wrong shape fails with the record reader's error. Nothing is validated before sending.
//
// Statement pages (partyLedgerPage, cashLedgerPage): the server gives a statement whole, so the
// newest page (no `before`, offset 0 or none) reads it and keeps it, and a later page of the same
// statement is cut from that copy: a list scrolled to its end reads the statement once per
// refresh, not once per page. The copies of the last few statements read are shared by the
// repository's copies; a later page of a statement not kept reads it and keeps it.
//
// The repository holds only its client (a cheap shared handle) and the kept statements. A call
// does not touch the repository after it has sent its request, so a call may outlive the
// repository.
#pragma once

#include "core/api_client.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_bodies.h"

#include <memory>
#include <string>

namespace quenvar {

// The body arguments of a party form's input, with the given client request identifier (the
// server call and the queued change of an offline save send the same body).
PartyBodyArgs partyBodyArgs(const PartyInput& input, std::optional<std::string> clientRequestId);

class LedgerRepository : public LedgerApi {
 public:
  explicit LedgerRepository(ApiClient apiClient);

  const ApiClient& apiClient() const { return apiClient_; }

  QCoro::Task<Paged<Party>> parties(std::string businessId, PartyKind kind, int pageSize,
                                    PartyListFilter filter) override;
  QCoro::Task<Party> party(std::string businessId, PartyKind kind, std::string partyId) override;
  QCoro::Task<LedgerData> partyLedger(std::string businessId, PartyKind kind,
                                      std::string partyId) override;
  QCoro::Task<std::vector<OpenItem>> openItems(std::string businessId, PartyKind kind,
                                               std::string partyId) override;
  QCoro::Task<StatementPage> partyLedgerPage(std::string businessId, PartyKind kind,
                                             std::string partyId,
                                             StatementPageQuery query) override;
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

  // The path "/businesses/<business id>/<segment>/...", every part encoded as one segment.
  static std::string businessPath(std::string_view businessId,
                                  std::initializer_list<std::string_view> segments);

 private:
  class KeptStatements;

  ApiClient apiClient_;
  std::shared_ptr<KeptStatements> kept_;
};

}  // namespace quenvar
