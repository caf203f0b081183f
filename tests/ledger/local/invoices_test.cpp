/*
 * Checks how an invoice is posted as one sale with its ledger lines, and how an amount paid now
 * becomes a second transaction allocated to that sale. The tests start from one valid example and
 * change a few fields, so each result or refusal can be traced to that change. They then read back
 * the transaction, its signed lines, the invoice rows and the open items of the customer. The
 * request identifiers matter throughout: one belongs to the sale and another to the payment.
 * Several tests count rows to show that a repeated or refused save adds nothing.
 */
#include "engine_fixture.h"

#include "ledger/ledger_inputs.h"

namespace quenvar::testing {
namespace {

class InvoicesTest : public EngineTest {
 protected:
  // The base SetUp must come first, since it creates the engine and tables used here. Tickets gets
  // a category of its own, so its income lands on a different account from the service line.
  void SetUp() override {
    EngineTest::SetUp();
    business_ = newBusiness();
    customer_ = addParty(business_, LocalPartyKind::customer, "AFN");
    airline_ = addParty(business_, LocalPartyKind::supplier, "AFN");
    tickets_ = engine().createCategory(sql(), business_, "Income", "Tickets");
    services_ = categoryId(business_, "Sales");
  }

  // The worked example: 2 tickets at 5,000 less 200 with a cost of 8,000 owed to the airline,
  // 1 service at 1,000, invoice discount 300, tax 10 percent, 2,000 paid now into the cash box.
  InvoiceInput example() {
    InvoiceInput in;
    in.date = ymd(2024, 5, 10);
    InvoiceLineInput ticket;
    ticket.description = "Kabul - Dubai";
    ticket.quantity = dec("2");
    ticket.unitPrice = dec("5000");
    ticket.discount = dec("200");
    ticket.cost = dec("8000");
    ticket.supplierId = airline_;
    ticket.categoryId = tickets_;
    ticket.passenger = " A. Karimi ";
    ticket.travelDate = ymd(2024, 6, 1);
    InvoiceLineInput service;
    service.description = "Visa service";
    service.quantity = dec("1");
    service.unitPrice = dec("1000");
    service.categoryId = services_;
    in.lines = {ticket, service};
    in.customerId = customer_;
    in.cashAccountId = cashBoxId(business_);
    in.discount = dec("300");
    in.taxRate = dec("10");
    in.paidAmount = dec("2000");
    // Both identifiers come from the shared counter, so two calls give two separate invoices. To
    // repeat a save, a test must reuse the same input object.
    in.clientRequestId = "invoice-" + std::to_string(++requests_);
    in.paymentRequestId = "payment-" + std::to_string(requests_);
    return in;
  }

  // Reduces each line to its account code and one signed amount, positive for a debit and negative
  // for a credit, so the lines of a balanced posting add up to zero.
  std::vector<std::pair<std::string, std::int64_t>> signedLines(const std::string& id) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& l : linesOf(id)) {
      out.emplace_back(codeOf(l.accountId), l.debitMinor - l.creditMinor);
    }
    return out;
  }

  // Looks the code up through the category, so the tests need not assume which code a new category
  // was given.
  std::string categoryCode(const std::string& id) {
    return codeOf(tables()
                      .ledgerCategories()
                      .selectSingle(sql(), tables().ledgerCategories().equals({{"id", id}}))
                      .ledgerAccountId);
  }

  // Counts payment transactions only, which tells a payment apart from the sale it belongs to.
  std::int64_t payments() {
    return sql()
        .selectSingle(
            "SELECT COUNT(*) AS n FROM ledger_transactions WHERE type = "
            "'CustomerPayment'")
        .integer("n");
  }

  std::string business_, customer_, airline_, tickets_, services_;
};

TEST_F(InvoicesTest, TheWorkedExample) {
  const std::string id = engine().recordInvoice(sql(), business_, example());
  auto tx = transaction(id);
  EXPECT_EQ(tx.type, "Sale");
  EXPECT_EQ(tx.saleKind, "Invoice");
  EXPECT_EQ(tx.number, "INV-000001");
  // Amounts are stored in units of 1/10000. The lines give 2 x 5,000 - 200 = 9,800 and 1,000, a
  // subtotal of 10,800. Less 300 that is 10,500, and 10 percent tax of 1,050 brings the total to
  // 11,550, stored as 115500000.
  EXPECT_EQ(tx.amountMinor, 115500000);
  const std::string ticketCode = categoryCode(tickets_);
  const std::string serviceCode = categoryCode(services_);
  // The customer is debited 11,550 and the discount account 300. The credits are 8,000 owed to the
  // airline, 9,800 - 8,000 = 1,800 for tickets, 1,000 for the service and 1,050 tax. Both sides
  // come to 11,850.
  EXPECT_EQ(signedLines(id),
            (std::vector<std::pair<std::string, std::int64_t>>{{"1300", 115500000},
                                                               {"5920", 3000000},
                                                               {"2100", -80000000},
                                                               {ticketCode, -18000000},
                                                               {serviceCode, -10000000},
                                                               {"2110", -10500000}}));
  // The payable line carries the supplier, so the cost is owed to a known party and not just to
  // account 2100.
  EXPECT_EQ(linesOf(id)[2].supplierId, airline_);

  auto invoice = sql().selectSingle("SELECT * FROM ledger_invoices WHERE transaction_id = ?", {id});
  // The subtotal is taken after line discounts but before the invoice discount, while the tax is
  // worked out after both.
  EXPECT_EQ(invoice.integer("subtotal_minor"), 108000000);
  EXPECT_EQ(invoice.integer("discount_minor"), 3000000);
  EXPECT_EQ(invoice.text("tax_rate"), "10");
  EXPECT_EQ(invoice.integer("tax_minor"), 10500000);
  auto lines = sql().select(
      "SELECT * FROM ledger_invoice_lines WHERE transaction_id = ? ORDER BY line_number", {id});
  ASSERT_EQ(lines.size(), 2u);
  // Quantities use the same four decimals as amounts, so 2 is stored as 20000.
  EXPECT_EQ(lines[0].integer("quantity_minor"), 20000);
  // The line keeps its full amount of 9,800 with the cost beside it; only the ledger posting nets
  // the two.
  EXPECT_EQ(lines[0].integer("amount_minor"), 98000000);
  EXPECT_EQ(lines[0].integer("cost_minor"), 80000000);
  EXPECT_EQ(lines[0].text("supplier_id"), airline_);
  EXPECT_EQ(lines[0].text("passenger"), "A. Karimi");
  EXPECT_EQ(lines[0].text("travel_date"), "2024-06-01");
  EXPECT_EQ(lines[1].optionalText("supplier_id"), std::nullopt);

  // The payment now: 2,000 allocated to the sale.
  EXPECT_EQ(payments(), 1);
  // The sale stays open because 2,000 of 11,550 is paid, and the paid part is read from the item
  // itself.
  auto open = engine().openItems(sql(), business_, LocalPartyKind::customer, customer_);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].paidMinor, 20000000);
}

TEST_F(InvoicesTest, ARepeatedSavePostsNoSecondPaymentNow) {
  InvoiceInput in = example();
  const std::string id = engine().recordInvoice(sql(), business_, in);
  // The form saves again after a lost answer, with a fresh payment identifier.
  in.paymentRequestId = "another-payment";
  // The unchanged client request id identifies the sale, so the first id comes back. The new
  // payment identifier must not lead to a second payment.
  EXPECT_EQ(engine().recordInvoice(sql(), business_, in), id);
  // A repeat without a payment identifier is accepted too, since there is nothing left to pay.
  in.paymentRequestId.reset();
  EXPECT_EQ(engine().recordInvoice(sql(), business_, in), id);
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(count("ledger_invoices"), 1);
  EXPECT_EQ(engine().openItems(sql(), business_, LocalPartyKind::customer, customer_)[0].paidMinor,
            20000000);
}

// The payment now is a new posting of its own: an identifier that the sale itself or any earlier
// transaction holds would return that transaction and leave the customer owing everything.
TEST_F(InvoicesTest, APaymentNowNeedsARequestIdentifierOfItsOwn) {
  InvoiceInput own = example();
  own.paymentRequestId = own.clientRequestId;
  auto refusal = refusalOf([&] { engine().recordInvoice(sql(), business_, own); });
  EXPECT_EQ(refusal.code(), "request_id_taken");
  EXPECT_EQ(refusal.field(), "paymentRequestId");
  // The sale is refused along with its payment, so neither row exists.
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(count("ledger_invoices"), 0);

  const InvoiceInput first = example();
  engine().recordInvoice(sql(), business_, first);
  InvoiceInput second = example();
  // The sale has a fresh identifier of its own here; only the payment identifier is already in
  // use, by the payment of the first invoice.
  second.paymentRequestId = first.paymentRequestId;
  EXPECT_EQ(refusalOf([&] { engine().recordInvoice(sql(), business_, second); }).code(),
            "request_id_taken");
  // The two transactions are the first sale and its payment.
  EXPECT_EQ(count("ledger_transactions"), 2);
  EXPECT_EQ(payments(), 1);
}

TEST_F(InvoicesTest, WalkInSalesAndFullPayments) {
  InvoiceInput walkIn = example();
  walkIn.customerId.reset();
  walkIn.walkInName = " Visitor ";
  // A walk-in sale is settled by its own posting: the first line goes to the cash box account, not
  // to 1300, and this paid amount leads to no separate payment.
  walkIn.paidAmount = dec("1");
  const std::string id = engine().recordInvoice(sql(), business_, walkIn);
  EXPECT_EQ(codeOf(linesOf(id)[0].accountId), "1101");
  EXPECT_EQ(transaction(id).cashAccountId, cashBoxId(business_));
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(
      sql()
          .selectSingle("SELECT walk_in_name FROM ledger_invoices WHERE transaction_id = ?", {id})
          .text("walk_in_name"),
      "Visitor");

  InvoiceInput full = example();
  // Paying the exact total of 11,550 closes the sale, so the customer has no open item. The check
  // has to come before the unpaid invoice below, which would leave one.
  full.paidAmount = dec("11550");
  engine().recordInvoice(sql(), business_, full);
  EXPECT_TRUE(engine().openItems(sql(), business_, LocalPartyKind::customer, customer_).empty());

  InvoiceInput none = example();
  none.paidAmount.reset();
  // With nothing paid now, a customer sale needs no cash account.
  none.cashAccountId.reset();
  engine().recordInvoice(sql(), business_, none);
  // The only payment is that of the fully paid invoice; neither the walk-in nor the unpaid sale
  // added one.
  EXPECT_EQ(payments(), 1);
}

TEST_F(InvoicesTest, CostsAndCategoriesAreGroupedAndMayExceedTheAmount) {
  InvoiceInput in = example();
  in.discount.reset();
  // 100 percent is the highest rate allowed. With no discount, the tax equals the subtotal of
  // 10,800.
  in.taxRate = dec("100");
  in.paidAmount.reset();
  in.lines[1].cost = dec("1500");  // above its amount of 1,000, alone in its category
  in.lines[1].supplierId = airline_;
  const std::string id = engine().recordInvoice(sql(), business_, in);
  auto lines = signedLines(id);
  // Without a discount there is no 5920 line, which leaves the customer, the airline, the two
  // categories and the tax.
  ASSERT_EQ(lines.size(), 5u);
  // Both costs are owed to the same supplier and are merged into one credit: 8,000 + 1,500 =
  // 9,500.
  EXPECT_EQ(lines[1], std::make_pair(std::string("2100"), std::int64_t{-95000000}));
  EXPECT_EQ(lines[3].second, 5000000);  // the service category is debited by 500
  EXPECT_EQ(lines[4], std::make_pair(std::string("2110"), std::int64_t{-108000000}));
}

// Shared by the cases where a product or sum is too large. A total of zero has a different
// message.
constexpr const char* kTooLarge = "The amount must be within the supported range.";

TEST_F(InvoicesTest, Refusals) {
  // An item without a category, so a line that names it and no category of its own has no income
  // account to post to.
  const std::string noCategory = engine().createItem(
      sql(), business_,
      [] {
        ItemInput item;
        item.name = "Bag";
        item.kind = "Goods";
        return item;
      }(),
      "bag");
  // A case changes a fresh copy of the valid example, so the expected message and field belong to
  // that change alone.
  struct Case {
    std::function<void(InvoiceInput&)> change;
    std::string message;
    std::string field;
  };
  // Several values sit just past a limit. A quantity of 0.00004 is under half of the smallest
  // unit, 0.0001, and counts as zero. 1000.0001, 10800.0001 and 11550.0001 each exceed the line
  // amount, the subtotal and the total by a single unit.
  const std::vector<Case> cases = {
      {[](InvoiceInput& in) { in.lines.clear(); }, "Add at least one line.", "lines"},
      {[](InvoiceInput& in) {
         in.customerId.reset();
         in.cashAccountId.reset();
       },
       "A walk-in sale is paid now: select the cash or bank account.", "cashAccountId"},
      {[](InvoiceInput& in) { in.lines[1].quantity = dec("0.00004"); },
       "Line 2: the quantity must be greater than zero.", "lines"},
      {[](InvoiceInput& in) { in.lines[0].cost = dec("-1"); },
       "Line 1: prices, discounts and costs cannot be negative.", "lines"},
      {[](InvoiceInput& in) { in.lines[1].discount = dec("1000.0001"); },
       "Line 2: the discount is more than the line amount.", "lines"},
      {[](InvoiceInput& in) { in.lines[0].supplierId.reset(); },
       "Line 1: select the supplier who is owed the cost.", "lines"},
      {[](InvoiceInput& in) { in.lines[1].description = "  "; }, "Line 2: enter what was sold.",
       "lines"},
      {[](InvoiceInput& in) { in.discount = dec("10800.0001"); },
       "The discount must be between zero and the subtotal.", "discount"},
      {[](InvoiceInput& in) { in.taxRate = dec("100.01"); },
       "The tax rate must be between 0 and 100 percent.", "taxRate"},
      {[](InvoiceInput& in) {
         // A discount equal to the subtotal passes the discount check, but without tax it leaves a
         // total of zero, which is refused as the amount.
         in.discount = dec("10800");
         in.taxRate.reset();
       },
       "The amount must be greater than zero and within the supported range.", "amount"},
      {[](InvoiceInput& in) { in.paidAmount = dec("11550.0001"); },
       "The amount paid now must be between zero and the total.", "paidAmount"},
      {[](InvoiceInput& in) { in.cashAccountId.reset(); },
       "Select the cash or bank account the payment goes into.", "cashAccountId"},
      {[&](InvoiceInput& in) {
         in.lines[1].categoryId.reset();
         in.lines[1].itemId = noCategory;
       },
       "Choose an income category for \"Visa service\".", "lines"},
      // Sums of minor units beyond 64 bits are refused, never wrapped: three lines whose
      // subtotal would wrap round to a sale of 1.
      {[](InvoiceInput& in) {
         // In minor units the lines are 9 x 10^18 twice and 446744073709561616, and each fits in
         // 64 bits. Their sum is 2^64 + 10000, so wrapping would leave 10000, an amount of 1. The
         // sum must therefore be checked as each line is added.
         in.lines = {in.lines[1], in.lines[1], in.lines[1]};
         in.lines[0].unitPrice = dec("900000000000000");
         in.lines[1].unitPrice = dec("900000000000000");
         in.lines[2].unitPrice = dec("44674407370956.1616");
         in.discount.reset();
         in.taxRate.reset();
         in.paidAmount.reset();
       },
       kTooLarge, "lines"},
      {[](InvoiceInput& in) {
         // Here a single line is too large: each factor fits, but the product of 10^20 does not.
         in.lines[1].quantity = dec("10000000000");
         in.lines[1].unitPrice = dec("10000000000");
       },
       kTooLarge, "lines"},
      // Costs owed to one supplier, and the income of one category, are summed as well.
      {[](InvoiceInput& in) {
         // Each cost is 5 x 10^18 minor units and fits, while the two together make 10^19, above
         // the signed 64-bit limit of about 9.22 x 10^18. The line amounts stay at 9,800, so only
         // the sums of costs can fail.
         in.lines = {in.lines[0], in.lines[0]};
         in.lines[0].cost = in.lines[1].cost = dec("500000000000000");
         in.discount.reset();
         in.paidAmount.reset();
       },
       kTooLarge, "lines"},
      // The tax of a subtotal near the limit takes the total beyond it.
      {[](InvoiceInput& in) {
         // The subtotal of 9 x 10^18 minor units still fits, and the tax doubles it. The refusal
         // names the amount and not the lines, because each line is valid.
         in.lines = {in.lines[1]};
         in.lines[0].unitPrice = dec("900000000000000");
         in.discount.reset();
         in.taxRate = dec("100");
         in.paidAmount.reset();
       },
       kTooLarge, "amount"},
  };
  for (const auto& c : cases) {
    InvoiceInput in = example();
    c.change(in);
    auto refusal = refusalOf([&] { engine().recordInvoice(sql(), business_, in); });
    EXPECT_EQ(refusal.message(), c.message);
    EXPECT_EQ(refusal.field(), c.field) << c.message;
  }
  // A cash account in another currency than the customer's leaves nothing behind.
  InvoiceInput dollars = example();
  // The invoice itself is valid and only its payment is refused, so this shows that a sale is not
  // kept when its payment fails.
  dollars.cashAccountId = addCashAccount(business_, "USD");
  EXPECT_EQ(refusalOf([&] { engine().recordInvoice(sql(), business_, dollars); }).field(),
            "cashAccountId");
  // These counts also cover the cases in the loop above: no refused invoice wrote a transaction or
  // an invoice row.
  EXPECT_EQ(count("ledger_transactions"), 0);
  EXPECT_EQ(count("ledger_invoices"), 0);
}

}  // namespace
}  // namespace quenvar::testing
