/*
 * Fetches the sales per item for a business and date range from the ledger.
 */
#include "invoicing/item_sales.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "ledger/ledger_api.h"

namespace quenvar::item_sales_builders {

QCoro::Task<std::vector<ItemSales>> itemSales(Ref ref, ItemSalesKey key) {
  // The counter's value is ignored; watching it only registers the dependency.
  ref.watch(transactionsRevisionProvider);
  std::shared_ptr<LedgerApi> ledger = ref.watch(ledgerRepositoryProvider);
  QCoro::Task<std::vector<ItemSales>> pending = ledger->itemSales(key.businessId, key.from, key.to);
  co_return co_await std::move(pending);
}

}  // namespace quenvar::item_sales_builders
