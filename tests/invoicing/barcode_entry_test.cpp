// Barcode matching and how scans change the invoice lines.
#include "invoicing/barcode_entry.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

// Checks how a scanned barcode becomes an invoice line: matching the scanned text against the
// stored items, folding the scan into the draft lines, and building a product input when the scan
// names something new. The builder makes items told apart by id, so a test can see which of
// several similar codes was matched. Later scans in the merge test act on the lines left by the
// earlier ones, so the order of its steps matters.
ItemInfo item(const char* id, const char* code, bool active = true) {
  ItemInfo i;
  i.id = id;
  i.name = std::string("Item ") + id;
  i.code = code;
  i.isActive = active;
  return i;
}

TEST(BarcodeEntry, CodesMatchExactlyAfterTrimmingAndOnlyActiveItems) {
  // Two items carry 4001 and the inactive one stands first, so a lookup that ignored isActive
  // would return "old" instead of "new". The scan "4_" finds nothing here, which shows that the
  // underscore is compared literally and not as a wildcard.
  std::vector<ItemInfo> items{item("old", "4001", false), item("abc", " AbC-1 "), item("new", "4001"),
                              item("pct", "4%")};
  struct Case {
    const char* scanned;
    const char* found;  // nullptr: new product
  };
  for (const Case& c : {Case{"4001", "new"}, Case{" 4001\t", "new"}, Case{"AbC-1", "abc"},
                        Case{"abc-1", nullptr}, Case{"400", nullptr}, Case{"4_", nullptr},
                        Case{"4%", "pct"}, Case{"   ", nullptr}}) {
    SCOPED_TRACE(c.scanned);
    auto found = findItemByCode(items, c.scanned);
    if (c.found) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->id, c.found);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
  // Only an inactive item has the code: new.
  EXPECT_FALSE(findItemByCode({item("old", "777", false)}, "777").has_value());
}

TEST(BarcodeEntry, SameItemUnitAndPriceMergeOtherwiseANewLine) {
  ItemInfo oil = item("oil", "5");
  oil.defaultSupplierId = "sup";
  oil.cost = Decimal::parse("2.5");
  std::vector<InvoiceLineDraft> lines;
  ScannedLine scan{.name = oil.name, .quantity = 1, .unit = "piece", .price = 4, .item = oil};
  EXPECT_EQ(applyScannedLine(lines, scan, {}), 0u);
  EXPECT_EQ(lines[0].cost, "2.5");
  // A merge returns the index of the line it went into, so the repeated scan gives 0 again and
  // adds its quantity of 1. The default cost follows the quantity: 2 x 2.5 = 5.
  EXPECT_EQ(applyScannedLine(lines, scan, {}), 0u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].quantity, "2");
  EXPECT_EQ(lines[0].cost, "5");

  lines[0].setCostByHand("4.75");  // a cost typed by hand survives a merge
  EXPECT_EQ(applyScannedLine(lines, scan, {}), 0u);
  EXPECT_EQ(lines[0].quantity, "3");
  EXPECT_EQ(lines[0].cost, "4.75");

  ScannedLine otherUnit = scan;
  otherUnit.unit = "box";
  EXPECT_EQ(applyScannedLine(lines, otherUnit, {}), 1u);
  ScannedLine otherPrice = scan;
  otherPrice.price = 5;
  EXPECT_EQ(applyScannedLine(lines, otherPrice, {}), 2u);
  EXPECT_EQ(lines.size(), 3u);
}

TEST(BarcodeEntry, NewProductIsGoodsWithCodeAndInvoiceCurrency) {
  CategoryInfo sales{.id = "s", .name = "Sales", .isIncome = true};
  ScannedLine line{.name = "Lipton 100g", .quantity = 2, .unit = "box", .price = 80};
  auto input = newProductInput(line, " 6291 ", "AFN", {sales});
  EXPECT_EQ(input.kind, "Goods");
  EXPECT_EQ(input.code, "6291");
  EXPECT_EQ(input.priceCurrencyCode, "AFN");
  EXPECT_EQ(input.salePrice, Decimal(80));
  EXPECT_EQ(input.categoryId, "s");
  EXPECT_EQ(input.unit, "box");
  EXPECT_FALSE(input.defaultSupplierId || input.cost);
}

}  // namespace
}  // namespace quenvar
