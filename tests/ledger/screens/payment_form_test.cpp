// The payment form over a device-mode business in a real database: the amount spread over the
// open items oldest first on every keystroke, the checks of the allocation fields and of their
// total, a party without open items, what a saved payment settles, a Save pressed while the form
// still reads, and a form made ahead on the customer's page.
#include "entry_fixture.h"
#include "payment_rows.h"

#include "books/ledger_families.h"
#include "ledger/screens/entry_forms/payment_form_screen.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_detail_screen.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "services/shared_providers.h"
#include "ui/forms/date_field.h"
#include "ui/navigation/router.h"
#include "ui/text/bidi_text.h"

#include "ui/lists/paged_list_accessible.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <map>
#include <memory>
#include <optional>

namespace quenvar::testing {
namespace {

class PaymentFormTest : public EntryFormTest {
 protected:
  // Where the widget of `key` stands in the window, from its top to its bottom.
  static std::pair<int, int> span(const QString& key) {
    const QWidget* widget = find(key);
    if (widget == nullptr) return {-1, -1};
    const int top = widget->mapTo(widget->window(), QPoint()).y();
    return {top, top + widget->height()};
  }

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

  // The party's `page`, then its payment pressed with the database held (`hold`): the form shows,
  // the party read, after its short wait for the open items, while they and its accounts are on
  // their way. False when the page or the form did not show.
  [[nodiscard]] bool openPaymentWhileHeld(const QString& page, std::optional<DatabaseHold>& hold) {
    go(page);
    if (!waitUntil([] { return exists("party.payment"); })) return false;
    hold.emplace(*root_->database());
    tap("party.payment");
    return waitUntil([] { return exists("pay.amount"); });
  }
};

// In Dari the amounts the form writes into the allocation fields are in Persian digits, and they
// are read back as the amounts they show when the payment is saved.
TEST_F(PaymentFormTest, TheSpreadAmountsAreWrittenInTheInterfacesDigits) {
  start(AppLanguage::dari);
  const OpenSales sales = openTwoSales();
  const QString& olderKey = sales.olderKey;
  const QString& newerKey = sales.newerKey;
  ASSERT_TRUE(waitUntil([&] {
    return hasAllocationRow(olderKey) && hasAllocationRow(newerKey) && accountChosen();
  }));
  typeText("pay.amount", QString::fromUtf8("۲۵۰"));
  EXPECT_EQ(allocationText(olderKey), QString::fromUtf8("۱۰۰"));
  EXPECT_EQ(allocationText(newerKey), QString::fromUtf8("۱۵۰"));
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
  ASSERT_TRUE(waitUntil([&] {
    return hasAllocationRow(olderKey) && hasAllocationRow(newerKey) && accountChosen();
  }));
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
    EXPECT_EQ(allocationText(olderKey), c.older) << c.amount.toStdString();
    EXPECT_EQ(allocationText(newerKey), c.newer) << c.amount.toStdString();
  }

  // Raised by hand above the amount: refused before anything is sent.
  typeText("pay.amount", "250");
  typeAllocation(newerKey, "200");
  tap("pay.save");
  EXPECT_TRUE(showsText("Applied amounts exceed the payment amount"));
  // Its line stands under the list, above the description.
  EXPECT_GE(span("pay.allocError").first, span("pay.items").second);
  EXPECT_LE(span("pay.allocError").second, span("pay.description").first);
  // Above the item's outstanding amount: the field's own check says so.
  typeAllocation(newerKey, "200.01");
  tap("pay.save");
  EXPECT_EQ(allocationError(newerKey), "This is more than is outstanding on this item.");
  EXPECT_EQ(allocationError(olderKey), "");
  EXPECT_FALSE(showsText("Enter an amount greater than zero"));
  EXPECT_TRUE(standing("CustomerPayment").empty());

  // "Apply to oldest first" spreads again; the save settles the older sale and part of the newer.
  tap("pay.oldest");
  EXPECT_EQ(allocationText(newerKey), "150");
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

// The form first shows with its open items already listed (it waits a moment for them, its body
// empty), so it is laid out once, not without its list and again with it.
TEST_F(PaymentFormTest, TheFormFirstShowsWithItsOpenItemsListed) {
  start();
  // What the form held when its amount field was first shown.
  class FirstShow final : public QObject {
   public:
    bool seen = false;
    bool listShown = false;
    int rows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (!seen && event->type() == QEvent::Show &&
          watched->objectName() == QStringLiteral("pay.amount")) {
        seen = true;
        const QWidget* form = static_cast<QWidget*>(watched)->window();
        if (const auto* list = form->findChild<PagedListView*>(QStringLiteral("pay.items"))) {
          listShown = list->isVisibleTo(list->parentWidget());
          rows = list->model()->rowCount();
        }
      }
      return false;
    }
  } firstShow;
  qApp->installEventFilter(&firstShow);
  const OpenSales sales = openTwoSales();
  ASSERT_TRUE(waitUntil([&] { return hasAllocationRow(sales.olderKey); }));
  qApp->removeEventFilter(&firstShow);
  EXPECT_TRUE(firstShow.seen);
  EXPECT_TRUE(firstShow.listShown);
  EXPECT_EQ(firstShow.rows, 2);
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("pay.amount"));
}

// The customer's page makes the payment form ahead while a person reads it: made hidden, it leaves
// the keyboard's focus where it was and reads its open items; after a change of the books it
// drops them and reads them again; opened, it is dated the day it is opened (the page was read
// past midnight); it then saves as any form.
TEST_F(PaymentFormTest, AFormMadeAheadShowsTheOpenItemsOfTheBooksAsTheyAreWhenItIsOpened) {
  // 23:00 UTC in Kabul's zone: 03:30 local, so a day later is a new local day either way.
  // (Shared with the application, which outlives the test's body.)
  auto clock = std::make_shared<FakeClock>(
      std::chrono::sys_days(std::chrono::year{2026} / 3 / 10) + std::chrono::hours(23),
      std::chrono::seconds(4 * 3600 + 1800));
  start(AppLanguage::english, {1100, 760},
        {clockProvider.overrideWithValue(std::shared_ptr<const Clock>(clock))});
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails older = postSale(customer.id, "100", daysAgo(5));
  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([] { return exists("party.payment"); }));
  QWidget* page = router()->currentPage();
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(router()->preparedPage(), nullptr) << "made only after the page was read a moment";
  advanceTimers(std::chrono::milliseconds(PartyDetailScreen::kPreparePaymentMs), page);
  QPointer<PaymentFormScreen> form = qobject_cast<PaymentFormScreen*>(router()->preparedPage());
  ASSERT_FALSE(form.isNull());
  ASSERT_TRUE(waitUntil([&] { return form->openItemsModel()->rowCount() == 1; }));
  EXPECT_EQ(router()->currentPage(), page);
  EXPECT_EQ(QApplication::focusWidget(), focus);
  EXPECT_FALSE(form->isVisible());

  // A sale posted meanwhile (as by an import running): what the form read is dropped at once and
  // read again. Opened before that read answers, it shows no item of the old read (an amount typed
  // then is spread over the items read again, not over the old ones).
  const TransactionDetails newer = postSale(customer.id, "200", daysAgo(1));
  std::optional<DatabaseHold> hold;
  hold.emplace(*root_->database());
  invalidateLedger(container(), businessId_);
  EXPECT_EQ(form->openItemsModel()->rowCount(), 0);
  const auto madeOn = clock->today();
  clock->advance(std::chrono::hours(24));
  tap("party.payment");
  ASSERT_EQ(router()->currentPage(), form.data());
  auto* date = form->findChild<DateField*>();
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->date(), clock->today());
  EXPECT_NE(date->date(), madeOn);
  EXPECT_FALSE(exists("pay.items"));
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("pay.amount"));
  typeText("pay.amount", "250");
  hold->release();
  const QString olderKey = "pay.alloc." + qs(older.summary.number.value_or(""));
  const QString newerKey = "pay.alloc." + qs(newer.summary.number.value_or(""));
  ASSERT_TRUE(waitUntil(
      [&] { return hasAllocationRow(olderKey) && hasAllocationRow(newerKey) && accountChosen(); }));
  EXPECT_EQ(allocationText(olderKey), "100");
  EXPECT_EQ(allocationText(newerKey), "150");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return !standing("CustomerPayment").empty(); }));
  const auto open =
      runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, newer.summary.id);
  EXPECT_EQ(open[0].outstanding, Decimal::parse("50"));
}

// The form is laid out once as it first shows, at the width it keeps beside its scroll bar when
// it is taller than its window (the bar placed before it shows), at the whole width when it fits
// and shows no bar. (The form waits for its open items as long as they take here: on a slow
// machine it would show without them first, and the list that comes later may ask for the bar.)
class PaymentFormLayoutTest : public PaymentFormTest, public ::testing::WithParamInterface<int> {};

TEST_P(PaymentFormLayoutTest, TheFormIsLaidOutOnceAtTheWidthItKeeps) {
  struct Grace {
    int before = PaymentFormScreen::openItemsGrace();
    Grace() { PaymentFormScreen::setOpenItemsGrace(60000); }
    ~Grace() { PaymentFormScreen::setOpenItemsGrace(before); }
  } grace;
  start(AppLanguage::dari, {1100, GetParam()});
  // The widths the amount field was given, from its first.
  class Widths final : public QObject {
   public:
    std::vector<int> seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize &&
          watched->objectName() == QStringLiteral("pay.amount")) {
        seen.push_back(static_cast<QResizeEvent*>(event)->size().width());
      }
      return false;
    }
  } widths;
  qApp->installEventFilter(&widths);
  const OpenSales sales = openTwoSales();
  const bool listed = waitUntil([&] { return hasAllocationRow(sales.olderKey); });
  pump();
  qApp->removeEventFilter(&widths);
  ASSERT_TRUE(listed);
  auto* amount = find<QLineEdit>("pay.amount");
  ASSERT_NE(amount, nullptr);
  QScrollArea* area = nullptr;
  for (QWidget* up = amount->parentWidget(); up != nullptr && area == nullptr;
       up = up->parentWidget()) {
    area = qobject_cast<QScrollArea*>(up);
  }
  ASSERT_NE(area, nullptr);
  const bool taller = area->widget()->height() > area->viewport()->height();
  EXPECT_EQ(taller, GetParam() < 1000);  // the two windows: one too short for the form, one not
  EXPECT_EQ(area->verticalScrollBar()->isVisible(), taller);
  EXPECT_EQ(widths.seen, std::vector<int>{amount->width()});
}

INSTANTIATE_TEST_SUITE_P(Windows, PaymentFormLayoutTest, ::testing::Values(500, 1600));

// The balance line is in the colour the ledger gives that balance (balanceColor: one owing, one
// paid in advance), and in the colour of the form's other headings when it is settled.
TEST_F(PaymentFormTest, TheBalanceIsInTheColourOfItsTone) {
  start();
  const Party owing = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  postSale(owing.id, "100", daysAgo(2));
  const Party ahead = addParty(PartyKind::customer, "Wali", "C2", "0791234568");
  postPayment(PartyKind::customer, ahead.id, "40", cashAccount("AFN").id);
  const Party settled = addParty(PartyKind::customer, "Zarghuna", "C3", "0791234569");
  const struct {
    const Party* party;
    bool toned;
  } cases[] = {{&owing, true}, {&ahead, true}, {&settled, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.party->name);
    go(qs("/customers/" + c.party->id + "/payment"));
    ASSERT_TRUE(waitUntil([&] {
      return showsText(qs("Receive payment · " + c.party->name)) &&
             findByText("Apply the payment to") != nullptr &&
             findByText("Apply the payment to")->isVisible();
    }));
    const auto* balance = find<QLabel>("pay.balance");
    ASSERT_NE(balance, nullptr);
    const Decimal value =
        runToCompletion(ledger()->party(businessId_, PartyKind::customer, c.party->id)).balance;
    const std::optional<QColor> tone = balanceColor(balance, value);
    ASSERT_EQ(tone.has_value(), c.toned);
    const QColor shown = balance->palette().color(balance->foregroundRole());
    const QWidget* heading = findByText("Apply the payment to");
    EXPECT_EQ(shown, tone ? *tone : heading->palette().color(heading->foregroundRole()));
  }
}

TEST_F(PaymentFormTest, APartyWithoutOpenItemsKeepsThePaymentAsAnAdvance) {
  start();
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  go(qs("/suppliers/" + supplier.id + "/payment"));
  ASSERT_TRUE(waitUntil([&] {
    return showsText("No unpaid items — the payment will be kept as an advance") &&
           accountChosen();
  }));
  EXPECT_FALSE(exists("pay.oldest"));
  EXPECT_TRUE(showsText("Pay supplier · Wali"));
  // The line stands under the cash account, above the description.
  const QWidget* none = findByText("No unpaid items — the payment will be kept as an advance");
  ASSERT_NE(none, nullptr);
  const int noneTop = none->mapTo(none->window(), QPoint()).y();
  EXPECT_GE(noneTop, span("pay.cash").second);
  EXPECT_LE(noneTop + none->height(), span("pay.description").first);
  tap("pay.save");
  EXPECT_TRUE(showsText("Enter an amount greater than zero"));
  typeText("pay.amount", "30");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return standing("SupplierPayment").size() == 1; }));
  EXPECT_EQ(runToCompletion(ledger()->party(businessId_, PartyKind::supplier, supplier.id)).balance,
            Decimal::parse("-30"));
}

// Save pressed while the form still reads: from the customer's page, which has read the customer,
// the form shows (after its short wait for the open items) while its accounts and the open items
// are on their way. Nothing is refused meanwhile and a second press adds nothing; once the answers
// have come, the amount typed before the items is spread over them oldest first, and the payment
// is saved once, settling them.
TEST_F(PaymentFormTest, ASavePressedWhileTheFormReadsRunsOnceTheAnswersCame) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails newer = postSale(customer.id, "200", daysAgo(1));
  postSale(customer.id, "100", daysAgo(5));
  const QString page = qs("/customers/" + customer.id);
  std::optional<DatabaseHold> hold;
  ASSERT_TRUE(openPaymentWhileHeld(page, hold));
  ASSERT_FALSE(accountChosen());      // the accounts are on their way
  ASSERT_FALSE(exists("pay.items"));  // and so are the open items
  typeText("pay.amount", "250");
  tap("pay.save");
  EXPECT_FALSE(find("pay.save")->isEnabled());  // the press is seen to have been taken
  pressKey(find<QLineEdit>("pay.amount"), Qt::Key_Return);
  pump();
  EXPECT_FALSE(exists("pay.cash.error"));
  EXPECT_FALSE(exists("pay.allocError"));
  EXPECT_TRUE(message().isEmpty());
  hold->release();

  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() == page; }))
      << textsIn(findOfType<PaymentFormScreen>()).join(" | ").toStdString();
  EXPECT_EQ(message(), "Saved and posted");
  const auto payments = standing("CustomerPayment");
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].amount, Decimal(250));
  EXPECT_EQ(payments[0].cashAccountId, cashAccount("AFN").id);
  const auto open =
      runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, newer.summary.id);
  EXPECT_EQ(open[0].outstanding, Decimal::parse("50"));
}

// Save pressed while the open items are on their way, and their read then fails: the press, meant
// to settle items, is not saved as an advance unasked; the failure is said, the form stays, and
// Save can be pressed again.
TEST_F(PaymentFormTest, ASaveWaitingForOpenItemsThatCannotBeReadIsNotSavedAndIsSaid) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  postSale(customer.id, "100", daysAgo(2));
  const QString page = qs("/customers/" + customer.id);
  std::optional<DatabaseHold> hold;
  ASSERT_TRUE(openPaymentWhileHeld(page, hold));
  ASSERT_FALSE(exists("pay.items"));
  typeText("pay.amount", "60");
  tap("pay.save");
  EXPECT_FALSE(find("pay.save")->isEnabled());
  renameTable("ledger_open_charges", "ledger_open_charges_away");
  hold->release();

  ASSERT_TRUE(waitUntil([this] { return !message().isEmpty(); }));
  pump();
  EXPECT_EQ(router()->currentLocation(), page + "/payment");
  EXPECT_TRUE(message().startsWith("An unexpected error occurred")) << message().toStdString();
  EXPECT_TRUE(find("pay.save")->isEnabled());
  EXPECT_EQ(textOf("pay.amount"), "60");
  renameTable("ledger_open_charges_away", "ledger_open_charges");
  EXPECT_TRUE(standing("CustomerPayment").empty());
}

// A customer with a few hundred open items: the list holds them all, the model keeps Qt's rules,
// a screen reader hears each row with its allocation, and allocations typed on rows far down the
// list by the keyboard alone are the ones the payment settles.
TEST_F(PaymentFormTest, AllocationsTypedOnALongListAreTheOnesSaved) {
  start();
  constexpr int kItems = 250;
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  for (int i = 0; i < kItems; ++i) {
    postSale(customer.id, std::to_string((i % 9 + 2) * 10), daysAgo(kItems + 10 - i));
  }
  const auto before = runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  ASSERT_EQ(before.size(), std::size_t(kItems));
  go(qs("/customers/" + customer.id + "/payment"));
  ASSERT_TRUE(waitUntil([] {
    return allocationRows() != nullptr && allocationRows()->rowCount() == kItems &&
           accountChosen();
  }));
  PaymentOpenItems* rows = allocationRows();
  QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto* list = find<PagedListView>("pay.items");
  ASSERT_NE(list, nullptr);
  // Bounded: the form does not grow with the items.
  EXPECT_LT(list->height(), 6 * list->rowDelegate()->rowHeight(list) + 40);
  const auto key = [&](int row) { return PaymentOpenItems::keyOf(before[row]); };

  // The amount spreads oldest first (20, 30, 40, then 10 of 50); the keyboard changes the first
  // row and rows far down.
  typeText("pay.amount", "100");
  EXPECT_EQ(allocationText(key(3)), "10");
  QApplication::setActiveWindow(list->window());
  list->setFocus(Qt::TabFocusReason);
  pressKey(list, Qt::Key_Home);
  pressKey(list, Qt::Key_4);
  ASSERT_NE(find<QLineEdit>(key(0)), nullptr);
  pressKey(find<QLineEdit>(key(0)), Qt::Key_Return);
  for (int i = 0; i < 150; ++i) pressKey(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 150);
  pressKey(list, Qt::Key_Return);
  QLineEdit* editor = find<QLineEdit>(key(150));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->accessibleName(),
            "Applied · " +
                rows->index(150).data(PagedListModel::PaintedRole).value<PaintedRow>().title);
  pressKey(editor, Qt::Key_6);
  pressKey(editor, Qt::Key_Down);
  editor = find<QLineEdit>(key(151));
  ASSERT_NE(editor, nullptr);
  pressKey(editor, Qt::Key_8);
  pressKey(editor, Qt::Key_Return);
  pressKey(list, Qt::Key_End);
  pressKey(list, Qt::Key_2);
  ASSERT_NE(find<QLineEdit>(key(kItems - 1)), nullptr);
  pressKey(find<QLineEdit>(key(kItems - 1)), Qt::Key_Return);
  const std::map<int, QString> typed{{0, "4"}, {1, "30"}, {2, "40"}, {3, "10"},
                                     {150, "6"}, {151, "8"}, {kItems - 1, "2"}};
  for (int row = 0; row < kItems; ++row) {
    const auto found = typed.find(row);
    EXPECT_EQ(rows->allocation(row), found != typed.end() ? found->second : QString()) << row;
  }

  // A screen reader hears a row's title, outstanding amount and allocation.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->childCount(), pagedListChildOfRow(list, kItems - 1) + 1);
  QAccessibleInterface* spoken = accessible->child(pagedListChildOfRow(list, 150));
  ASSERT_NE(spoken, nullptr);
  const QString name = spoken->text(QAccessible::Name);
  EXPECT_TRUE(name.startsWith(isolateLtr(qs(before[150].number.value_or(""))))) << name.toStdString();
  EXPECT_TRUE(name.contains("Outstanding: ")) << name.toStdString();
  EXPECT_TRUE(name.endsWith("Applied: " + isolateLtr("6"))) << name.toStdString();

  // Exactly the amount: saved, and each item settled by what its row said.
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return standing("CustomerPayment").size() == 1; }));
  const auto after = runToCompletion(ledger()->openItems(businessId_, PartyKind::customer, customer.id));
  std::map<std::string, Decimal> left;
  for (const OpenItem& item : after) left[item.transactionId] = item.outstanding;
  for (int row = 0; row < kItems; ++row) {
    const auto found = typed.find(row);
    const Decimal paid = found != typed.end() ? Decimal::parse(found->second.toStdString()) : Decimal();
    const Decimal expected = before[row].outstanding - paid;
    const auto still = left.find(before[row].transactionId);
    EXPECT_EQ(still != left.end() ? still->second : Decimal(), expected) << row;
  }
}

}  // namespace
}  // namespace quenvar::testing
