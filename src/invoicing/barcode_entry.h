// Barcode entry without widgets: finding the catalogue item of a scanned code, the item a new
// product becomes, and how a confirmed scan changes the invoice's lines.
//
// Rules kept here:
// - A code matches an item when the item is active and its code, trimmed, equals the scanned code
//   (trimmed) exactly, case included; a code only an inactive item has counts as new.
// - A scan merges into the first line of the same item, unit and price (price read as typed, 0
//   when unreadable) by adding the quantity and re-applying the cost default; otherwise it adds a
//   new line.
#pragma once

#include "invoicing/invoice_lines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// What the scanned-line dialog gives back.
struct ScannedLine {
  std::string name;
  Decimal quantity;
  std::string unit;
  Decimal price;
  std::optional<ItemInfo> item;  // none for a new product
  bool scanNext = false;
};

std::optional<ItemInfo> findItemByCode(const std::vector<ItemInfo>& items, std::string_view code);

// The price to prefill for a found item: its sale price when priced in the invoice currency.
std::optional<Decimal> scanPrefillPrice(const std::optional<ItemInfo>& item,
                                        const std::string& invoiceCurrency);

// The catalogue entry of a new product: goods, the scanned code, the price in the invoice currency,
// the default income category for goods, active.
ItemInput newProductInput(const ScannedLine& line, std::string_view code,
                          const std::string& invoiceCurrency,
                          const std::vector<CategoryInfo>& categories);

// Merges or adds the scanned line (whose item is set) into `lines`; gives the index of the line
// changed or added.
std::size_t applyScannedLine(std::vector<InvoiceLineDraft>& lines, const ScannedLine& scanned,
                             const std::vector<CategoryInfo>& categories);

}  // namespace quenvar
