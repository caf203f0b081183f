// ReplicaWriter: writes what the server says about a server business into the local ledger
// tables, so the replica reads exactly like a device business's books.
//
// applyPage(sql, businessId, changes) applies one page of the change feed (change objects with
// "entityType", "entityId", "data") inside one transaction of its own, nested in the caller's
// when there is one (the pull writes the page and its cursor together), with foreign-key checks
// deferred to the commit, so a page may bring a record before the records it refers to:
// - the skip set: a change whose entity id has a queue row of the business in an unsent state
//   (pendingUpload, uploading, failed, conflict, rejected) is skipped, whatever its type, so a pull
//   never overwrites what the user did offline;
// - a change that names a row of another business (an id the replica holds for a different
//   business, a "Business" change for another id, a payment id, a payment's party or an
//   allocation's charge of another business) is skipped and reported in PageResult::foreign; it
//   is never applied;
// - "Business", "Account", "CashAccount", "Item", "Category", "Customer", "Supplier",
//   "ExchangeRate", "FiscalYear" write their row by the column maps in replica_writer.cpp; a null
//   "data" writes nothing; "FinancialTransaction" is upserted with its children rewritten (lines,
//   invoice with its lines, payment with its allocations; an offset's charge named on both sides
//   gets the side ids of offsetAllocationId, any other charge named twice fails), or removed when "data" is null or its
//   status is "Draft" (unless an allocation targets it); a reversal removes the offline
//   placeholder reversals (no number) of the same transaction; a "FiscalYear" replaces the
//   years of the business under other ids whose span overlaps its own (the year an offline
//   posting opened on this device); other entity types are ignored.
// The first change that cannot be applied (a required key missing or of the wrong type, a rate
// that is null, money that is no decimal or does not fit 64-bit minor units, a createdAt that is
// no ISO-8601 time) fails the whole page with ReplicaApplyError naming the change; a foreign key
// still pointing nowhere fails the commit. Either way nothing of the page stays.
//
// applyOne(sql, businessId, entityType, entityId, record) applies one record (the "current" of a
// conflict) without the skip set, in a transaction of its own with deferred foreign-key checks.
// When nested in the caller's transaction it is a savepoint, and a foreign key the record leaves
// pointing nowhere fails it at once (the caller's commit would otherwise fail later): the
// savepoint is rolled back and the error raised, so the caller can record the conflict and go on.
// It gives false, writing nothing, for a record of another business.
//
// removeLocalTransaction(sql, id) deletes a transaction's children and then its row.
//
// The asynchronous forms run the same on the database worker, each in one transaction.
#pragma once

#include "database/app_database.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

// A change the writer could not apply; the message names the change and the reason.
class ReplicaApplyError : public std::runtime_error {
 public:
  ReplicaApplyError(std::string entityType, std::string entityId, const std::string& reason);
  const std::string& entityType() const { return entityType_; }
  const std::string& entityId() const { return entityId_; }

 private:
  std::string entityType_;
  std::string entityId_;
};

// A change that named a row of another business and was left alone.
struct ForeignChange {
  std::string entityType;
  std::string entityId;
  std::string ownerBusinessId;  // the business the local row belongs to
  bool operator==(const ForeignChange&) const = default;
};

struct PageResult {
  std::size_t received = 0;  // changes in the page
  std::size_t applied = 0;   // changes written (a null record or an ignored type counts too)
  std::size_t skipped = 0;   // changes of entities with unsent local changes
  std::vector<ForeignChange> foreign;
};

class ReplicaWriter {
 public:
  ReplicaWriter(AppDatabase& db, const Clock& clock);

  PageResult applyPage(Sql& sql, const std::string& businessId,
                       const nlohmann::ordered_json& changes) const;
  bool applyOne(Sql& sql, const std::string& businessId, const std::string& entityType,
                const std::string& entityId, const nlohmann::ordered_json& record) const;
  static void removeLocalTransaction(Sql& sql, const std::string& transactionId);

  QCoro::Task<PageResult> applyPage(std::string businessId, nlohmann::ordered_json changes) const;
  QCoro::Task<bool> applyOne(std::string businessId, std::string entityType, std::string entityId,
                             nlohmann::ordered_json record) const;
  QCoro::Task<void> removeLocalTransaction(std::string transactionId) const;

  // The entity ids of the business's queue rows in an unsent state.
  static std::vector<std::string> pendingEntityIds(Sql& sql, const std::string& businessId);

 private:
  AppDatabase& database() const;

  QPointer<AppDatabase> db_;
  const Clock* clock_;
};

}  // namespace quenvar
