// The invoice form's figures, field rules and request, without widgets.
#include "invoicing/invoice_lines.h"
#include "localization/texts/invoicing_texts.h"
#include "localization/texts/ledger_texts.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

namespace txt = texts::invoicing;
using std::chrono::year;

using testing::dec;

// Checks the arithmetic and rules behind an invoice draft, from typed texts to the request that is
// sent. The small builders make valid lines, customers, categories and accounts, and each test
// changes just the fields it is about. Quantities, prices and discounts stay texts in the draft,
// so figures, validation and mapping each have to cope with blank or odd input. The later tests
// cover the currency and cash account choice, and the defaults a line takes from an item.
InvoiceLineDraft line(const char* quantity, const char* price, const char* discount = "") {
  InvoiceLineDraft l;
  l.description = "Tea";
  l.categoryId = "cat-sales";
  l.quantity = quantity;
  l.price = price;
  l.discount = discount;
  return l;
}

Party customer(const char* currency = "AFN") {
  Party p;
  p.id = "cust-1";
  p.name = "Karim";
  p.currencyCode = currency;
  return p;
}

CategoryInfo category(const char* id, const char* name, bool income = true, bool active = true) {
  CategoryInfo c;
  c.id = id;
  c.name = name;
  c.isIncome = income;
  c.isActive = active;
  return c;
}

CashAccountInfo account(const char* id, const char* currency, bool active = true) {
  CashAccountInfo a;
  a.id = id;
  a.name = id;
  a.currencyCode = currency;
  a.isActive = active;
  return a;
}

TEST(InvoiceTax, RoundsOnlyTheTaxToFourPlacesHalfAwayFromZero) {
  struct Case {
    const char* base;
    const char* rate;
    const char* tax;
  };
  // Worked cases: 10.03 x 0.5 / 100 = 0.05015 becomes 0.0502, and 0.01 x 0.5 / 100 = 0.00005
  // becomes 0.0001, so a half rounds up. 99.99 at 15 is exactly 14.9985 and needs no rounding. A
  // negative rate or base gives 0, not a negative tax.
  for (const Case& c : {Case{"10.03", "0.5", "0.0502"}, Case{"0.01", "0.5", "0.0001"},
                        Case{"99.99", "15", "14.9985"}, Case{"100", "0", "0"},
                        Case{"100", "-5", "0"}, Case{"0", "5", "0"}, Case{"-3", "5", "0"}}) {
    SCOPED_TRACE(std::string(c.base) + " at " + c.rate);
    auto tax = invoiceTax(dec(c.base), dec(c.rate));
    ASSERT_TRUE(tax.has_value());
    EXPECT_EQ(*tax, dec(c.tax));
  }
  // A product beyond 64-bit minor units is reported as missing, never thrown.
  EXPECT_FALSE(invoiceTax(dec("99999999999999999999"), dec("50")).has_value());
}

TEST(InvoiceFigures, LinesDiscountTaxTotalAndWhatStaysOnTheAccount) {
  InvoiceDraft draft;
  EXPECT_EQ(invoiceFigures(draft).total, Decimal());
  draft.discount = "5";
  EXPECT_EQ(invoiceFigures(draft).total, dec("-5"));  // no lines: minus the discount

  // The second line is 1.5 x 20 - 1 = 29 and the first 2 x 10.015 = 20.03. The invoice discount of
  // 0.03 comes off before tax, leaving a round base of 49.00, and the total is 49.00 + 0.245.
  draft.lines = {line("2", "10.015"), line("1.5", "20", "1")};
  draft.discount = "0.03";
  draft.taxRate = "0.5";
  draft.customer = customer();
  auto f = invoiceFigures(draft);
  EXPECT_EQ(f.subtotal, dec("49.03"));  // 20.03 + 29: line amounts are not rounded
  EXPECT_EQ(*f.tax, dec("0.245"));      // 49.00 x 0.5 %
  EXPECT_EQ(f.total, dec("49.245"));
  ASSERT_TRUE(f.remaining.has_value());
  EXPECT_EQ(*f.remaining, dec("49.245"));

  draft.paidNow = "49.245";
  // Paying the whole total leaves remaining empty rather than 0, so callers must test for a value
  // before reading it. Paying 10.5 below leaves 49.245 - 10.5 = 38.745.
  EXPECT_FALSE(invoiceFigures(draft).remaining.has_value());
  draft.paidNow = "۱۰٫۵";  // Persian digits and decimal separator
  EXPECT_EQ(*invoiceFigures(draft).remaining, dec("38.745"));

  draft.lines[0].quantity = "";  // blank counts as 0 in the figures
  EXPECT_EQ(invoiceFigures(draft).subtotal, dec("29"));
}

TEST(InvoiceValidation, TableOfFieldRules) {
  struct Case {
    const char* what;
    std::function<void(InvoiceDraft&)> change;
    std::string key;
    const Text* message;  // nullptr: the key passes
  };
  // Each case edits a valid draft of one line, 2 x 10 = 20 with no discount, which is why the
  // limits below sit at 20 and just above it.
  const std::vector<Case> cases{
      {"valid", [](InvoiceDraft&) {}, "invoice.line.0.qty", nullptr},
      {"blank quantity", [](InvoiceDraft& d) { d.lines[0].quantity = " "; }, "invoice.line.0.qty",
       &txt::amountAboveZero},
      {"zero quantity", [](InvoiceDraft& d) { d.lines[0].quantity = "0"; }, "invoice.line.0.qty",
       &txt::amountAboveZero},
      {"blank price", [](InvoiceDraft& d) { d.lines[0].price = ""; }, "invoice.line.0.price",
       &txt::required},
      {"zero price", [](InvoiceDraft& d) { d.lines[0].price = "0"; }, "invoice.line.0.price", nullptr},
      {"negative price", [](InvoiceDraft& d) { d.lines[0].price = "-1"; }, "invoice.line.0.price",
       &txt::amountAboveZero},
      {"price beyond minor units",
       [](InvoiceDraft& d) { d.lines[0].price = "9999999999999999999999"; }, "invoice.line.0.price",
       &txt::amountOutOfRange},
      {"price of the largest amount", [](InvoiceDraft& d) { d.lines[0] = line("1", "100000000000"); },
       "invoice.line.0.price", nullptr},
      {"price above the largest amount",
       [](InvoiceDraft& d) { d.lines[0] = line("1", "100000000000.01"); }, "invoice.line.0.price",
       &texts::ledger::amountTooLarge},
      {"quantity times price above the largest amount",
       [](InvoiceDraft& d) { d.lines[0] = line("2", "60000000000"); }, "invoice.line.0.price",
       &texts::ledger::amountTooLarge},
      {"lines within it whose sum is above",
       [](InvoiceDraft& d) {
         d.lines = {line("1", "60000000000"), line("1", "60000000000")};
       },
       "invoice.line.1.price", &texts::ledger::amountTooLarge},
      {"discount above amount", [](InvoiceDraft& d) { d.lines[0].discount = "20.01"; },
       "invoice.line.0.discount", &txt::discountTooLarge},
      {"text discount", [](InvoiceDraft& d) { d.lines[0].discount = "abc"; },
       "invoice.line.0.discount", &txt::amountAboveZero},
      {"typed line without description",
       [](InvoiceDraft& d) { d.lines[0].description = "  "; }, "invoice.line.0.description",
       &txt::required},
      {"typed line without category", [](InvoiceDraft& d) { d.lines[0].categoryId.reset(); },
       "invoice.line.0.category", &txt::chooseLineCategory},
      {"negative cost with supplier",
       [](InvoiceDraft& d) {
         d.lines[0].supplierId = "sup";
         d.lines[0].cost = "-2";
       },
       "invoice.line.0.cost", &txt::amountAboveZero},
      {"invoice discount equal to subtotal", [](InvoiceDraft& d) { d.discount = "20"; },
       "invoice.discount", nullptr},
      {"invoice discount a cent more", [](InvoiceDraft& d) { d.discount = "20.01"; },
       "invoice.discount", &txt::discountTooLarge},
      {"tax above 100", [](InvoiceDraft& d) { d.taxRate = "100.5"; }, "invoice.tax",
       &txt::amountAboveZero},
      {"negative tax", [](InvoiceDraft& d) { d.taxRate = "-1"; }, "invoice.tax",
       &txt::amountAboveZero},
      {"tax beyond minor units",
       [](InvoiceDraft& d) {
         // The line comes to 9 x 10^17 before the 50 percent rate, too large for the tax to be
         // worked out, so the message belongs to the tax field. This line is also far above the
         // largest amount accepted in the price cases, but only the tax key is looked up here.
         d.lines[0].quantity = "9000000000000";
         d.lines[0].price = "100000";
         d.taxRate = "50";
       },
       "invoice.tax", &txt::amountOutOfRange},
      {"paid equal to total", [](InvoiceDraft& d) { d.paidNow = "20"; }, "invoice.paid", nullptr},
      {"paid above total", [](InvoiceDraft& d) { d.paidNow = "20.0001"; }, "invoice.paid",
       &txt::paidTooLarge},
      {"walk-in ignores paid", [](InvoiceDraft& d) {
         // The draft still has its customer and 999 is far above the total of 20, so the walk-in
         // flag alone has to switch the paid check off.
         d.walkIn = true;
         d.paidNow = "999";
       }, "invoice.paid", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InvoiceDraft draft;
    draft.customer = customer();
    draft.lines = {line("2", "10")};
    c.change(draft);
    auto errors = validateInvoice(draft, {.taxShown = true});
    // Only the case's own key is looked up, so errors the same change raises on other fields do
    // not fail it. The messages are compared as pointers to the shared texts, which means a change
    // of wording leaves this table valid.
    auto it = errors.find(c.key);
    if (c.message) {
      ASSERT_NE(it, errors.end());
      EXPECT_EQ(it->second, c.message);
    } else {
      EXPECT_EQ(it, errors.end());
    }
  }
}

TEST(InvoiceInputMapping, CustomerInvoiceWithPaymentAndWalkInWithout) {
  InvoiceDraft draft;
  draft.customer = customer();
  draft.lines = {line("2", "10", "1"), line("1", "5")};
  draft.lines[1].item = ItemInfo{.id = "item-7", .name = "Tea"};
  draft.lines[1].unit = "box";
  draft.lines[1].supplierId = "sup-1";  // chosen, but no cost: not sent
  draft.lines[0].supplierId = "sup-2";
  draft.lines[0].cost = "12";
  draft.lines[0].passenger = "Ali";
  draft.discount = "0";
  draft.taxRate = "5";
  draft.paidNow = "10";
  draft.cashAccountId = "cash-1";
  // Set while a customer is chosen, so it must stay out of the first request. The same draft later
  // turns into a walk-in sale, and then this name is sent.
  draft.walkInName = "ignored";
  draft.description = " note ";
  const auto date = year{2024} / 5 / 10;

  // The two request ids are handed in by the caller and passed through unchanged. The payment id
  // goes along only when a customer pays something now, as the calls further down show.
  InvoiceInput in = invoiceInput(draft, date, "client-1", "pay-1");
  EXPECT_EQ(in.customerId, "cust-1");
  EXPECT_EQ(in.cashAccountId, "cash-1");
  EXPECT_EQ(in.paidAmount, dec("10"));
  EXPECT_EQ(in.paymentRequestId, "pay-1");
  EXPECT_EQ(in.clientRequestId, "client-1");
  EXPECT_FALSE(in.discount.has_value());  // 0 goes as none
  EXPECT_EQ(in.taxRate, dec("5"));
  EXPECT_FALSE(in.walkInName.has_value());
  EXPECT_EQ(in.description, " note ");  // texts as typed
  ASSERT_EQ(in.lines.size(), 2u);
  EXPECT_EQ(in.lines[0].discount, dec("1"));
  EXPECT_EQ(in.lines[0].supplierId, "sup-2");
  EXPECT_EQ(in.lines[0].cost, dec("12"));
  EXPECT_EQ(in.lines[0].passenger, "Ali");
  EXPECT_EQ(in.lines[1].itemId, "item-7");
  EXPECT_EQ(in.lines[1].unit, "box");
  EXPECT_FALSE(in.lines[1].supplierId.has_value());
  EXPECT_FALSE(in.lines[1].cost.has_value());

  draft.paidNow = "";  // nothing paid now: no account, amount or payment id
  in = invoiceInput(draft, date, "client-1", "pay-1");
  EXPECT_FALSE(in.cashAccountId || in.paidAmount || in.paymentRequestId);

  draft.walkIn = true;  // walk-in: the account, never a paid amount or payment id
  draft.paidNow = "10";
  in = invoiceInput(draft, date, "client-1", "pay-1");
  EXPECT_FALSE(in.customerId.has_value());
  EXPECT_EQ(in.cashAccountId, "cash-1");
  EXPECT_FALSE(in.paidAmount || in.paymentRequestId);
  EXPECT_EQ(in.walkInName, "ignored");
}

TEST(InvoiceCurrencyAndAccounts, FollowTheCustomerOrTheWalkInAccount) {
  // The inactive USD account stands before the active one, so picking the first currency match
  // without checking isActive would choose "usd-old".
  std::vector<CashAccountInfo> accounts{account("afn-box", "AFN"), account("usd-old", "USD", false),
                                        account("usd-box", "USD")};
  InvoiceDraft draft;
  EXPECT_EQ(invoiceCurrency(draft, accounts, "AFN"), "AFN");

  draft.customer = customer("EUR");  // no EUR account: nothing offered, nothing chosen
  settleCashAccount(draft, accounts, "AFN");
  EXPECT_EQ(invoiceCurrency(draft, accounts, "AFN"), "EUR");
  EXPECT_FALSE(draft.cashAccountId.has_value());

  draft.customer = customer("USD");
  // Settling has to run again after the customer changes: the draft had no account for EUR, and
  // now gets the active one in the new customer's currency.
  settleCashAccount(draft, accounts, "AFN");
  EXPECT_EQ(draft.cashAccountId, "usd-box");  // the inactive one is skipped

  draft.customer.reset();
  draft.walkIn = true;
  draft.cashAccountId = "afn-box";
  settleCashAccount(draft, accounts, "AFN");
  // A walk-in sale has no customer to fix the currency, so both active accounts are offered, AFN
  // and USD alike; the inactive one is left out of the count. The account already chosen is kept
  // by the settling above.
  EXPECT_EQ(offeredCashAccounts(draft, accounts, "AFN").size(), 2u);
  EXPECT_EQ(invoiceCurrency(draft, accounts, "AFN"), "AFN");
  draft.cashAccountId = "usd-box";  // choosing the other account switches the currency
  EXPECT_EQ(invoiceCurrency(draft, accounts, "AFN"), "USD");
}

TEST(InvoiceLines, ItemLineAndCostDefault) {
  // "Rent" comes first and an expense category is also named "Sales". Goods must therefore find
  // their category by name among the income ones, while a service with no "Services" category
  // falls back to the first income one, "rent".
  std::vector<CategoryInfo> categories{category("rent", "Rent"), category("sales", "Sales"),
                                       category("exp", "Sales", false)};
  ItemInfo ticket{.id = "i1", .name = "Air ticket", .isService = true};
  ticket.unit = "ticket";
  ticket.salePrice = dec("300");
  ticket.priceCurrencyCode = "USD";
  ticket.defaultSupplierId = "airline";
  ticket.defaultSupplierName = "Airline";
  ticket.cost = dec("250");

  auto inAfn = lineFromItem(ticket, "AFN", categories);
  EXPECT_EQ(inAfn.price, "");  // priced in another currency: not prefilled
  EXPECT_EQ(inAfn.categoryId, "rent");  // a service: no "Services", so the first income category
  EXPECT_EQ(inAfn.cost, "250");

  auto line = lineFromItem(ticket, "USD", categories);
  EXPECT_EQ(line.price, "300");
  // The item's cost is for one unit, so 3 x 250 = 750. Once a cost is set by hand this link is
  // cut; otherwise the quantity of 4 would turn the 700 into 1000.
  line.setQuantity("3");
  EXPECT_EQ(line.cost, "750");
  line.setCostByHand("700");
  line.setQuantity("4");
  EXPECT_EQ(line.cost, "700");  // typed by hand: kept

  EXPECT_EQ(defaultIncomeCategory(categories, false), "sales");
  // The only category has the right name and is income but inactive, so there is no default at all
  // rather than an unusable one.
  EXPECT_EQ(defaultIncomeCategory({category("x", "Sales", true, false)}, false), std::nullopt);
  EXPECT_EQ(typedLine(categories).categoryId, "sales");
}

TEST(SellingUnits, ItemUnitInFrontWhenNew) {
  using V = std::vector<std::string>;
  // The item's unit is trimmed before it is compared with the built-in ones. A new unit goes in
  // front, a known one such as "kg" keeps its place without being doubled, and a blank one adds
  // nothing.
  EXPECT_EQ(sellingUnits(AppLanguage::english, "  ticket "), (V{"ticket", "piece", "kg", "box"}));
  EXPECT_EQ(sellingUnits(AppLanguage::english, "kg"), (V{"piece", "kg", "box"}));
  EXPECT_EQ(sellingUnits(AppLanguage::english, "   "), (V{"piece", "kg", "box"}));
  EXPECT_EQ(sellingUnits(AppLanguage::pashto), (V{"دانه", "کیلو", "کارتن"}));
}

}  // namespace
}  // namespace quenvar
