// Catalogue and master-data records: ItemSales, ItemInfo, CategoryInfo, CashAccountInfo.
#include "ledger/ledger_records.h"

#include "ledger/record_fields.h"

namespace quenvar {

using record_fields::Fields;
using record_fields::Json;

ItemSales ItemSales::fromJson(const Json& json) {
  const Fields f(json, "ItemSales");
  // Profit is read, not worked out: an amount of 100 and a cost of 70 with no profit key give a
  // profit of 0, not 30.
  return ItemSales{
      .itemId = f.optionalText("itemId"),
      .unit = f.optionalText("unit"),
      .name = f.text("name"),
      .currencyCode = f.text("currencyCode"),
      .quantity = f.decimal("quantity"),
      .amount = f.decimal("amount"),
      .cost = f.decimal("cost"),
      .profit = f.decimal("profit"),
  };
}

ItemInfo ItemInfo::fromJson(const Json& json) {
  const Fields f(json, "ItemInfo");
  // Price and cost use the optional reader, so an item without a price stays distinct from one
  // priced at 0. The kind must match to the letter: "service" in lower case reads as goods.
  return ItemInfo{
      .id = f.text("id"),
      .name = f.text("name"),
      .rowVersion = f.optionalText("rowVersion").value_or(std::string{}),
      .isService = f.textIs("kind", "Service"),
      .isActive = f.booleanOr("isActive", true),
      .unit = f.optionalText("unit"),
      .code = f.optionalText("code"),
      .priceCurrencyCode = f.optionalText("priceCurrencyCode"),
      .categoryId = f.optionalText("categoryId"),
      .categoryName = f.optionalText("categoryName"),
      .defaultSupplierId = f.optionalText("defaultSupplierId"),
      .defaultSupplierName = f.optionalText("defaultSupplierName"),
      .salePrice = f.optionalDecimal("salePrice"),
      .cost = f.optionalDecimal("cost"),
  };
}

CategoryInfo CategoryInfo::fromJson(const Json& json) {
  const Fields f(json, "CategoryInfo");
  // Unlike an item, a category gets no default for its active flag or row version: leaving out
  // either key fails the read instead of giving an active category or an empty version.
  return CategoryInfo{
      .id = f.text("id"),
      .name = f.text("name"),
      .isIncome = f.textIs("kind", "Income"),
      .isActive = f.boolean("isActive"),
      .ledgerAccountCode = f.optionalText("ledgerAccountCode"),
      .rowVersion = f.text("rowVersion"),
  };
}

CashAccountInfo CashAccountInfo::fromJson(const Json& json) {
  const Fields f(json, "CashAccountInfo");
  // A missing balance reads as zero, so it cannot be told from an empty account, while a missing
  // currency or ledger account code refuses the record. Any kind other than the exact "Bank" gives
  // a cash account.
  return CashAccountInfo{
      .id = f.text("id"),
      .name = f.text("name"),
      .isBank = f.textIs("kind", "Bank"),
      .currencyCode = f.text("currencyCode"),
      .bankName = f.optionalText("bankName"),
      .bankAccountReference = f.optionalText("bankAccountReference"),
      .isActive = f.boolean("isActive"),
      .ledgerAccountCode = f.text("ledgerAccountCode"),
      .balance = f.decimal("balance"),
      .baseBalance = f.decimal("baseBalance"),
      .rowVersion = f.text("rowVersion"),
  };
}

}  // namespace quenvar
