/*
 * Looks up a scanned code among the items and turns a confirmed scan into either a new item's
 * input or a change to the invoice lines. applyScannedLine reads scanned.item without testing it,
 * so a new product needs its item set first.
 */
#include "invoicing/barcode_entry.h"

namespace quenvar {

std::optional<ItemInfo> findItemByCode(const std::vector<ItemInfo>& items, std::string_view code) {
  const std::string wanted = trimmedText(code);
  // Without this, a blank scan would match an active item whose code is blank.
  if (wanted.empty()) return std::nullopt;
  for (const auto& item : items) {
    if (item.isActive && item.code && trimmedText(*item.code) == wanted) return item;
  }
  return std::nullopt;
}

std::optional<Decimal> scanPrefillPrice(const std::optional<ItemInfo>& item,
                                        const std::string& invoiceCurrency) {
  if (item && item->salePrice && item->priceCurrencyCode == invoiceCurrency) return item->salePrice;
  return std::nullopt;
}

ItemInput newProductInput(const ScannedLine& line, std::string_view code,
                          const std::string& invoiceCurrency,
                          const std::vector<CategoryInfo>& categories) {
  ItemInput input;
  input.name = line.name;
  input.kind = "Goods";
  input.unit = line.unit;
  input.code = trimmedText(code);
  input.salePrice = line.price;
  input.priceCurrencyCode = invoiceCurrency;
  input.categoryId = defaultIncomeCategory(categories, false);
  input.isActive = true;
  return input;
}

std::size_t applyScannedLine(std::vector<InvoiceLineDraft>& lines, const ScannedLine& scanned,
                             const std::vector<CategoryInfo>& categories) {
  const ItemInfo& item = *scanned.item;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& line = lines[i];
    if (line.item && line.item->id == item.id && line.unit == scanned.unit &&
        fieldValue(line.price) == scanned.price) {
      // Goes through setQuantity so that the cost follows: a line of "2" scanned once more with
      // quantity 1 becomes 3.
      line.setQuantity((fieldValue(line.quantity) + scanned.quantity).toString());
      return i;
    }
  }
  // The empty currency does no harm, since the price is overwritten below with the scanned one.
  // The quantity is set last, when the item's unit cost is already in place.
  InvoiceLineDraft line = lineFromItem(item, "", categories);
  line.description = item.name;
  line.unit = scanned.unit;
  line.price = scanned.price.toString();
  line.setQuantity(scanned.quantity.toString());
  lines.push_back(std::move(line));
  return lines.size() - 1;
}

}  // namespace quenvar
