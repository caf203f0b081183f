/*
 * Answers ledger calls from the server or from the device's database, as the business's stored
 * mode and the network decide. A typical call packs copies of its arguments into a remote and a
 * local closure and hands both to readThrough, writeThrough or deviceOrServer, which picks the one
 * to run. Local closures post through the engine, queue the change if the business is a cloud one,
 * and read the result back, all on one database handle. Closures and coroutines hold the shared
 * parts themselves, so a call can finish after the repository object is gone.
 */
#include "ledger/offline_ledger_repository.h"

#include "core/api_exception.h"
#include "database/app_database.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/uuid.h"
#include "sync/sync_engine.h"
#include "sync/sync_queue_repository.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quenvar {

using Json = nlohmann::ordered_json;

// Gives an engine refusal the shape of a server error, so callers handle both alike. A refusal
// tied to an input field also appears in the field errors under that field's name; one without a
// field leaves them empty.
ApiException apiExceptionOf(const LocalLedgerException& refusal) {
  FieldErrors fieldErrors;
  if (refusal.field()) fieldErrors[*refusal.field()] = {refusal.message()};
  return ApiException(refusal.code(), std::nullopt, refusal.message(), std::move(fieldErrors));
}

namespace {

// The calls below are free coroutines that take everything by value, the shared parts included:
// a call never reaches back into the repository object, which may be gone before it ends.
using PartsPtr = std::shared_ptr<const OfflineLedgerRepository::Parts>;

// The value of a write that has none (archiveParty), so that every write has one shape.
struct Done {};

// With none, calls go to the server and a network failure is passed on, as there is no replica to
// turn to. With local, the server is not asked. With cloud, the server comes first and the replica
// stands in when it cannot be reached.
enum class Mode { none, local, cloud };

constexpr std::string_view kTransactionEntity = "FinancialTransaction";

// The business's mode from its ledger_businesses row; no row, or a mode of another text, is none.
Mode modeOf(Sql& sql, const std::string& businessId) {
  auto row = sql.selectOptional("SELECT mode FROM ledger_businesses WHERE id = ?", {businessId});
  if (!row) return Mode::none;
  // A null mode compares unequal to both texts and so ends as none.
  const std::optional<std::string> mode = row->optionalText("mode");
  if (mode == "local") return Mode::local;
  if (mode == "cloud") return Mode::cloud;
  return Mode::none;
}

// Reads the mode as a database job of its own, ahead of the call it routes. The answer chooses the
// way; enqueueIfCloud reads the mode again inside the write's transaction before it queues
// anything.
QCoro::Task<Mode> readMode(PartsPtr parts, std::string businessId) {
  auto reading = parts->database->run([businessId](Sql& sql) { return modeOf(sql, businessId); });
  co_return co_await std::move(reading);
}

// Appends the change's queue row when the business is a server business with a replica; a
// device business queues nothing. Runs inside the transaction of the local write.
void enqueueIfCloud(Sql& sql, const OfflineLedgerRepository::Parts& parts, QueuedChange change,
                    const Json& payload) {
  if (modeOf(sql, change.businessId) != Mode::cloud) return;
  parts.queue->enqueue(sql, change, payload);
}

// Runs a device-side job on the database worker (inside one transaction when asked) and turns
// the engine's refusals into ApiException; every other failure passes unchanged.
template <typename Job>
QCoro::Task<JobResult<Job>> runLocal(PartsPtr parts, Job job, bool inTransaction) {
  using T = JobResult<Job>;
  // The refusal is turned inside the job, so it leaves the worker as the caller receives it.
  auto refusingAsApi = [job = std::move(job)](Sql& sql) mutable -> T {
    try {
      // The job's exception leaves the lambda rather than becoming a result, so a transaction
      // around the job sees it as failed.
      return job(sql);
    } catch (const LocalLedgerException& refusal) {
      throw apiExceptionOf(refusal);
    }
  };
  QCoro::Task<T> running = inTransaction ? parts->database->transaction(std::move(refusingAsApi))
                                         : parts->database->run(std::move(refusingAsApi));
  co_return co_await std::move(running);
}

// Keeps a sync run going after the write that started it; nothing of it reaches the writer.
QCoro::Task<void> syncInBackground(std::shared_ptr<SyncEngine> sync,
                                   std::shared_ptr<AppDatabase> database, std::string businessId) {
  (void)database;  // held so that the run's database outlives the run
  // No one awaits this task, so an exception leaving it would have no receiver; it ends here
  // whatever its type.
  try {
    QCoro::Task<SyncReport> running = sync->syncNow(businessId);
    co_await std::move(running);
  } catch (...) {
    // The run keeps its own report and queue state; the write it follows already succeeded.
  }
}

// Starts a sync run and returns without waiting for its end. The engine and the database are
// passed as shared pointers by value, so they live in the coroutine's frame for as long as the run
// needs them, even if the repository is destroyed meanwhile.
void startSync(const PartsPtr& parts, const std::string& businessId) {
  // Not awaited: the task runs on by itself and ends with the run.
  QCoro::Task<void> detached = syncInBackground(parts->sync, parts->database, businessId);
}

// A read through the server, from the replica when a "cloud" business's server cannot be reached.
template <typename T, typename Remote, typename Job>
QCoro::Task<T> readThrough(PartsPtr parts, std::string businessId, Remote remote, Job job) {
  // The mode is read first because it settles both whether the server is asked and whether its
  // failure may be covered by the replica.
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  if (mode != Mode::local) {
    std::optional<T> answer;
    try {
      QCoro::Task<T> asking = remote();
      answer.emplace(co_await std::move(asking));
    } catch (const ApiException& e) {
      // Only a network failure of a cloud business falls through to the replica. A refusal by the
      // server, such as a missing record, is an answer and is passed on, and a business without a
      // replica has nothing to fall back to.
      if (!e.isNetwork() || mode != Mode::cloud) throw;
    }
    if (answer) co_return std::move(*answer);
  }
  // Reached with no answer from the server, or directly in device mode. The local read stands
  // outside the handler above because C++ does not allow co_await inside a catch block. It needs
  // no transaction of its own, as it writes nothing.
  auto local = runLocal(parts, std::move(job), false);
  co_return co_await std::move(local);
}

// The server's `call` with copies of the arguments: the call may start after its caller is gone.
template <typename Call, typename... Args>
auto serverCall(const PartsPtr& parts, Call call, std::string businessId, Args... args) {
  // The closure owns a copy of the server repository and of the arguments. The coroutine that
  // receives it takes it by value, so these copies last until the call has ended. It is mutable
  // because the call is made on the captured copy itself, which is otherwise const inside the
  // lambda.
  return [server = parts->server, call, businessId = std::move(businessId),
          ... args = std::move(args)]() mutable {
    return std::invoke(call, server, businessId, args...);
  };
}

// readThrough of the server's `remoteCall`, with the reader's `localCall` of the same name on the
// replica; both keep copies of the arguments.
template <typename T, typename... RemoteArgs, typename... LocalArgs, typename... Args>
QCoro::Task<T> readVia(const PartsPtr& parts,
                       QCoro::Task<T> (LedgerRepository::*remoteCall)(std::string, RemoteArgs...),
                       T (LocalLedgerReader::*localCall)(Sql&, const std::string&, LocalArgs...)
                           const,
                       std::string businessId, Args... args) {
  // T is deduced from both member pointers, so a server method and a reader method whose results
  // differ do not compile as a pair. The identifier and arguments are copied into both closures,
  // since it is not known yet which will run.
  auto remote = serverCall(parts, remoteCall, businessId, args...);
  auto local = [p = parts, localCall, businessId, args...](Sql& sql) {
    return std::invoke(localCall, *p->reader, sql, businessId, args...);
  };
  // The business id is moved only here, after both closures have taken their copies.
  return readThrough<T>(parts, std::move(businessId), std::move(remote), std::move(local));
}

// Whether a write of a "cloud" business must go the offline way before the server is asked:
// queued changes that a push cannot clear stay ahead of it.
QCoro::Task<bool> mustQueueBehind(PartsPtr parts, std::string businessId) {
  // With an empty queue the write may go straight to the server. Otherwise a push is tried first:
  // with three changes waiting, a push that clears all three gives false, while one that leaves a
  // change behind gives true and the new write is queued after it. Without this, a payment could
  // reach the server before the queued creation of its customer.
  auto counting = parts->queue->outstandingCount(businessId);
  if (co_await std::move(counting) == 0) co_return false;
  bool unreachable = false;
  try {
    auto pushing = parts->sync->push(businessId);
    co_await std::move(pushing);
  } catch (const ApiException& e) {
    // A push that fails for another reason than the network ends the whole write with that error,
    // because writeThrough awaits this check outside its own try block.
    if (!e.isNetwork()) throw;
    unreachable = true;
  }
  if (unreachable) co_return true;
  // Counted again because a push can return normally and still leave changes in the queue.
  auto recounting = parts->queue->outstandingCount(businessId);
  co_return co_await std::move(recounting) > 0;
}

// A write through the server or the device engine; see the top of the header.
template <typename T, typename Remote, typename Job>
QCoro::Task<T> writeThrough(PartsPtr parts, std::string businessId, Remote remote, Job job) {
  // Device businesses go straight to the local job, and businesses of no known mode to the server
  // alone. A cloud business asks the server unless earlier changes are stuck in the queue, and
  // takes the local way if the server turns out to be unreachable.
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  bool offline = mode == Mode::local;
  if (mode == Mode::cloud) {
    auto checking = mustQueueBehind(parts, businessId);
    offline = co_await std::move(checking);
  }
  if (!offline) {
    std::optional<T> answer;
    try {
      QCoro::Task<T> sending = remote();
      answer.emplace(co_await std::move(sending));
    } catch (const ApiException& e) {
      // The same rule as in readThrough: a refusal by the server is final and must not be posted
      // on the device instead. Only an unreachable server of a cloud business lets the write
      // continue below.
      if (!e.isNetwork() || mode != Mode::cloud) throw;
    }
    if (answer) {
      // The server's answer is returned as it came and is not written to the replica here; a sync
      // run is started instead, and the caller does not wait for it.
      if (mode == Mode::cloud) startSync(parts, businessId);
      co_return std::move(*answer);
    }
  }
  // Device mode, or the offline way: the posting and its queue row in one transaction.
  auto local = runLocal(parts, std::move(job), true);
  co_return co_await std::move(local);
}

// The device engine for a device business, the server alone for every other business.
template <typename T, typename Remote, typename Job>
QCoro::Task<T> deviceOrServer(PartsPtr parts, std::string businessId, Remote remote, Job job) {
  // For writes that have no offline form. A cloud business gets the server's error even when it is
  // only the network, and nothing is queued. The local job therefore has no queue row to keep in
  // step with and is run without the outer transaction that writeThrough asks for.
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  if (mode == Mode::local) {
    auto local = runLocal(parts, std::move(job), false);
    co_return co_await std::move(local);
  }
  QCoro::Task<T> sending = remote();
  co_return co_await std::move(sending);
}

// Lets a server call without a result go through writeThrough and deviceOrServer, which keep or
// return a value of type T; an optional of void cannot exist.
QCoro::Task<Done> finished(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return Done{};
}

// The counterpart of finished: waits for the write, lets its exceptions through and drops the
// placeholder value.
QCoro::Task<void> discard(QCoro::Task<Done> task) { co_await std::move(task); }

QCoro::Task<void> attachThrough(PartsPtr parts, std::string businessId, std::string transactionId,
                                QByteArray bytes, std::string fileName) {
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  // Attachments exist only on the server.
  if (mode == Mode::local) throw ApiException("network");
  // The copy lives in this coroutine's frame, so the object the upload is called on stays alive
  // until the upload ends.
  LedgerRepository server = parts->server;
  auto uploading = server.attach(std::move(businessId), std::move(transactionId), std::move(bytes),
                                 std::move(fileName));
  co_await std::move(uploading);
}

// ---- values of the local writes ---------------------------------------------------------------

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  // Treats an empty text like a missing one, so that a blank request identifier is not used as if
  // it were a real key.
  if (text && !text->empty()) return text;
  return std::nullopt;
}

// Joins the party kind and the action into the queue's operation name: a supplier and "archive"
// give "supplier.archive".
std::string partyOperation(PartyKind kind, std::string_view action) {
  return std::string(kind == PartyKind::customer ? "customer." : "supplier.") + std::string(action);
}

// The names under which the four simple operations are queued. The throw after the switch is
// reached by a value outside the enumeration, which fails the local job instead of queueing a
// change without a name.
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
  throw std::invalid_argument("Unknown operation kind");
}

QueuedChange transactionChange(const std::string& businessId, const std::string& id,
                               std::string operation) {
  return QueuedChange{businessId, id, std::string(kTransactionEntity), std::move(operation)};
}

// The end of a transaction's local write: its queue row when the business has a replica, then the
// transaction as the reader gives it.
TransactionDetails queuedTransaction(Sql& sql, const OfflineLedgerRepository::Parts& parts,
                                     const std::string& businessId, const std::string& id,
                                     std::string operation, const Json& payload) {
  // The queue row and the read use the same handle as the posting, so the reader sees the rows
  // just written although the transaction is still open. If the read fails, its exception leaves
  // the job as well.
  enqueueIfCloud(sql, parts, transactionChange(businessId, id, std::move(operation)), payload);
  return parts.reader->transaction(sql, businessId, id);
}

// Finds the record just saved in a list, for the kinds whose single record is not read on its own
// here. The list is taken by value so that the match can be moved out. An absent record is a
// logic_error, which runLocal does not turn into an ApiException.
template <typename Record>
Record entryWithId(std::vector<Record> records, const std::string& id, const char* what) {
  for (auto& record : records) {
    if (record.id == id) return std::move(record);
  }
  throw std::logic_error(std::string("The saved ") + what + " " + id + " cannot be read back");
}

}  // namespace

OfflineLedgerRepository::OfflineLedgerRepository(LedgerRepository server,
                                                 std::shared_ptr<AppDatabase> database,
                                                 std::shared_ptr<LocalPostingEngine> engine,
                                                 std::shared_ptr<LocalLedgerReader> reader,
                                                 std::shared_ptr<SyncQueueRepository> queue,
                                                 std::shared_ptr<SyncEngine> sync) {
  // Refusing a missing part here is what lets the functions above use the parts without testing
  // them.
  if (!database || !engine || !reader || !queue || !sync) {
    throw std::invalid_argument("OfflineLedgerRepository needs every one of its parts");
  }
  // The parts are const and shared: a call copies the pointer, not the parts, and that copy keeps
  // them alive after the repository is destroyed.
  parts_ =
      std::make_shared<const Parts>(Parts{std::move(server), std::move(database), std::move(engine),
                                          std::move(reader), std::move(queue), std::move(sync)});
}

// ---- Parties ------------------------------------------------------------------------------------

QCoro::Task<Paged<Party>> OfflineLedgerRepository::parties(std::string businessId, PartyKind kind,
                                                           int pageSize, PartyListFilter filter) {
  return readVia(parts_, &LedgerRepository::parties, &LocalLedgerReader::parties,
                 std::move(businessId), kind, pageSize, std::move(filter));
}

QCoro::Task<Party> OfflineLedgerRepository::party(std::string businessId, PartyKind kind,
                                                  std::string partyId) {
  return readVia(parts_, &LedgerRepository::party, &LocalLedgerReader::party, std::move(businessId),
                 kind, std::move(partyId));
}

QCoro::Task<LedgerData> OfflineLedgerRepository::partyLedger(std::string businessId, PartyKind kind,
                                                             std::string partyId) {
  return readVia(parts_, &LedgerRepository::partyLedger, &LocalLedgerReader::partyLedger,
                 std::move(businessId), kind, std::move(partyId));
}

QCoro::Task<std::vector<OpenItem>> OfflineLedgerRepository::openItems(std::string businessId,
                                                                      PartyKind kind,
                                                                      std::string partyId) {
  return readVia(parts_, &LedgerRepository::openItems, &LocalLedgerReader::openItems,
                 std::move(businessId), kind, std::move(partyId));
}

QCoro::Task<Party> OfflineLedgerRepository::saveParty(std::string businessId, PartyKind kind,
                                                      PartyInput input) {
  // The party's id: the edited one, else the form's request identifier, else a new one.
  const std::string partyId = input.id && !input.id->empty()    ? *input.id
                              : nonEmpty(input.clientRequestId) ? *input.clientRequestId
                                                                : uuid::v7();
  PartyInput sent = input;
  // The request to the server gets an identifier in every case. A new party whose form carries
  // "r7" is sent with "r7", and should the server be unreachable, it is created on the device
  // under the id "r7" as well. Without a form identifier, the party id chosen above serves for
  // both ways.
  sent.clientRequestId = nonEmpty(input.clientRequestId).value_or(partyId);
  auto remote = serverCall(parts_, &LedgerRepository::saveParty, businessId, kind, sent);
  auto local = [p = parts_, businessId, kind, input, partyId](Sql& sql) {
    // An empty id counts as no id, in agreement with how partyId was chosen above; the two tests
    // have to stay alike, or an edit could be stored as a new party.
    const bool creating = !input.id || input.id->empty();
    if (creating) {
      p->engine->createParty(sql, businessId, kind, partyId, input);
    } else {
      p->engine->updateParty(sql, businessId, partyId, input);
    }
    // Queued after the engine has accepted the change, so a refused one leaves no row. The body is
    // built with partyId, which gives the queued change the same id as the local row.
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, partyId, std::string(partyEntityType(kind)),
                                partyOperation(kind, creating ? "create" : "update")},
                   partyBody(partyBodyArgs(input, partyId)));
    return p->reader->party(sql, businessId, kind, partyId);
  };
  return writeThrough<Party>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

QCoro::Task<void> OfflineLedgerRepository::archiveParty(std::string businessId, PartyKind kind,
                                                        std::string partyId) {
  // Written out instead of using serverCall because the server's task has no value and must be
  // wrapped by finished. The arguments are copied, not moved, since the local closure needs them
  // too.
  auto remote = [server = parts_->server, businessId, kind, partyId]() mutable {
    return finished(server.archiveParty(businessId, kind, partyId));
  };
  auto local = [p = parts_, businessId, kind, partyId](Sql& sql) {
    p->engine->archiveParty(sql, businessId, partyId);
    // The payload is an empty object: the operation and the party's id in the queue row already
    // say all there is to say.
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, partyId, std::string(partyEntityType(kind)),
                                partyOperation(kind, "archive")},
                   Json::object());
    return Done{};
  };
  return discard(
      writeThrough<Done>(parts_, std::move(businessId), std::move(remote), std::move(local)));
}

QCoro::Task<void> OfflineLedgerRepository::restoreParty(std::string businessId, PartyKind kind,
                                                        std::string partyId) {
  auto remote = [server = parts_->server, businessId, kind, partyId]() mutable {
    return finished(server.restoreParty(businessId, kind, partyId));
  };
  // Nothing is queued here, because deviceOrServer runs this closure for device businesses alone,
  // and those have no queue. A cloud business without a connection gets the network error.
  auto local = [p = parts_, businessId, partyId](Sql& sql) {
    p->engine->restoreParty(sql, businessId, partyId);
    return Done{};
  };
  return discard(
      deviceOrServer<Done>(parts_, std::move(businessId), std::move(remote), std::move(local)));
}

QCoro::Task<Party> OfflineLedgerRepository::linkParty(std::string businessId,
                                                      std::string customerId,
                                                      std::optional<std::string> supplierId) {
  auto remote =
      serverCall(parts_, &LedgerRepository::linkParty, businessId, customerId, supplierId);
  auto local = [p = parts_, businessId, customerId, supplierId](Sql& sql) {
    p->engine->linkParties(sql, businessId, customerId, supplierId);
    // The change is queued under the customer, whose record the call returns; the supplier, or its
    // absence, travels in the payload.
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, customerId,
                                std::string(partyEntityType(PartyKind::customer)), "customer.link"},
                   linkBody(supplierId));
    return p->reader->party(sql, businessId, PartyKind::customer, customerId);
  };
  return writeThrough<Party>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

// ---- Transactions -------------------------------------------------------------------------------

QCoro::Task<Paged<TransactionSummary>> OfflineLedgerRepository::transactions(
    std::string businessId, TransactionsQueryArgs query) {
  return readVia(parts_, &LedgerRepository::transactions, &LocalLedgerReader::transactions,
                 std::move(businessId), std::move(query));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::transaction(std::string businessId,
                                                                     std::string transactionId) {
  return readVia(parts_, &LedgerRepository::transaction, &LocalLedgerReader::transaction,
                 std::move(businessId), std::move(transactionId));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordOperation(
    std::string businessId, OperationKind kind, OperationBodyArgs operation) {
  auto remote = serverCall(parts_, &LedgerRepository::recordOperation, businessId, kind, operation);
  auto local = [p = parts_, businessId, kind, operation](Sql& sql) {
    // Carries the form's fields over to the engine's request one by one. The request identifier is
    // the exception: an empty one is passed as none. A field added to the form has to be added
    // here too, or the device posting would lack it while the server's has it.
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
    std::string id;
    // A kind outside the four would leave the id empty; operationName then throws before anything
    // is queued.
    switch (kind) {
      case OperationKind::income:
        id = p->engine->recordIncome(sql, businessId, input);
        break;
      case OperationKind::expense:
        id = p->engine->recordExpense(sql, businessId, input);
        break;
      case OperationKind::sale:
        id = p->engine->recordSale(sql, businessId, input);
        break;
      case OperationKind::purchase:
        id = p->engine->recordPurchase(sql, businessId, input);
        break;
    }
    OperationBodyArgs queued = operation;
    // The queued copy names the posted transaction's own id as its request identifier, whatever
    // the form carried, so the change sent later is tied to the transaction the device already
    // shows.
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
    for (const auto& [target, amount] : payment.allocations) {
      // Charges left at zero or below are dropped, so a form may list every open charge: amounts
      // of 50 and 0 give the engine one allocation of 50. The queued body below is built from the
      // payment as it was given, not from this filtered list.
      if (amount.sign() > 0) input.allocations.push_back(AllocationInput{target, amount});
    }
    const std::string id = kind == PartyKind::customer
                               ? p->engine->recordCustomerPayment(sql, businessId, input)
                               : p->engine->recordSupplierPayment(sql, businessId, input);
    PaymentBodyArgs queued = payment;
    // As in recordOperation, the later request carries the id of the local posting as its
    // identifier.
    queued.clientRequestId = id;
    return queuedTransaction(
        sql, *p, businessId, id,
        kind == PartyKind::customer ? "transaction.customerPayment" : "transaction.supplierPayment",
        paymentBody(queued));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordInvoice(std::string businessId,
                                                                       InvoiceInput invoice) {
  auto remote = serverCall(parts_, &LedgerRepository::recordInvoice, businessId, invoice);
  auto local = [p = parts_, businessId, invoice](Sql& sql) {
    // The body is built from the same invoice the engine posted, with nothing replaced in it; the
    // posted id goes into the queue row and is used to read the transaction back.
    const std::string id = p->engine->recordInvoice(sql, businessId, invoice);
    return queuedTransaction(sql, *p, businessId, id, "transaction.invoice", invoiceBody(invoice));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::recordOffset(std::string businessId,
                                                                      OffsetBodyArgs offset) {
  auto remote = serverCall(parts_, &LedgerRepository::recordOffset, businessId, offset);
  auto local = [p = parts_, businessId, offset](Sql& sql) {
    const std::string id = p->engine->recordOffset(sql, businessId, offset);
    OffsetBodyArgs queued = offset;
    // Changed on a copy, because the captured offset is const inside the lambda.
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
    // As with an invoice, the movement is queued as it was given, under the id the engine
    // returned.
    return queuedTransaction(sql, *p, businessId, id, "transaction.cashMovement",
                             cashMovementBody(movement));
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

QCoro::Task<TransactionDetails> OfflineLedgerRepository::reverse(
    std::string businessId, std::string transactionId, std::optional<std::string> reason) {
  auto remote = serverCall(parts_, &LedgerRepository::reverse, businessId, transactionId, reason);
  auto local = [p = parts_, businessId, transactionId, reason](Sql& sql) {
    const std::string reversalId = p->engine->reverse(sql, businessId, transactionId, reason);
    // The reversal is read before the change is queued because its date goes into the payload. A
    // reversal made offline today and sent two days later thus still names today. The caller gets
    // the reversal, not the transaction it cancels.
    TransactionDetails reversal = p->reader->transaction(sql, businessId, reversalId);
    // Queued under the reversed transaction, dated as the reversal was posted: today.
    enqueueIfCloud(sql, *p, transactionChange(businessId, transactionId, "transaction.reverse"),
                   reverseBody(reason, reversal.summary.date));
    return reversal;
  };
  return writeThrough<TransactionDetails>(parts_, std::move(businessId), std::move(remote),
                                          std::move(local));
}

// Has no local form: a device business gets an error at once, and for the others a failed upload
// is passed on and not kept for later.
QCoro::Task<void> OfflineLedgerRepository::attach(std::string businessId, std::string transactionId,
                                                  QByteArray bytes, std::string fileName) {
  return attachThrough(parts_, std::move(businessId), std::move(transactionId), std::move(bytes),
                       std::move(fileName));
}

// ---- Cash accounts, categories and items --------------------------------------------------------

QCoro::Task<std::vector<CashAccountInfo>> OfflineLedgerRepository::cashAccounts(
    std::string businessId) {
  return readVia(parts_, &LedgerRepository::cashAccounts, &LocalLedgerReader::cashAccounts,
                 std::move(businessId));
}

QCoro::Task<CashAccountInfo> OfflineLedgerRepository::createCashAccount(
    std::string businessId, NewCashAccountBodyArgs account) {
  auto remote = serverCall(parts_, &LedgerRepository::createCashAccount, businessId, account);
  auto local = [p = parts_, businessId, account](Sql& sql) {
    // The form's bank flag becomes the engine's kind text, "Bank" or "Cash". The opening balance
    // and its rate are passed on here at creation; updateCashAccount does not send them to the
    // engine.
    const LocalCashAccountInput input{
        .name = account.name,
        .kind = account.isBank ? "Bank" : "Cash",
        .currencyCode = account.currencyCode,
        .bankName = account.bankName,
        .bankAccountReference = account.reference,
        .openingBalance = account.openingBalance,
        .openingExchangeRate = account.openingExchangeRate,
    };
    const std::string id = p->engine->createCashAccount(sql, businessId, input);
    return entryWithId(p->reader->cashAccounts(sql, businessId), id, "cash account");
  };
  return deviceOrServer<CashAccountInfo>(parts_, std::move(businessId), std::move(remote),
                                         std::move(local));
}

QCoro::Task<CashAccountInfo> OfflineLedgerRepository::updateCashAccount(std::string businessId,
                                                                        CashAccountUpdate update) {
  auto remote = serverCall(parts_, &LedgerRepository::updateCashAccount, businessId, update);
  auto local = [p = parts_, businessId, update](Sql& sql) {
    // The account's id comes from the record being edited, and the result is read back from the
    // list rather than put together from the update.
    p->engine->updateCashAccount(sql, businessId, update.account.id, update.isActive, update.name,
                                 update.bankName, update.reference);
    return entryWithId(p->reader->cashAccounts(sql, businessId), update.account.id, "cash account");
  };
  return deviceOrServer<CashAccountInfo>(parts_, std::move(businessId), std::move(remote),
                                         std::move(local));
}

QCoro::Task<LedgerData> OfflineLedgerRepository::cashLedger(std::string businessId,
                                                            std::string cashAccountId) {
  return readVia(parts_, &LedgerRepository::cashLedger, &LocalLedgerReader::cashLedger,
                 std::move(businessId), std::move(cashAccountId));
}

QCoro::Task<std::vector<CategoryInfo>> OfflineLedgerRepository::categories(std::string businessId) {
  return readVia(parts_, &LedgerRepository::categories, &LocalLedgerReader::categories,
                 std::move(businessId));
}

QCoro::Task<CategoryInfo> OfflineLedgerRepository::saveCategory(std::string businessId,
                                                                CategoryInput category) {
  auto remote = serverCall(parts_, &LedgerRepository::saveCategory, businessId, category);
  auto local = [p = parts_, businessId, category](Sql& sql) {
    std::string id;
    // The presence of an id decides between edit and creation. Whether the category is for income
    // or expense is passed on only at creation; an edit hands the engine the name and the active
    // flag.
    if (category.id) {
      id = *category.id;
      p->engine->updateCategory(sql, businessId, id, category.isActive, category.name);
    } else {
      id = p->engine->createCategory(sql, businessId, category.isIncome ? "Income" : "Expense",
                                     category.name);
    }
    return entryWithId(p->reader->categories(sql, businessId), id, "category");
  };
  return deviceOrServer<CategoryInfo>(parts_, std::move(businessId), std::move(remote),
                                      std::move(local));
}

QCoro::Task<std::vector<ItemInfo>> OfflineLedgerRepository::items(std::string businessId) {
  return readVia(parts_, &LedgerRepository::items, &LocalLedgerReader::items,
                 std::move(businessId));
}

QCoro::Task<ItemInfo> OfflineLedgerRepository::saveItem(std::string businessId, ItemInput input,
                                                        std::string clientRequestId,
                                                        std::optional<ItemInfo> existing) {
  auto remote =
      serverCall(parts_, &LedgerRepository::saveItem, businessId, input, clientRequestId, existing);
  auto local = [p = parts_, businessId, input, clientRequestId, existing](Sql& sql) {
    // A new item takes the request identifier as its id, so the local row, the queue row and the
    // payload all name the same item. The caller therefore has to pass an identifier of its own
    // for each new item; none is made up here as it is in saveParty.
    const std::string itemId = existing ? existing->id : clientRequestId;
    if (existing) {
      p->engine->updateItem(sql, businessId, itemId, input);
    } else {
      p->engine->createItem(sql, businessId, input, itemId);
    }
    // A new item carries its creation's identifier, an edit the version it started from; an item
    // the server has not seen yet has no version (the reader gives it as the empty text), which
    // travels as null rather than as a version that no server row can match.
    std::optional<std::string> startedFrom;
    if (existing && !existing->rowVersion.empty()) startedFrom = existing->rowVersion;
    Json payload = existing ? itemBody(input, std::nullopt, startedFrom)
                            : itemBody(input, itemId, std::nullopt);
    // Queued after the engine has accepted the item and inside the same transaction, under the
    // operation that matches the body chosen above.
    enqueueIfCloud(
        sql, *p, QueuedChange{businessId, itemId, "Item", existing ? "item.update" : "item.create"},
        payload);
    return entryWithId(p->reader->items(sql, businessId), itemId, "item");
  };
  return writeThrough<ItemInfo>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

QCoro::Task<std::vector<ItemSales>> OfflineLedgerRepository::itemSales(
    std::string businessId, std::chrono::year_month_day from, std::chrono::year_month_day to) {
  // The same period goes to both ways, so a cloud business that is offline gets the sales of its
  // replica for those dates.
  return readVia(parts_, &LedgerRepository::itemSales, &LocalLedgerReader::itemSales,
                 std::move(businessId), from, to);
}

}  // namespace quenvar
