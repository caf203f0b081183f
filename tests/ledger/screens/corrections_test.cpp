// Correcting posted entries through their forms, over a device-mode business in a real database:
// a corrected sale and a corrected payment each leave exactly one standing entry and books equal
// to books that had the new amounts from the start; what is typed or chosen before the corrected
// entry came stays, and a Save pressed meanwhile waits for it; a correction whose form is closed
// while it saves still cancels the old entry; a cancellation that the engine refuses stays on
// screen; and the routes that lead to the correcting forms.
#include "entry_fixture.h"

#include "books/corrections.h"
#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/entry_forms/operation_form_screen.h"
#include "localization/app_localizations.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/date_field.h"
#include "ui/text/bidi_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <set>

namespace quenvar::testing {
namespace {

class CorrectionsTest : public EntryFormTest {
 protected:
  // A payment from `customer` on `date` into `cashAccountId`, with a description and a reference.
  TransactionDetails postPaymentOn(const Party& customer, const std::string& amount,
                                   std::chrono::year_month_day date,
                                   const std::string& cashAccountId, const std::string& description,
                                   const std::string& reference) {
    PaymentBodyArgs body;
    body.date = date;
    body.amount = Decimal::parse(amount);
    body.cashAccountId = cashAccountId;
    body.partyId = customer.id;
    body.description = description;
    body.reference = reference;
    body.clientRequestId = uuid::v4();
    return runToCompletion(ledger()->recordPayment(businessId_, PartyKind::customer, body));
  }
  // The standing entry of `type` with that description (empty when none).
  TransactionSummary standingWith(const std::string& type, const std::string& description) {
    for (TransactionSummary& summary : standing(type)) {
      if (summary.description == description) return summary;
    }
    return {};
  }
};

TEST_F(CorrectionsTest, CorrectedSaleAndPaymentLeaveOneStandingEntryEach) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const std::string cash = cashAccount("AFN").id;
  const TransactionDetails sale = postSale(customer.id, "100", today());
  const TransactionDetails payment = postPayment(PartyKind::customer, customer.id, "40", cash);

  const auto before = trialBalanceNet(businessId_);
  go(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id));
  ASSERT_TRUE(waitUntil([&] { return textOf("op.amount") == "100"; }));
  EXPECT_NE(findOfType<CorrectionBanner>(), nullptr);
  typeText("op.amount", "150");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return loadSummary(sale.summary.id).isReversed(); }));
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == qs("/customers/" + customer.id);
  }));
  EXPECT_EQ(message(), "Saved and posted");

  go(qs("/customers/" + customer.id + "/payment?correct=" + payment.summary.id));
  ASSERT_TRUE(waitUntil([&] { return textOf("pay.amount") == "40"; }));
  typeText("pay.amount", "60");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return loadSummary(payment.summary.id).isReversed(); }));

  const auto sales = standing("Sale");
  const auto payments = standing("CustomerPayment");
  ASSERT_EQ(sales.size(), 1u);
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(sales[0].amount, Decimal::parse("150"));
  EXPECT_EQ(payments[0].amount, Decimal::parse("60"));
  EXPECT_EQ(standing("Reversal").size(), 2u);
  EXPECT_EQ(runToCompletion(ledger()->party(businessId_, PartyKind::customer, customer.id)).balance,
            Decimal::parse("90"));

  // The books moved exactly as far as a sale of 50 and a payment of 20 move them.
  const auto after = trialBalanceNet(businessId_);
  const Party other = addParty(PartyKind::customer, "Nadia", "C2", "0701234567");
  postSale(other.id, "50", today());
  postPayment(PartyKind::customer, other.id, "20", cash);
  const auto afterOther = trialBalanceNet(businessId_);
  std::set<std::string> codes;
  for (const auto* net : {&before, &after, &afterOther}) {
    for (const auto& [code, value] : *net) codes.insert(code);
  }
  auto at = [](const std::map<std::string, std::int64_t>& net, const std::string& code) {
    const auto found = net.find(code);
    return found == net.end() ? std::int64_t{0} : found->second;
  };
  for (const std::string& code : codes) {
    EXPECT_EQ(at(after, code) - at(before, code), at(afterOther, code) - at(after, code)) << code;
  }
}

TEST_F(CorrectionsTest, TheReversalReasonNamesTheCorrectedEntry) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails sale = postSale(customer.id, "100", today());
  go(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id));
  ASSERT_TRUE(waitUntil([&] { return textOf("op.amount") == "100"; }));
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return loadSummary(sale.summary.id).isReversed(); }));
  const auto reversals = standing("Reversal");
  ASSERT_EQ(reversals.size(), 1u);
  const TransactionDetails reversal = runToCompletion(ledger()->transaction(businessId_, reversals[0].id));
  const std::string expected = "Corrected entry " + sale.summary.number.value_or("");
  EXPECT_NE(reversal.summary.description.value_or("").find(expected), std::string::npos)
      << reversal.summary.description.value_or("");
}

// Typed before the corrected entry came: the typed amount stays, the fields not typed into take
// the entry's values, and the save pressed meanwhile waits for the entry, so it cancels it.
TEST_F(CorrectionsTest, TypedBeforeTheCorrectedEntryCameStaysAndTheSaveWaitsForIt) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails sale = postSale(customer.id, "100", daysAgo(3));
  DatabaseHold hold(*root_->database());
  go(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id));
  ASSERT_TRUE(waitUntil([&] { return exists("op.amount"); }));
  typeText("op.amount", "150");
  tap("op.save");
  EXPECT_FALSE(find("op.save")->isEnabled());  // the press is seen to have been taken
  hold.release();

  ASSERT_TRUE(waitUntil([&] { return loadSummary(sale.summary.id).isReversed(); }));
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == qs("/customers/" + customer.id);
  }));
  const auto sales = standing("Sale");
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0].amount, Decimal::parse("150"));
  EXPECT_EQ(sales[0].date, daysAgo(3));
  EXPECT_EQ(sales[0].categoryName, "Sales");
}

// The same for a payment, opened from the customer's page (the customer read): the typed amount
// and description stay, the date, the reference and the account not touched take the entry's,
// the Save waits for the entry and the open items, and the amount typed before the items came is
// applied to them.
TEST_F(CorrectionsTest, APaymentTypedBeforeItsCorrectedEntryCameKeepsWhatWasTyped) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails sale = postSale(customer.id, "100", daysAgo(5));
  const CashAccountInfo safe = addCashAccount("Safe", "AFN");
  const TransactionDetails payment =
      postPaymentOn(customer, "40", daysAgo(3), safe.id, "First part", "R-7");
  ASSERT_TRUE(readAhead(customer));

  DatabaseHold hold(*root_->database());
  go(qs("/customers/" + customer.id + "/payment?correct=" + payment.summary.id));
  ASSERT_TRUE(waitUntil([] { return exists("pay.amount"); }));
  ASSERT_EQ(findOfType<CorrectionBanner>(), nullptr);  // the entry is on its way
  typeText("pay.amount", "60");
  typeText("pay.description", "Second part");
  tap("pay.save");
  hold.release();

  ASSERT_TRUE(waitUntil([&] { return loadSummary(payment.summary.id).isReversed(); }));
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == qs("/customers/" + customer.id);
  }));
  EXPECT_EQ(message(), "Saved and posted");
  const auto payments = standing("CustomerPayment");
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].amount, Decimal(60));
  EXPECT_EQ(payments[0].description, "Second part");
  EXPECT_EQ(payments[0].reference, "R-7");
  EXPECT_EQ(payments[0].date, daysAgo(3));
  EXPECT_EQ(payments[0].cashAccountId, safe.id);
  const auto open =
      runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, sale.summary.id);
  EXPECT_EQ(open[0].outstanding, Decimal(40));
}

// A date, category or account chosen in a correcting form while the corrected entry is on its way
// stays when the entry comes; what was not chosen takes the entry's. One choice a case, on the
// income form and on the payment form; the entry: three days ago, "Services", the "Safe".
TEST_F(CorrectionsTest, AChoiceMadeBeforeTheCorrectedEntryCameStays) {
  start();
  const CashAccountInfo safe = addCashAccount("Safe", "AFN");
  const CashAccountInfo drawer = addCashAccount("Drawer", "AFN");
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  std::optional<std::string> services;
  for (const CategoryInfo& category : runToCompletion(ledger()->categories(businessId_))) {
    if (category.name == "Services") services = category.id;
  }
  ASSERT_TRUE(services.has_value());

  enum class Choice { date, category, account };
  const struct {
    const char* name;
    bool payment;
    Choice choice;
  } cases[] = {{"income, date", false, Choice::date},
               {"income, category", false, Choice::category},
               {"income, account", false, Choice::account},
               {"payment, date", true, Choice::date},
               {"payment, account", true, Choice::account}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string description = std::string("Entry of ") + c.name;
    TransactionDetails entry;
    if (c.payment) {
      entry = postPaymentOn(customer, "40", daysAgo(3), safe.id, description, "R-1");
    } else {
      OperationBodyArgs body;
      body.date = daysAgo(3);
      body.amount = Decimal(100);
      body.categoryId = services;
      body.cashAccountId = safe.id;
      body.description = description;
      body.clientRequestId = uuid::v4();
      entry = runToCompletion(ledger()->recordOperation(businessId_, OperationKind::income, body));
    }
    ASSERT_TRUE(readAhead(customer));
    const QString prefix = c.payment ? "pay" : "op";
    std::optional<std::chrono::year_month_day> picked;
    {
      DatabaseHold hold(*root_->database());
      go(c.payment ? qs("/customers/" + customer.id + "/payment?correct=" + entry.summary.id)
                   : qs("/transactions/new/income?correct=" + entry.summary.id));
      ASSERT_TRUE(waitUntil([&] { return exists(prefix + ".amount"); }));
      ASSERT_EQ(findOfType<CorrectionBanner>(), nullptr);  // the entry is on its way
      switch (c.choice) {
        case Choice::date: {  // the 15th of last month
          auto* field = findOfType<DateField>();
          ASSERT_NE(field, nullptr);
          tap(field->button());
          ASSERT_TRUE(waitUntil([] { return exists("shamsiPicker.previous"); }));
          tap("shamsiPicker.previous");
          tap("shamsiPicker.day.15");
          tap("shamsiPicker.ok");
          ASSERT_TRUE(waitUntil([&] { return field->date() != today(); }));
          picked = field->date();
          break;
        }
        case Choice::category:
          pickInCombo(find<QComboBox>("op.category"), "Other income");
          break;
        case Choice::account:
          pickInCombo(find<QComboBox>(prefix + ".cash"), "Drawer (AFN)");
          break;
      }
    }  // the entry comes
    ASSERT_TRUE(waitUntil([] { return findOfType<CorrectionBanner>() != nullptr; }));
    tap(prefix + ".save");
    ASSERT_TRUE(waitUntil([&] { return loadSummary(entry.summary.id).isReversed(); }));

    const TransactionSummary saved =
        standingWith(c.payment ? "CustomerPayment" : "Income", description);
    ASSERT_FALSE(saved.id.empty());
    EXPECT_EQ(saved.date, c.choice == Choice::date ? *picked : daysAgo(3));
    EXPECT_EQ(saved.cashAccountId, c.choice == Choice::account ? drawer.id : safe.id);
    if (!c.payment) {
      EXPECT_EQ(saved.categoryName, c.choice == Choice::category ? "Other income" : "Services");
    }
  }
}

// A Save pressed while the corrected entry is read, when the entry cannot be read (here: no such
// entry), does not run: it would have saved a new entry beside the one it was meant to replace.
// The failure is said and the form waits for the user. Once for each form that corrects.
struct CorrectingForm {
  const char* path;
  const char* amount;
  const char* save;
  const char* type;
};

class UnreadableCorrectionTest : public CorrectionsTest,
                                 public ::testing::WithParamInterface<CorrectingForm> {};

TEST_P(UnreadableCorrectionTest, ASaveWaitingForTheEntryDoesNotRun) {
  const CorrectingForm form = GetParam();
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  ASSERT_TRUE(readAhead(customer));
  const QString path = qs("/customers/" + customer.id + form.path);
  {
    DatabaseHold hold(*root_->database());
    go(path + "?correct=" + qs(uuid::v4()));
    ASSERT_TRUE(waitUntil([&] { return exists(form.amount); }));
    typeText(form.amount, "60");
    tap(form.save);
  }
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  pump();
  EXPECT_NE(message(), "Saved and posted");
  EXPECT_TRUE(standing(form.type).empty());
  EXPECT_TRUE(router()->currentLocation().startsWith(path));
}

INSTANTIATE_TEST_SUITE_P(Forms, UnreadableCorrectionTest,
                         ::testing::Values(CorrectingForm{"/sale", "op.amount", "op.save", "Sale"},
                                           CorrectingForm{"/payment", "pay.amount", "pay.save",
                                                          "CustomerPayment"}),
                         [](const ::testing::TestParamInfo<CorrectingForm>& info) {
                           return std::string(info.param.type);
                         });

TEST_F(CorrectionsTest, ACorrectionClosedWhileSavingStillCancelsTheOldEntry) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails sale = postSale(customer.id, "100", today());
  go(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id));
  ASSERT_TRUE(waitUntil([&] { return textOf("op.amount") == "100"; }));
  typeText("op.amount", "120");

  // Hold the database worker so that the save is still running when the form goes away.
  DatabaseHold hold(*root_->database());
  QPointer<OperationFormScreen> form = findOfType<OperationFormScreen>();
  ASSERT_FALSE(form.isNull());
  find<QPushButton>("op.save")->click();
  router()->go("/customers");  // replaces the branch's pages: the form goes
  ASSERT_TRUE(waitUntil([&] { return form.isNull(); }));
  hold.release();

  ASSERT_TRUE(waitUntil([&] { return loadSummary(sale.summary.id).isReversed(); }));
  const auto sales = standing("Sale");
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0].amount, Decimal::parse("120"));
  EXPECT_EQ(runToCompletion(ledger()->party(businessId_, PartyKind::customer, customer.id)).balance,
            Decimal::parse("120"));
  EXPECT_NE(message(), "Saved and posted");  // nothing is shown for a closed form
}

TEST_F(CorrectionsTest, AFailedCancellationStaysInFrontOfTheUser) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails sale = postSale(customer.id, "100", today());
  AllocationMap paid;
  paid.set(sale.summary.id, Decimal::parse("40"));
  postPayment(PartyKind::customer, customer.id, "40", cashAccount("AFN").id, paid);

  // A sale with a payment applied to it cannot be reversed: the new entry stays, and so does the
  // warning.
  go(qs("/customers/" + customer.id + "/sale?correct=" + sale.summary.id));
  ASSERT_TRUE(waitUntil([&] { return textOf("op.amount") == "100"; }));
  typeText("op.amount", "130");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == qs("/customers/" + customer.id);
  }));
  pump();
  const QString expected = "The corrected entry was saved, but entry " +
                           qs(sale.summary.number.value_or("")) +
                           " could not be cancelled. Delete it yourself: ";
  EXPECT_TRUE(message().startsWith(expected)) << message().toStdString();
  EXPECT_FALSE(loadSummary(sale.summary.id).isReversed());
  EXPECT_EQ(standing("Sale").size(), 2u);
}

TEST_F(CorrectionsTest, RoutesOfTheCorrectingForms) {
  auto details = [](std::string type, std::optional<std::string> customer,
                    std::optional<std::string> supplier, bool invoice = false) {
    TransactionDetails d;
    d.summary.id = "t1";
    d.summary.type = std::move(type);
    d.summary.customerId = std::move(customer);
    d.summary.supplierId = std::move(supplier);
    if (invoice) d.invoice = InvoiceInfo{};
    return d;
  };
  struct Case {
    TransactionDetails details;
    std::optional<std::string> route;
  };
  const std::vector<Case> cases{
      {details("Sale", "c1", std::nullopt), "/customers/c1/sale?correct=t1"},
      {details("Sale", "c1", std::nullopt, true), std::nullopt},
      {details("CustomerPayment", "c1", std::nullopt), "/customers/c1/payment?correct=t1"},
      {details("Purchase", std::nullopt, "s1"), "/suppliers/s1/purchase?correct=t1"},
      {details("Purchase", std::nullopt, std::nullopt), std::nullopt},
      {details("SupplierPayment", std::nullopt, "s1"), "/suppliers/s1/payment?correct=t1"},
      {details("Income", std::nullopt, std::nullopt), "/transactions/new/income?correct=t1"},
      {details("Expense", std::nullopt, std::nullopt), "/transactions/new/expense?correct=t1"},
      {details("Offset", "c1", "s1"), std::nullopt},
      {details("CashTransfer", std::nullopt, std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(correctionRoute(c.details), c.route) << c.details.summary.type;
  }
  const AppLocalizations& english = lookupAppLocalizations(AppLanguage::english);
  EXPECT_EQ(deletionReason(english, std::nullopt), "Deleted entry ");
  EXPECT_EQ(correctionReason(lookupAppLocalizations(AppLanguage::dari), std::string("S-7")),
            "ثبت S-7 اصلاح شد");
}

}  // namespace
}  // namespace quenvar::testing
