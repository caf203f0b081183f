// OfflineLedgerRepository: the calls of customers and suppliers (see offline_ledger_repository.h).
#include "books/offline_ledger_repository.h"

#include "books/offline_ledger_routes.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/uuid.h"
#include "sync/sync_queue_repository.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace quenvar {

using namespace offline_ledger;
using Json = nlohmann::ordered_json;

namespace {

// Builds the queue's operation name from the side and the action: customer with "create" gives
// "customer.create". Every kind other than customer takes the supplier prefix.
std::string partyOperation(PartyKind kind, std::string_view action) {
  return std::string(kind == PartyKind::customer ? "customer." : "supplier.") + std::string(action);
}

}  // namespace

// ---- Parties ------------------------------------------------------------------------------------

QCoro::Task<Paged<Party>> OfflineLedgerRepository::parties(std::string businessId, PartyKind kind,
                                                           int pageSize, PartyListFilter filter) {
  // The filter is copied into both the server call and the device job, so a fallback to the
  // replica answers the same question with the same page size.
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

namespace {

// Takes everything by value, the repository included, because a coroutine keeps its by-value
// parameters in its own frame. The lambda that starts it may be gone while the server is still
// answering.
QCoro::Task<StatementPage> serverPage(LedgerRepository server, std::string businessId,
                                      PartyKind kind, std::string partyId,
                                      StatementPageQuery query) {
  QCoro::Task<StatementPage> reading =
      server.partyLedgerPage(std::move(businessId), kind, std::move(partyId), std::move(query));
  co_return co_await std::move(reading);
}

}  // namespace

QCoro::Task<StatementPage> OfflineLedgerRepository::partyLedgerPage(std::string businessId,
                                                                    PartyKind kind,
                                                                    std::string partyId,
                                                                    StatementPageQuery query) {
  // This lambda is not mutable, so its captures are const; passing them by value to serverPage
  // gives that coroutine its own copies, on which the server's method can be called.
  Remote<StatementPage> remote = [server = parts_->server, businessId, kind, partyId, query] {
    return serverPage(server, businessId, kind, partyId, query);
  };
  LocalJob<StatementPage> local = [p = parts_, businessId, kind, partyId, query](Sql& sql) {
    return p->reader->partyLedgerPage(sql, businessId, kind, partyId, query);
  };
  // The same route as readVia: server first unless the business is a device one, then the replica
  // for a "cloud" business on a network failure.
  return readThrough<StatementPage>(parts_, std::move(businessId), std::move(remote),
                                    std::move(local));
}

QCoro::Task<std::vector<OpenItem>> OfflineLedgerRepository::openItems(std::string businessId,
                                                                      PartyKind kind,
                                                                      std::string partyId) {
  return readVia(parts_, &LedgerRepository::openItems, &LocalLedgerReader::openItems,
                 std::move(businessId), kind, std::move(partyId));
}

// An empty result is a real answer here. askServer wraps it in a second optional, so "no such open
// item" from the server is an engaged outer value and goes straight to the caller; only an empty
// outer optional, meaning the server was unreachable, leads to the replica.
QCoro::Task<std::optional<OpenItem>> OfflineLedgerRepository::openItem(
    std::string businessId, PartyKind kind, std::string partyId, std::string transactionId) {
  Remote<std::optional<OpenItem>> remote = [server = parts_->server, businessId, kind, partyId,
                                            transactionId]() mutable {
    return server.openItem(businessId, kind, partyId, transactionId);
  };
  // The reader gets the same four identifying values as the server call, so the two routes look
  // for the same item.
  LocalJob<std::optional<OpenItem>> local = [p = parts_, businessId, kind, partyId,
                                             transactionId](Sql& sql) {
    return p->reader->openItem(sql, businessId, kind, partyId, transactionId);
  };
  return readThrough<std::optional<OpenItem>>(parts_, std::move(businessId), std::move(remote),
                                              std::move(local));
}

// The id is settled here, before the route is known, so that the server call and the device job
// both work from one value. A new id made inside each of them would differ between an unanswered
// server attempt and the local write that follows it.
QCoro::Task<Party> OfflineLedgerRepository::saveParty(std::string businessId, PartyKind kind,
                                                      PartyInput input) {
  // The party's id: the edited one, else the form's request identifier, else a new one.
  const std::string partyId = input.id && !input.id->empty()    ? *input.id
                              : nonEmpty(input.clientRequestId) ? *input.clientRequestId
                                                                : uuid::v7();
  // Only the server's copy is changed. With no id and request "r", partyId and the sent identifier
  // are both "r"; with neither, both are the one new uuid; an edit of "p" without a request
  // identifier sends "p".
  PartyInput sent = input;
  sent.clientRequestId = nonEmpty(input.clientRequestId).value_or(partyId);
  auto remote = serverCall(parts_, &LedgerRepository::saveParty, businessId, kind, sent);
  auto local = [p = parts_, businessId, kind, input, partyId](Sql& sql) {
    // An empty id counts as no id, the same test that chose partyId above; the two must agree, or
    // an update could be aimed at a party that does not exist.
    const bool creating = !input.id || input.id->empty();
    if (creating) {
      p->engine->createParty(sql, businessId, kind, partyId, input);
    } else {
      p->engine->updateParty(sql, businessId, partyId, input);
    }
    // Same transaction as the engine's write, so no party change of a "cloud" business is stored
    // without its queue row. The row is filed under partyId, for a new party as well.
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, partyId, std::string(partyEntityType(kind)),
                                partyOperation(kind, creating ? "create" : "update")},
                   partyBody(partyBodyArgs(input, partyId)));
    // Read after the write and inside the same transaction, so the caller gets the party as just
    // saved.
    return p->reader->party(sql, businessId, kind, partyId);
  };
  return writeThrough<Party>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

// Can be done offline: with the server out of reach a "cloud" business archives on the device and
// queues the change. restoreParty has no such way.
QCoro::Task<void> OfflineLedgerRepository::archiveParty(std::string businessId, PartyKind kind,
                                                        std::string partyId) {
  // The server's call gives no value, and writeThrough needs one to tell an answer from an
  // unreachable server, so finished turns the task into one of Done.
  auto remote = [server = parts_->server, businessId, kind, partyId]() mutable {
    return finished(server.archiveParty(businessId, kind, partyId));
  };
  auto local = [p = parts_, businessId, kind, partyId](Sql& sql) {
    p->engine->archiveParty(sql, businessId, partyId);
    // The payload is an empty object because the row itself names the party and the operation,
    // "customer.archive" or "supplier.archive".
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, partyId, std::string(partyEntityType(kind)),
                                partyOperation(kind, "archive")},
                   Json::object());
    return Done{};
  };
  // Drops the Done again, so the caller awaits a plain void task; failures still reach it through
  // the await.
  return discard(
      writeThrough<Done>(parts_, std::move(businessId), std::move(remote), std::move(local)));
}

// Unlike archiveParty this takes deviceOrServer: the engine restores only for a device business,
// and every other business needs the server. A network failure therefore goes to the caller and
// nothing is queued.
QCoro::Task<void> OfflineLedgerRepository::restoreParty(std::string businessId, PartyKind kind,
                                                        std::string partyId) {
  auto remote = [server = parts_->server, businessId, kind, partyId]() mutable {
    return finished(server.restoreParty(businessId, kind, partyId));
  };
  // The engine finds the party by its id, so the kind matters only to the server call.
  auto local = [p = parts_, businessId, partyId](Sql& sql) {
    p->engine->restoreParty(sql, businessId, partyId);
    return Done{};
  };
  return discard(
      deviceOrServer<Done>(parts_, std::move(businessId), std::move(remote), std::move(local)));
}

// The link is written from the customer's side. An absent supplierId is passed on as it is, to the
// server, to the engine and into the queued body.
QCoro::Task<Party> OfflineLedgerRepository::linkParty(std::string businessId,
                                                      std::string customerId,
                                                      std::optional<std::string> supplierId) {
  auto remote =
      serverCall(parts_, &LedgerRepository::linkParty, businessId, customerId, supplierId);
  auto local = [p = parts_, businessId, customerId, supplierId](Sql& sql) {
    p->engine->linkParties(sql, businessId, customerId, supplierId);
    // The row is filed under the customer, and the supplier appears only in the body, so the
    // operation is "customer.link" whichever supplier is meant.
    enqueueIfCloud(sql, *p,
                   QueuedChange{businessId, customerId,
                                std::string(partyEntityType(PartyKind::customer)), "customer.link"},
                   linkBody(supplierId));
    // Gives back the customer, not the supplier, read after the link was written.
    return p->reader->party(sql, businessId, PartyKind::customer, customerId);
  };
  return writeThrough<Party>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

}  // namespace quenvar
