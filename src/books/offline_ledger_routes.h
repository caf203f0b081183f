// The ways a call of OfflineLedgerRepository goes (see offline_ledger_repository.h for the rules):
// read through the server with the replica behind it, write through the server or the device
// engine, device engine or server alone. Internal to the repository's .cpp files, which are split
// by the calls they implement (parties, transactions, cash accounts, categories and items).
//
// Keeps: every way a coroutine of the value type alone; the server call and the device job come
// in as std::function, so a value type is compiled once per unit however many calls share it, and
// everything that does not depend on the value type (the mode, the queue check, the background
// sync) is compiled once, in offline_ledger_repository.cpp.
// Refuses: references into the repository object; every way and every job holds copies of what
// it uses (the shared parts included), since a call may outlive the repository.
#pragma once

#include "books/offline_ledger_repository.h"
#include "core/api_exception.h"
#include "database/app_database.h"
#include "ledger/local/local_ledger_exception.h"
#include "ledger/local/local_ledger_reader.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

struct QueuedChange;

namespace offline_ledger {

using PartsPtr = std::shared_ptr<const OfflineLedgerRepository::Parts>;

// The value of a write that has none (archiveParty), so that every write has one shape.
struct Done {};

enum class Mode { none, local, cloud };

// The server's side of a call, and the device's side as a job on the database worker.
template <typename T>
using Remote = std::function<QCoro::Task<T>()>;
template <typename T>
using LocalJob = std::function<T(Sql&)>;

// The business's mode from its ledger_businesses row; no row, or a mode of another text, is none.
Mode modeOf(Sql& sql, const std::string& businessId);
QCoro::Task<Mode> readMode(PartsPtr parts, std::string businessId);
// Appends the change's queue row when the business is a server business with a replica; a
// device business queues nothing. Runs inside the transaction of the local write.
void enqueueIfCloud(Sql& sql, const OfflineLedgerRepository::Parts& parts, QueuedChange change,
                    const nlohmann::ordered_json& payload);
// Whether a write of a "cloud" business must go the offline way before the server is asked:
// queued changes that a push cannot clear stay ahead of it.
QCoro::Task<bool> mustQueueBehind(PartsPtr parts, std::string businessId);
// Starts a sync run of the business that nobody awaits; nothing of it reaches the writer.
void startSync(const PartsPtr& parts, const std::string& businessId);
QCoro::Task<Done> finished(QCoro::Task<void> task);
QCoro::Task<void> discard(QCoro::Task<Done> task);
// The text when given and not empty.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text);

// The job with the engine's refusals turned into ApiException (inside the job, so a refusal leaves
// the worker as the caller receives it); every other failure passes unchanged.
template <typename T>
auto refusingAsApi(LocalJob<T> job) {
  return [job = std::move(job)](Sql& sql) -> T {
    try {
      return job(sql);
    } catch (const LocalLedgerException& refusal) {
      throw apiExceptionOf(refusal);
    }
  };
}

// Runs a device-side job on the database worker, alone or inside one transaction (writes). Two
// functions rather than a flag, so that a read compiles no transaction.
template <typename T>
QCoro::Task<T> runLocal(PartsPtr parts, LocalJob<T> job) {
  QCoro::Task<T> running = parts->database->run(refusingAsApi<T>(std::move(job)));
  co_return co_await std::move(running);
}
template <typename T>
QCoro::Task<T> runLocalTransaction(PartsPtr parts, LocalJob<T> job) {
  QCoro::Task<T> running = parts->database->transaction(refusingAsApi<T>(std::move(job)));
  co_return co_await std::move(running);
}

// The server's answer, or none when the server cannot be reached and the business is a "cloud"
// one, whose device can stand in for it. Every other failure passes unchanged, a network failure
// of a business without a replica included.
template <typename T>
QCoro::Task<std::optional<T>> askServer(Remote<T> remote, Mode mode) {
  try {
    QCoro::Task<T> asking = remote();
    std::optional<T> answer(co_await std::move(asking));
    co_return answer;
  } catch (const ApiException& e) {
    if (!e.isNetwork() || mode != Mode::cloud) throw;
  }
  co_return std::nullopt;
}

// A read through the server, from the replica when a "cloud" business's server cannot be reached.
template <typename T>
QCoro::Task<T> readThrough(PartsPtr parts, std::string businessId, Remote<T> remote,
                           LocalJob<T> job) {
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  if (mode != Mode::local) {
    auto asking = askServer<T>(std::move(remote), mode);
    std::optional<T> answer = co_await std::move(asking);
    if (answer) co_return std::move(*answer);
  }
  auto local = runLocal<T>(parts, std::move(job));
  co_return co_await std::move(local);
}

// A write through the server or the device engine; see the top of offline_ledger_repository.h.
template <typename T>
QCoro::Task<T> writeThrough(PartsPtr parts, std::string businessId, Remote<T> remote,
                            LocalJob<T> job) {
  // The mode is read inside the write's own transaction: a device business's write (most of
  // them, a long import's rows each) takes one trip to the database worker instead of two, and
  // no change of the business's mode can come between the look and the write.
  auto deviceWrite = parts->database->transaction(
      [businessId, write = refusingAsApi<T>(job)](Sql& sql) -> std::pair<Mode, std::optional<T>> {
        const Mode mode = modeOf(sql, businessId);
        if (mode != Mode::local) return {mode, std::nullopt};
        return {mode, write(sql)};
      });
  auto [mode, written] = co_await std::move(deviceWrite);
  if (written) co_return std::move(*written);
  bool offline = false;
  if (mode == Mode::cloud) {
    auto checking = mustQueueBehind(parts, businessId);
    offline = co_await std::move(checking);
  }
  if (!offline) {
    auto sending = askServer<T>(std::move(remote), mode);
    std::optional<T> answer = co_await std::move(sending);
    if (answer) {
      if (mode == Mode::cloud) startSync(parts, businessId);
      co_return std::move(*answer);
    }
  }
  // The offline way: the posting and its queue row in one transaction.
  auto local = runLocalTransaction<T>(parts, std::move(job));
  co_return co_await std::move(local);
}

// The device engine for a device business, the server alone for every other business.
template <typename T>
QCoro::Task<T> deviceOrServer(PartsPtr parts, std::string businessId, Remote<T> remote,
                              LocalJob<T> job) {
  auto reading = readMode(parts, businessId);
  const Mode mode = co_await std::move(reading);
  if (mode == Mode::local) {
    auto local = runLocal<T>(parts, std::move(job));
    co_return co_await std::move(local);
  }
  QCoro::Task<T> sending = remote();
  co_return co_await std::move(sending);
}

// The server's `call` with copies of the arguments: the call may start after its caller is gone.
template <typename Call, typename... Args>
auto serverCall(const PartsPtr& parts, Call call, std::string businessId, Args... args) {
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
  Remote<T> remote = serverCall(parts, remoteCall, businessId, args...);
  LocalJob<T> local = [p = parts, localCall, businessId, args...](Sql& sql) {
    return std::invoke(localCall, *p->reader, sql, businessId, args...);
  };
  return readThrough<T>(parts, std::move(businessId), std::move(remote), std::move(local));
}

// The saved record of `id` among those the reader gives back.
template <typename Record>
Record entryWithId(std::vector<Record> records, const std::string& id, const char* what) {
  for (auto& record : records) {
    if (record.id == id) return std::move(record);
  }
  throw std::logic_error(std::string("The saved ") + what + " " + id + " cannot be read back");
}

}  // namespace offline_ledger
}  // namespace quenvar
