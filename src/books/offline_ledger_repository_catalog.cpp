// OfflineLedgerRepository: the calls of categories and items (see offline_ledger_repository.h).
#include "books/offline_ledger_repository.h"

#include "books/offline_ledger_routes.h"
#include "ledger/local/local_posting_engine.h"
#include "sync/sync_queue_repository.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace quenvar {

using namespace offline_ledger;
using Json = nlohmann::ordered_json;

// ---- Categories and items ----------------------------------------------------------------------

QCoro::Task<std::vector<CategoryInfo>> OfflineLedgerRepository::categories(std::string businessId) {
  // A device business is read from its own tables at once. Any other business asks the server
  // first, and only a "cloud" one falls back to the reader, and only on a network failure.
  return readVia(parts_, &LedgerRepository::categories, &LocalLedgerReader::categories,
                 std::move(businessId));
}

// Goes through deviceOrServer, so nothing is queued: a "cloud" business whose server cannot be
// reached gets the failure instead of an offline save.
QCoro::Task<CategoryInfo> OfflineLedgerRepository::saveCategory(std::string businessId,
                                                                CategoryInput category) {
  auto remote = serverCall(parts_, &LedgerRepository::saveCategory, businessId, category);
  auto local = [p = parts_, businessId, category](Sql& sql) {
    std::string id;
    if (category.id) {
      id = *category.id;
      p->engine->updateCategory(sql, businessId, id, category.isActive, category.name);
    } else {
      // The income flag picks the type at creation only; the update above passes just the active
      // flag and the name.
      id = p->engine->createCategory(sql, businessId, category.isIncome ? "Income" : "Expense",
                                     category.name);
    }
    // The engine call yields at most an id, so the full record is picked out of the reader's list;
    // a missing id throws std::logic_error.
    return entryWithId(p->reader->categories(sql, businessId), id, "category");
  };
  return deviceOrServer<CategoryInfo>(parts_, std::move(businessId), std::move(remote),
                                      std::move(local));
}

QCoro::Task<std::vector<ItemInfo>> OfflineLedgerRepository::items(std::string businessId) {
  return readVia(parts_, &LedgerRepository::items, &LocalLedgerReader::items,
                 std::move(businessId));
}

// `existing` alone decides between edit and creation. For a new item clientRequestId becomes the
// item's id, so the caller must supply a distinct one for each new item.
QCoro::Task<ItemInfo> OfflineLedgerRepository::saveItem(std::string businessId, ItemInput input,
                                                        std::string clientRequestId,
                                                        std::optional<ItemInfo> existing) {
  auto remote =
      serverCall(parts_, &LedgerRepository::saveItem, businessId, input, clientRequestId, existing);
  auto local = [p = parts_, businessId, input, clientRequestId, existing](Sql& sql) {
    // With existing id "a" and request "r" the edit goes to "a"; without `existing` the new item
    // is stored as "r", and the same "r" goes into the queued body.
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
    // At most one of the two optional arguments is filled: the version for an edit, the identifier
    // for a creation.
    Json payload = existing ? itemBody(input, std::nullopt, startedFrom)
                            : itemBody(input, itemId, std::nullopt);
    // Runs in the transaction of the engine call above, so the item and its queue row are kept or
    // rolled back together.
    enqueueIfCloud(
        sql, *p, QueuedChange{businessId, itemId, "Item", existing ? "item.update" : "item.create"},
        payload);
    return entryWithId(p->reader->items(sql, businessId), itemId, "item");
  };
  return writeThrough<ItemInfo>(parts_, std::move(businessId), std::move(remote), std::move(local));
}

// The same dates go to the server and to the reader, so both routes cover the same period.
QCoro::Task<std::vector<ItemSales>> OfflineLedgerRepository::itemSales(
    std::string businessId, std::chrono::year_month_day from, std::chrono::year_month_day to) {
  return readVia(parts_, &LedgerRepository::itemSales, &LocalLedgerReader::itemSales,
                 std::move(businessId), from, to);
}

}  // namespace quenvar
