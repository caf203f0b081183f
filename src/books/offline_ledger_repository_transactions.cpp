// OfflineLedgerRepository: the calls of transactions, their records and reversals (see
// offline_ledger_repository.h); attachments are in offline_ledger_repository.cpp.
#include "books/offline_ledger_repository.h"

#include "books/offline_ledger_routes.h"
#include "ledger/local/local_posting_engine.h"
#include "sync/sync_queue_repository.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quenvar {

using namespace offline_ledger;
using Json = nlohmann::ordered_json;

namespace {

// The entity type of every queue row written by the calls below; transactionChange is the one
// place that fills it in.
constexpr std::string_view kTransactionEntity = "FinancialTransaction";

// The operation name stored in the queue row, for instance "transaction.sale" for a sale. A new
// kind needs a case both here and in postOperation.
std::string operationName(OperationKind kind) {
  switch (kind) {
    case OperationKind::income:
      return "transaction.income";
    case OperationKind::expense:
      return "transaction.expense";
    case OperationKind::sale:
      return "transaction.sale";
    case OperationKind::purchase:
      return "transaction.purchase";
  }
  // Reached only by a value outside the four kinds, such as one cast from a number. Inside a local
  // write the exception rolls back the posting too.
  throw std::invalid_argument("Unknown operation kind");
}

QueuedChange transactionChange(const std::string& businessId, const std::string& id,
                               std::string operation) {
  return QueuedChange{businessId, id, std::string(kTransactionEntity), std::move(operation)};
}

// The engine's posting of an operation or a payment on the device, as the server would take it;
// gives its id.
std::string postOperation(Sql& sql, const OfflineLedgerRepository::Parts& parts,
                          const std::string& businessId, OperationKind kind,
                          const OperationBodyArgs& operation) {
  // An empty request identifier becomes none, so the engine never takes the empty text for an
  // identifier.
  const MoneyInput input{
      .date = operation.date,
      .amount = operation.amount,
      .categoryId = operation.categoryId,
      .cashAccountId = operation.cashAccountId,
      .customerId = operation.customerId,
      .supplierId = operation.supplierId,
      .exchangeRate = operation.exchangeRate,
      .description = operation.description,
      .reference = operation.reference,
      .clientRequestId = nonEmpty(operation.clientRequestId),
      .saleKind = operation.saleKind,
      .supplierShare = operation.supplierShare,
      .fee = operation.fee,
  };
  // Each kind has its own engine call, and all of them take the same input and give back the new
  // transaction's id.
  switch (kind) {
    case OperationKind::income:
      return parts.engine->recordIncome(sql, businessId, input);
    case OperationKind::expense:
      return parts.engine->recordExpense(sql, businessId, input);
    case OperationKind::sale:
      return parts.engine->recordSale(sql, businessId, input);
    case OperationKind::purchase:
      return parts.engine->recordPurchase(sql, businessId, input);
  }
  throw std::invalid_argument("Unknown operation kind");
}

std::string postPayment(Sql& sql, const OfflineLedgerRepository::Parts& parts,
                        const std::string& businessId, PartyKind kind,
                        const PaymentBodyArgs& payment) {
  // Allocations start empty and are filled below, since some of the given ones may be left out.
  PaymentInput input{
      .date = payment.date,
      .partyId = payment.partyId,
      .cashAccountId = payment.cashAccountId,
      .amount = payment.amount,
      .allocations = {},
      .description = payment.description,
      .reference = payment.reference,
      .clientRequestId = nonEmpty(payment.clientRequestId),
  };
  // Only positive amounts reach the engine: of A 50, B 0 and C 20, it gets A and C. A payment
  // whose amounts are all zero is posted with no allocations.
  for (const auto& [target, amount] : payment.allocations) {
    if (amount.sign() > 0) input.allocations.push_back(AllocationInput{target, amount});
  }
  return kind == PartyKind::customer ? parts.engine->recordCustomerPayment(sql, businessId, input)
                                     : parts.engine->recordSupplierPayment(sql, businessId, input);
}

// The end of a transaction's local write: its queue row when the business has a replica, then the
// transaction as the reader gives it.
TransactionDetails queuedTransaction(Sql& sql, const OfflineLedgerRepository::Parts& parts,
                                     const std::string& businessId, const std::string& id,
                                     std::string operation, const Json& payload) {
  // The caller must already be inside the transaction that made the posting, so that posting and
  // queue row stand or fall together. For a device business this adds no row.
  enqueueIfCloud(sql, parts, transactionChange(businessId, id, std::move(operation)), payload);
  return parts.reader->transaction(sql, businessId, id);
}

}  // namespace

// ---- Transactions -------------------------------------------------------------------------------

QCoro::Task<Paged<TransactionSummary>> OfflineLedgerRepository::transactions(
    std::string businessId, TransactionsQueryArgs query) {
  // The query is copied for both routes, so the replica applies the same filter and paging
  // arguments as the server was given.
  return readVia(parts_, &LedgerRepository::transactions, &LocalLedgerReader::transactions,
                 std::move(businessId), std::move(query));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::transaction(std::string businessId,
                                                                     std::string transactionId) {
  return readVia(parts_, &LedgerRepository::transaction, &LocalLedgerReader::transaction,
                 std::move(businessId), std::move(transactionId));
}

// The local job is used in two places by writeThrough: in the first transaction for a device
// business, or later for a "cloud" one that must queue or could not reach the server. It runs in
// one of them at most, and enqueueIfCloud tells the two apart.
QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordOperation(
    std::string businessId, OperationKind kind, OperationBodyArgs operation) {
  auto remote = serverCall(parts_, &LedgerRepository::recordOperation, businessId, kind, operation);
  auto local = [p = parts_, businessId, kind, operation](Sql& sql) {
    const std::string id = postOperation(sql, *p, businessId, kind, operation);
    // The queued body carries the id the engine gave back, whatever identifier came in. If the
    // caller sent none, the body still names the transaction that the device already holds.
    OperationBodyArgs queued = operation;
    queued.clientRequestId = id;
    return queuedTransaction(sql, *p, businessId, id, operationName(kind), operationBody(queued));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordPayment(std::string businessId,
                                                                       PartyKind kind,
                                                                       PaymentBodyArgs payment) {
  auto remote = serverCall(parts_, &LedgerRepository::recordPayment, businessId, kind, payment);
  auto local = [p = parts_, businessId, kind, payment](Sql& sql) {
    const std::string id = postPayment(sql, *p, businessId, kind, payment);
    // As in recordOperation, a copy is changed so that the queued body names the device's
    // transaction; the captured payment stays as the caller gave it.
    PaymentBodyArgs queued = payment;
    queued.clientRequestId = id;
    return queuedTransaction(
        sql, *p, businessId, id,
        kind == PartyKind::customer ? "transaction.customerPayment" : "transaction.supplierPayment",
        paymentBody(queued));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

// The result counts the postings made and holds the failure that stopped them, instead of throwing
// it. Earlier postings stay recorded.
QCoro::Task<RecordedPostings> OfflineLedgerRepository::recordPostings(
    std::string businessId, std::vector<PostingRequest> postings) {
  // A device business's postings in one job: the mode read once, each posting a transaction of
  // its own (a savepoint inside a write group), none of them read back. Nothing is queued: a
  // device business has no server to send them to, and no job comes between the look at the mode
  // and the last posting.
  const PartsPtr parts = parts_;
  // Shared rather than moved into the job, because this coroutine needs the postings again if the
  // job finds that the business is not a device one.
  auto shared = std::make_shared<std::vector<PostingRequest>>(std::move(postings));
  QCoro::Task<std::optional<RecordedPostings>> writing = parts->database->run(
      [parts, businessId, shared](Sql& sql) -> std::optional<RecordedPostings> {
        // Leaves before anything is written, so sending all the postings the other way afterwards
        // cannot record one twice.
        if (modeOf(sql, businessId) != Mode::local) return std::nullopt;
        RecordedPostings done;
        for (const PostingRequest& posting : *shared) {
          // Captures the posting by reference, which holds because the transaction below runs it
          // within the same turn of the loop. The wrapper turns the engine's refusals into
          // ApiException, so the stored failure has the type other calls give.
          const auto post = refusingAsApi<std::string>([&](Sql& s) {
            if (const auto* operation = std::get_if<OperationPosting>(&posting)) {
              return postOperation(s, *parts, businessId, operation->kind, operation->body);
            }
            const auto& payment = std::get<PaymentPosting>(posting);
            return postPayment(s, *parts, businessId, payment.kind, payment.body);
          });
          try {
            // One transaction for each posting, so a failure undoes that posting alone.
            sql.transaction(post);
          } catch (...) {
            // The first failure ends the run. Of five postings with the third refused, recorded is
            // 2, the failure is the third's, and the fourth and fifth are not tried.
            done.failure = std::current_exception();
            break;
          }
          // Counted only after the transaction has returned, so the number never includes a
          // posting that was rolled back.
          ++done.recorded;
        }
        return done;
      });
  std::optional<RecordedPostings> done = co_await std::move(writing);
  // Set for a device business even when a posting failed, so a failed run is not sent again by the
  // other way. Empty means only that the mode was not local.
  if (done) co_return std::move(*done);
  // Another business's postings go one at a time, as recordOperation and recordPayment send them.
  QCoro::Task<RecordedPostings> sending =
      LedgerApi::recordPostings(std::move(businessId), std::move(*shared));
  // The job has finished by now and left the list untouched, so it could be moved out of the
  // shared pointer.
  co_return co_await std::move(sending);
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordInvoice(std::string businessId,
                                                                       InvoiceInput invoice) {
  auto remote = serverCall(parts_, &LedgerRepository::recordInvoice, businessId, invoice);
  auto local = [p = parts_, businessId, invoice](Sql& sql) {
    const std::string id = p->engine->recordInvoice(sql, businessId, invoice);
    // The body is built from the invoice as given; the engine's id serves the queue row and the
    // reading back.
    return queuedTransaction(sql, *p, businessId, id, "transaction.invoice", invoiceBody(invoice));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

// Posted, queued and read back in one transaction on the device, like the other recordings here.
QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordOffset(std::string businessId,
                                                                      OffsetBodyArgs offset) {
  auto remote = serverCall(parts_, &LedgerRepository::recordOffset, businessId, offset);
  auto local = [p = parts_, businessId, offset](Sql& sql) {
    const std::string id = p->engine->recordOffset(sql, businessId, offset);
    // The copy takes the engine's id as its request identifier, as in recordOperation.
    OffsetBodyArgs queued = offset;
    queued.clientRequestId = id;
    return queuedTransaction(sql, *p, businessId, id, "transaction.offset", offsetBody(queued));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordCashMovement(std::string businessId,
                                                                            CashMovement movement) {
  auto remote = serverCall(parts_, &LedgerRepository::recordCashMovement, businessId, movement);
  auto local = [p = parts_, businessId, movement](Sql& sql) {
    const std::string id = p->engine->recordCashMovement(sql, businessId, movement);
    // One operation name covers every cash movement; what sets them apart is in the body, made
    // from the movement as given.
    return queuedTransaction(sql, *p, businessId, id, "transaction.cashMovement",
                             cashMovementBody(movement));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

// The caller gets the new reversing transaction, not the one that was reversed.
QCoro::Task<TransactionDetails> OfflineLedgerRepository::reverse(
    std::string businessId, std::string transactionId, std::optional<std::string> reason) {
  auto remote = serverCall(parts_, &LedgerRepository::reverse, businessId, transactionId, reason);
  auto local = [p = parts_, businessId, transactionId, reason](Sql& sql) {
    const std::string reversalId = p->engine->reverse(sql, businessId, transactionId, reason);
    // Read before queuing, because the body needs the date the engine gave the reversal. This is
    // why queuedTransaction, which queues first, does not fit. Reversing "t1" as "t2" queues a row
    // for "t1" and returns "t2".
    TransactionDetails reversal = p->reader->transaction(sql, businessId, reversalId);
    // Queued under the reversed transaction, dated as the reversal was posted: today.
    enqueueIfCloud(sql, *p, transactionChange(businessId, transactionId, "transaction.reverse"),
                   reverseBody(reason, reversal.summary.date));
    return reversal;
  };
  // For a "cloud" business with queued changes that a push cannot clear, the reversal is queued
  // behind them without asking the server.
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

}  // namespace quenvar
