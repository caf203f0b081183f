// The payment form over a device-mode business in a real database: the amount spread over the
// open items oldest first on every keystroke, the checks of the allocation fields and of their
// total, a party without open items, and what a saved payment settles.
#include "entry_fixture.h"

#include "ledger/screens/ledger_widgets.h"
#include "platform/async.h"
#include "ui/text/bidi_text.h"

#include <QComboBox>
#include <QLineEdit>

namespace quenvar::testing {
namespace {

class PaymentFormTest : public EntryFormTest {
 protected:
  struct OpenSales {
    Party customer;
    QString olderKey, newerKey;  // the allocation fields of the two sales
    std::string newerId;
  };
  // A customer with two sales on credit, 100 and 200 (the newer one posted first: the order is
  // by date, not by posting), and the payment form open on them.
  OpenSales openTwoSales() {
    OpenSales sales{addParty(PartyKind::customer, "Karim", "C1", "0791234567"), {}, {}, {}};
    const TransactionDetails newer = postSale(sales.customer.id, "200", daysAgo(1));
    const TransactionDetails older = postSale(sales.customer.id, "100", daysAgo(5));
    sales.olderKey = "pay.alloc." + qs(older.summary.number.value_or(""));
    sales.newerKey = "pay.alloc." + qs(newer.summary.number.value_or(""));
    sales.newerId = newer.summary.id;
    go(qs("/customers/" + sales.customer.id + "/payment"));
    return sales;
  }
};

// In Dari the amounts the form writes into the allocation fields are in Persian digits, and they
// are read back as the amounts they show when the payment is saved.
TEST_F(PaymentFormTest, TheSpreadAmountsAreWrittenInTheInterfacesDigits) {
  start(AppLanguage::dari);
  const OpenSales sales = openTwoSales();
  const QString& olderKey = sales.olderKey;
  const QString& newerKey = sales.newerKey;
  ASSERT_TRUE(waitUntil([&] { return exists(olderKey) && exists(newerKey); }));
  typeText("pay.amount", QString::fromUtf8("۲۵۰"));
  EXPECT_EQ(textOf(olderKey), QString::fromUtf8("۱۰۰"));
  EXPECT_EQ(textOf(newerKey), QString::fromUtf8("۱۵۰"));
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return !standing("CustomerPayment").empty(); }));
  EXPECT_EQ(standing("CustomerPayment").front().amount, Decimal(250));
}

TEST_F(PaymentFormTest, TheAmountIsSpreadOldestFirstAndTheAllocationsAreChecked) {
  start();
  const OpenSales sales = openTwoSales();
  const Party& customer = sales.customer;
  const QString& olderKey = sales.olderKey;
  const QString& newerKey = sales.newerKey;
  ASSERT_TRUE(waitUntil([&] { return exists(olderKey) && exists(newerKey); }));
  EXPECT_TRUE(exists("pay.oldest"));
  EXPECT_EQ(find<QComboBox>("pay.cash")->currentText(), "Cash (AFN)");
  struct Case {
    QString amount, older, newer;
  };
  for (const Case& c : std::vector<Case>{{"250", "100", "150"},
                                         {"50", "50", ""},
                                         {"400", "100", "200"},
                                         {"0", "", ""},
                                         {"abc", "", ""}}) {
    typeText("pay.amount", c.amount);
    EXPECT_EQ(textOf(olderKey), c.older) << c.amount.toStdString();
    EXPECT_EQ(textOf(newerKey), c.newer) << c.amount.toStdString();
  }

  // Raised by hand above the amount: refused before anything is sent.
  typeText("pay.amount", "250");
  typeText(newerKey, "200");
  tap("pay.save");
  EXPECT_TRUE(showsText("Applied amounts exceed the payment amount"));
  // Above the item's outstanding amount: the field's own check says so.
  typeText(newerKey, "200.01");
  tap("pay.save");
  EXPECT_TRUE(showsText("This is more than is outstanding on this item."));
  EXPECT_FALSE(showsText("Enter an amount greater than zero"));
  EXPECT_TRUE(standing("CustomerPayment").empty());

  // "Apply to oldest first" spreads again; the save settles the older sale and part of the newer.
  tap("pay.oldest");
  EXPECT_EQ(textOf(newerKey), "150");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == qs("/customers/" + customer.id);
  }));
  EXPECT_EQ(message(), "Saved and posted");
  const auto open = runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, sales.newerId);
  EXPECT_EQ(open[0].outstanding, Decimal::parse("50"));
}

TEST_F(PaymentFormTest, APartyWithoutOpenItemsKeepsThePaymentAsAnAdvance) {
  start();
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  go(qs("/suppliers/" + supplier.id + "/payment"));
  ASSERT_TRUE(waitUntil([&] {
    return showsText("No unpaid items — the payment will be kept as an advance");
  }));
  EXPECT_FALSE(exists("pay.oldest"));
  EXPECT_TRUE(showsText("Pay supplier · Wali"));
  tap("pay.save");
  EXPECT_TRUE(showsText("Enter an amount greater than zero"));
  typeText("pay.amount", "30");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return standing("SupplierPayment").size() == 1; }));
  EXPECT_EQ(runToCompletion(ledger()->party(businessId_, PartyKind::supplier, supplier.id)).balance,
            Decimal::parse("-30"));
}

}  // namespace
}  // namespace quenvar::testing
