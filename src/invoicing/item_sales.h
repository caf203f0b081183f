// Sales by item over a period, as a cached family: one entry per (business, from, to), fetched
// through the ledger interface, fetched again after every ledger write (it watches the revision
// counter that invalidateLedger bumps).
#pragma once

#include "ledger/ledger_records.h"
#include "platform/state_container.h"

#include <chrono>
#include <compare>
#include <string>
#include <vector>

namespace quenvar {

struct ItemSalesKey {
  std::string businessId;
  std::chrono::year_month_day from;
  std::chrono::year_month_day to;
  auto operator<=>(const ItemSalesKey&) const = default;
};

namespace item_sales_builders {
QCoro::Task<std::vector<ItemSales>> itemSales(Ref ref, ItemSalesKey key);
}

inline const FutureProviderFamily<std::vector<ItemSales>, ItemSalesKey> itemSalesProvider{
    item_sales_builders::itemSales, "itemSales"};

}  // namespace quenvar
