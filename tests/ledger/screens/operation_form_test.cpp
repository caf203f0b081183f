// The operation form over a device-mode business in a real database: which fields each kind and
// sale kind shows, the checks of the supplier's share and the fee, a transfer paid by a supplier
// that names none, the low-balance warning that does not block, the remembered exchange rate,
// and the rule that an entry in the base currency never carries a rate.
#include "entry_fixture.h"

#include "database/app_database.h"
#include "ledger/local/last_rate_store.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/entry_forms/operation_form_screen.h"
#include "platform/async.h"
#include "services/shared_providers.h"
#include "ui/text/bidi_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace quenvar::testing {
namespace {

class OperationFormTest : public EntryFormTest {
 protected:
  // The dollar rate the form offers until another is typed.
  void rememberDollarRate(const char* rate) {
    LastRateStore rates(*root_->database());
    runToCompletion(rates.write(businessId_, "USD", Decimal::parse(rate)));
  }
};

QString amountLabel() {
  auto* edit = find<QLineEdit>("op.amount");
  return edit != nullptr ? textsIn(edit->parentWidget()).value(0) : QString();
}

QStringList comboItems(const QString& key) {
  QStringList items;
  auto* combo = find<QComboBox>(key);
  for (int i = 0; combo != nullptr && i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

TEST_F(OperationFormTest, EachKindShowsItsFields) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  const QString sale = "/customers/" + qs(customer.id) + "/sale";
  struct Row {
    QString location;
    QString chip;  // the sale kind chip to tap first
    bool fromSupplier;
    QString amount;
    QString category;  // the chosen category; "?" for none chosen; empty when hidden
    bool supplierTile, source, cash, fee;
  };
  const std::vector<Row> rows{
      {"/transactions/new/income", "", false, "Amount", "Sales", false, false, true, false},
      // What was spent or bought is asked, not guessed.
      {"/transactions/new/expense", "", false, "Amount", "?", false, false, true, false},
      {"/suppliers/" + qs(supplier.id) + "/purchase", "", false, "Amount", "?", false, false, false,
       false},
      {sale, "op.kind.Goods", false, "Amount", "Sales", true, false, false, false},
      {sale, "op.kind.Service", false, "Amount", "Services", false, false, false, false},
      {sale, "op.kind.Transfer", false, "Total the customer owes", "", false, true, true, true},
      {sale, "op.kind.Transfer", true, "Total the customer owes", "", true, true, false, true},
      {sale, "op.kind.Cash", false, "Total the customer owes", "", false, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((row.location + " " + row.chip).toStdString());
    go(row.location);
    ASSERT_TRUE(waitUntil([&] { return exists("op.amount") && exists("op.save"); }));
    if (!row.chip.isEmpty()) tap(row.chip);
    if (row.fromSupplier) tap("op.source.supplier");
    pump();
    EXPECT_EQ(exists("op.kind.Goods"), !row.chip.isEmpty());
    EXPECT_EQ(amountLabel(), row.amount);
    EXPECT_EQ(exists("op.category"), !row.category.isEmpty());
    if (row.category == "?") {
      auto* box = find<QComboBox>("op.category");
      EXPECT_TRUE(waitUntil([&] { return box->count() > 0; }));
      EXPECT_EQ(box->currentIndex(), -1);
      EXPECT_EQ(box->placeholderText(), "Choose a category");
    } else if (!row.category.isEmpty()) {
      // The business's categories are read after the form is up.
      EXPECT_TRUE(waitUntil([&] {
        return find<QComboBox>("op.category")->currentText() == row.category;
      })) << find<QComboBox>("op.category")->currentText().toStdString();
    }
    EXPECT_EQ(exists("op.supplier"), row.supplierTile);
    EXPECT_FALSE(exists("op.share"));  // only once a supplier is chosen
    EXPECT_EQ(exists("op.source.cash"), row.source);
    EXPECT_EQ(exists("op.cash"), row.cash);
    EXPECT_EQ(exists("op.fee"), row.fee);
    EXPECT_EQ(exists("op.sent"), row.fee);
    EXPECT_FALSE(exists("op.rate"));  // every account and party is in the base currency
  }
  // Income offers the income categories, an expense the expense ones.
  go("/transactions/new/income");
  EXPECT_EQ(comboItems("op.category"), QStringList({"Sales", "Services", "Other income"}));
  go("/transactions/new/expense");
  EXPECT_EQ(comboItems("op.category").size(), 6);
}

TEST_F(OperationFormTest, ShareAndFeeChecksAndTheSourceOfATransfer) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  const QString sale = "/customers/" + qs(customer.id) + "/sale";

  // Goods with a supplier: the share may equal the amount, not exceed it.
  go(sale);
  typeText("op.amount", "100");
  tap("op.supplier");
  ASSERT_TRUE(waitUntil([&] { return exists("picker." + qs(supplier.id)); }));
  tap("picker." + qs(supplier.id));
  ASSERT_TRUE(waitUntil([&] { return exists("op.share"); }));
  typeText("op.share", "100.01");
  tap("op.save");
  EXPECT_TRUE(waitUntil([] {
    return showsText("The supplier's share cannot be more than the amount.");
  }));
  EXPECT_TRUE(standing("Sale").empty());
  typeText("op.share", "100");
  EXPECT_EQ(textOf("op.profit"), "Your profit: " + isolateLtr("0.00 AFN"));
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == "/customers/" + qs(customer.id);
  }));
  EXPECT_EQ(message(), "Saved and posted");
  ASSERT_EQ(standing("Sale").size(), 1u);
  const Party owed = runToCompletion(ledger()->party(businessId_, PartyKind::supplier, supplier.id));
  EXPECT_EQ(owed.balance, Decimal::parse("100"));

  // Cash given: the fee stays below the total; a low balance warns without blocking.
  go(sale);
  tap("op.kind.Cash");
  typeText("op.amount", "100");
  typeText("op.fee", "100");
  tap("op.save");
  EXPECT_TRUE(waitUntil([] { return showsText("The fee must be less than the total."); }));
  typeText("op.fee", "10");
  EXPECT_EQ(textOf("op.sent"), "Paid from Cash: " + isolateLtr("90.00 AFN"));
  EXPECT_EQ(textOf("op.lowBalance"),
            "This account has only " + isolateLtr("0.00 AFN") + ". You can still save.");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == "/customers/" + qs(customer.id);
  }));
  const auto sales = standing("Sale");
  ASSERT_EQ(sales.size(), 2u);

  // A transfer paid by a supplier needs the supplier.
  go(sale);
  tap("op.kind.Transfer");
  tap("op.source.supplier");
  typeText("op.amount", "50");
  tap("op.save");
  EXPECT_TRUE(waitUntil([&] { return message() == "Choose where the money comes from."; }))
      << message().toStdString();
  EXPECT_EQ(standing("Sale").size(), 2u);
  EXPECT_EQ(textOf("op.sent"), "Sent from Supplier: " + isolateLtr("50.00 AFN"));
}

TEST_F(OperationFormTest, ABaseCurrencyEntryNeverCarriesARate) {
  start();
  const CashAccountInfo dollars = addCashAccount("Dollar box", "USD");
  rememberDollarRate("72.5");
  LastRateStore rates(*root_->database());

  // Choosing the dollar account shows the rate, filled with the remembered one.
  go("/transactions/new/income");
  EXPECT_FALSE(exists("op.rate"));
  pickInCombo(find<QComboBox>("op.cash"), "Dollar box (USD)");
  ASSERT_TRUE(waitUntil([&] { return exists("op.rate") && !textOf("op.rate").isEmpty(); }));
  EXPECT_EQ(textOf("op.rate"), "72.5");
  typeText("op.rate", "70");

  // Back to the base currency: the typed rate is hidden and goes nowhere.
  pickInCombo(find<QComboBox>("op.cash"), "Cash (AFN)");
  EXPECT_FALSE(exists("op.rate"));
  typeText("op.amount", "25");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation().startsWith("/transactions/"); }));
  const auto income = standing("Income");
  ASSERT_EQ(income.size(), 1u);
  EXPECT_EQ(income[0].currencyCode, "AFN");
  EXPECT_EQ(income[0].exchangeRate, Decimal(1));
  EXPECT_EQ(runToCompletion(rates.read(businessId_, "USD")), Decimal::parse("72.5"));

  // A dollar entry keeps its typed rate and remembers it.
  go("/transactions/new/income");
  pickInCombo(find<QComboBox>("op.cash"), "Dollar box (USD)");
  ASSERT_TRUE(waitUntil([&] { return textOf("op.rate") == "72.5"; }));
  typeText("op.rate", "71");
  typeText("op.amount", "10");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return standing("Income").size() == 2; }));
  EXPECT_EQ(runToCompletion(rates.read(businessId_, "USD")), Decimal::parse("71"));
  bool found = false;
  for (const TransactionSummary& entry : standing("Income")) {
    if (entry.currencyCode == "USD") {
      found = true;
      EXPECT_EQ(entry.exchangeRate, Decimal::parse("71"));
      EXPECT_EQ(entry.cashAccountId, dollars.id);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(OperationFormTest, ASaveRetriedAfterARefusalIsTheSameRequest) {
  start();
  const Party customer = addUsdCustomer("Sam", "U1");
  go("/customers/" + qs(customer.id) + "/sale");
  auto* form = findOfType<OperationFormScreen>();
  ASSERT_NE(form, nullptr);
  const std::string requestId = form->clientRequestId();
  ASSERT_TRUE(waitUntil([&] { return exists("op.rate"); }));
  typeText("op.amount", "40");
  tap("op.save");  // no dollar rate is recorded and none is typed: the engine refuses
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_TRUE(standing("Sale").empty());
  EXPECT_EQ(textOf("op.amount"), "40");
  typeText("op.rate", "70");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return standing("Sale").size() == 1; }));
  // The identifier the form sent is the one it made when it opened.
  OperationBodyArgs again;
  again.saleKind = "Goods";
  again.date = today();
  again.amount = Decimal::parse("40");
  again.customerId = customer.id;
  again.exchangeRate = Decimal::parse("70");
  again.clientRequestId = requestId;
  const TransactionDetails same =
      runToCompletion(ledger()->recordOperation(businessId_, OperationKind::sale, again));
  EXPECT_EQ(same.summary.id, standing("Sale").at(0).id);
  EXPECT_EQ(standing("Sale").size(), 1u);
}

// Save pressed while the form still reads what it needs: from the customer's page, which has read
// the customer already, the form shows its rate field at once while the categories, the accounts
// and the remembered rate are on their way. Nothing is refused meanwhile; the save runs once they
// have come, with what was typed (the remembered rate, come later, does not replace it) and the
// default category.
TEST_F(OperationFormTest, ASavePressedWhileTheFormReadsRunsOnceTheAnswersCame) {
  start();
  const Party customer = addUsdCustomer("Sam", "U1");
  rememberDollarRate("72.5");
  const QString page = "/customers/" + qs(customer.id);
  go(page);
  ASSERT_TRUE(waitUntil([&] { return exists("party.charge"); }));

  DatabaseHold hold(*root_->database());
  tap("party.charge");
  ASSERT_TRUE(waitUntil([&] { return exists("op.rate"); }));
  ASSERT_EQ(find<QComboBox>("op.category")->count(), 0);  // the categories are on their way
  typeText("op.amount", "100");
  typeText("op.rate", "70");
  tap("op.save");
  EXPECT_FALSE(exists("op.category.error"));
  EXPECT_TRUE(message().isEmpty());
  hold.release();

  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() == page; }))
      << textsIn(findOfType<OperationFormScreen>()).join(" | ").toStdString();
  EXPECT_EQ(message(), "Saved and posted");
  const auto sales = standing("Sale");
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0].amount, Decimal::parse("100"));
  EXPECT_EQ(sales[0].exchangeRate, Decimal::parse("70"));
  EXPECT_EQ(sales[0].categoryName, "Sales");
}

TEST_F(OperationFormTest, AnExpenseAsksForItsCategoryAndItsErrorsGoOnceAnswered) {
  start(AppLanguage::english, {1000, 420});  // short: the form scrolls
  go("/transactions/new/expense");
  auto* box = find<QComboBox>("op.category");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([&] { return box->count() == 6; }));
  ASSERT_EQ(box->currentIndex(), -1);

  tap("op.save");
  ASSERT_TRUE(waitUntil([] { return exists("op.amount.error"); }));
  EXPECT_EQ(textOf("op.amount.error"), "Enter an amount greater than zero");
  EXPECT_EQ(textOf("op.category.error"), "This field is required");

  // The wheel over the drop-down without the focus leaves the choice alone.
  find<QLineEdit>("op.amount")->setFocus();
  QScrollArea* page = nullptr;
  for (QWidget* w = box->parentWidget(); w != nullptr && page == nullptr; w = w->parentWidget()) {
    page = qobject_cast<QScrollArea*>(w);
  }
  ASSERT_NE(page, nullptr);
  wheel(box, -1);
  EXPECT_EQ(box->currentIndex(), -1);
  // Nor with the focus: a closed drop-down is chosen from the keyboard or its list.
  box->setFocus();
  wheel(box, -1);
  EXPECT_EQ(box->currentIndex(), -1);
  pickInCombo(box, "Rent");

  // Each error line goes as soon as its field changes.
  EXPECT_FALSE(exists("op.category.error"));
  typeText("op.amount", "250");
  EXPECT_FALSE(exists("op.amount.error"));
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return standing("Expense").size() == 1; }));
  EXPECT_EQ(standing("Expense").at(0).categoryName, "Rent");
}

}  // namespace
}  // namespace quenvar::testing
