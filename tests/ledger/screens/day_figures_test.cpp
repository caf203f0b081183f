// The day's figures of the home page and the day report over invoices with discounts posted in a
// real device book: "Sales" and "Money in" count what the customers were charged, the invoice
// totals after their discounts, as the invoices and the statements show them.
#include "ledger/screens/ledger_fixture.h"

#include "books/ledger_families.h"
#include "ledger/ledger_bodies.h"
#include "ledger/screens/ledger_widgets.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/text/money_text.h"

#include <gtest/gtest.h>

namespace quenvar::testing {
namespace {

class DayFiguresTest : public LedgerScreenTest {
 protected:
  std::string categoryId(const std::string& name) {
    for (const CategoryInfo& category : runToCompletion(ledger()->categories(businessId_))) {
      if (category.name == name) return category.id;
    }
    ADD_FAILURE() << "no category " << name;
    return {};
  }

  std::chrono::year_month_day today() { return container().read(clockProvider)->today(); }

  InvoiceInput invoice(const char* price, const char* discount) {
    InvoiceInput input;
    input.date = today();
    input.clientRequestId = uuid::v4();
    input.discount = Decimal::parse(discount);
    InvoiceLineInput line;
    line.description = "Rice";
    line.quantity = Decimal(1);
    line.unitPrice = Decimal::parse(price);
    line.categoryId = categoryId("Sales");
    input.lines.push_back(line);
    return input;
  }

  Decimal shownAmount(const QString& key) {
    auto* money = find<MoneyText>(key);
    return money != nullptr ? money->amount() : Decimal(-1);
  }
};

TEST_F(DayFiguresTest, SalesAndMoneyInCountInvoicesAfterTheirDiscount) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  OperationBodyArgs sale;
  sale.saleKind = "Goods";
  sale.date = today();
  sale.amount = Decimal(5000);
  sale.customerId = karim.id;
  sale.categoryId = categoryId("Sales");
  sale.clientRequestId = uuid::v4();
  runToCompletion(ledger()->recordOperation(businessId_, OperationKind::sale, sale));
  // On the customer's account: 1,500 less a discount of 100.
  InvoiceInput onAccount = invoice("1500", "100");
  onAccount.customerId = karim.id;
  runToCompletion(ledger()->recordInvoice(businessId_, onAccount));
  // A walk-in sale paid now: 300 less 50, so 250 came in.
  InvoiceInput walkIn = invoice("300", "50");
  walkIn.cashAccountId = runToCompletion(ledger()->cashAccounts(businessId_)).at(0).id;
  runToCompletion(ledger()->recordInvoice(businessId_, walkIn));
  // The home page was open all along: the write refreshes it, as the forms' saves do (the same
  // page comes back, its figures as they were until the refreshed ones arrive).
  invalidateLedger(container(), businessId_);

  go(QStringLiteral("/dashboard"));
  EXPECT_TRUE(waitUntil([&] {
    return shownAmount(QStringLiteral("today.sales")) == Decimal(6650);
  })) << shownAmount(QStringLiteral("today.sales")).toString();
  EXPECT_EQ(shownAmount(QStringLiteral("today.in")), Decimal(250));

  go(QStringLiteral("/dashboard/day"));
  ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("dayReport.sales")); }));
  EXPECT_EQ(shownAmount(QStringLiteral("dayReport.sales")), Decimal(6650));
  EXPECT_EQ(shownAmount(QStringLiteral("dayReport.in")), Decimal(250));
}

// The figure beside money in and out counts the bank accounts too, and its name says so.
TEST_F(DayFiguresTest, TheCashFigureCountsTheBankAndIsNamedForBoth) {
  start();
  NewCashAccountBodyArgs bank;
  bank.name = "Azizi Bank";
  bank.isBank = true;
  bank.currencyCode = "AFN";
  bank.openingBalance = Decimal(1000);
  runToCompletion(ledger()->createCashAccount(businessId_, bank));
  InvoiceInput walkIn = invoice("4000", "0");
  walkIn.cashAccountId = runToCompletion(ledger()->cashAccounts(businessId_)).at(0).id;
  runToCompletion(ledger()->recordInvoice(businessId_, walkIn));
  invalidateLedger(container(), businessId_);

  go(QStringLiteral("/dashboard"));
  EXPECT_TRUE(waitUntil([&] { return shownAmount(QStringLiteral("today.cash")) == Decimal(5000); }))
      << shownAmount(QStringLiteral("today.cash")).toString();
  EXPECT_TRUE(showsText(QStringLiteral("Cash and bank")));
  EXPECT_FALSE(showsText(QStringLiteral("Cash in hand")));
}

}  // namespace
}  // namespace quenvar::testing
