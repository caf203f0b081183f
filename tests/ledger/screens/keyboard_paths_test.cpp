// The keyboard's paths through the ledger's pages over a started application: the dashboard's
// "+" in the Tab cycle and the party picker driven by keys, the page forms opening with the focus
// in their first field, Tab through the payment's allocations before Save, back from a list's row
// to that row with the focus, and search's field leading into its results. Also the mouse: the
// second click of a double click on Save goes nowhere, not onto the page the save opened.
#include "entry_fixture.h"
#include "payment_rows.h"

#include "support/screens/list_rows.h"
#include "support/screens/page_checks.h"
#include "support/screens/screen_harness.h"
#include "ui/lists/paged_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

class KeyboardPathsTest : public EntryFormTest {
 protected:
  void activate(QWidget* window = nullptr) {
    QApplication::setActiveWindow(window != nullptr ? window : window_->window());
    pump();
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
  static QString focusKey() {
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QStringLiteral("<none>") : focus->objectName();
  }
  // Presses `key` where the focus is.
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    pump();
  }
  // Tabs (at most `limit` times) until the widget with `key` has the focus.
  static bool tabTo(const QString& key, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
      if (focusKey() == key) return true;
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr) return false;
      QTest::keyClick(focus, Qt::Key_Tab);
      pump();
    }
    return focusKey() == key;
  }
  QString location() const { return router()->currentLocation(); }
  void checkNewEntrySheet(AppLanguage language);
};

TEST_F(KeyboardPathsTest, TheNewEntryButtonIsInTheTabCycleAndThePickerGoesByKeys) {
  start();
  const Party ahmad = addParty(PartyKind::supplier, "Ahmad", "S1");
  const Party wali = addParty(PartyKind::supplier, "Wali", "S2");
  addParty(PartyKind::supplier, "Zaman", "S3");
  activate();

  const auto openPicker = [&] {
    go("/dashboard");
    activate();
    ASSERT_TRUE(waitUntil([&] { return exists("quick.open"); }));
    router()->currentPage()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo("quick.open")) << "the + is reached by Tab";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return exists("quickEntry.sheet"); }));
    auto* sheet = find<QDialog>("quickEntry.sheet");
    activate(sheet);
    find("quick.purchase", sheet)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return exists("picker.search"); }));
    activate(find<QDialog>("picker"));
    ASSERT_TRUE(waitUntil([] { return focusKey() == "picker.search"; }));
  };

  // Down into the rows (names in order), Up and Down between them, Up back to the search; Space
  // chooses the row with the focus.
  openPicker();
  ASSERT_TRUE(waitUntil([&] { return exists("picker." + qs(ahmad.id)); }));
  press(Qt::Key_Down);
  EXPECT_EQ(focusKey(), "picker." + qs(ahmad.id));
  press(Qt::Key_Down);
  EXPECT_EQ(focusKey(), "picker." + qs(wali.id));
  press(Qt::Key_Up);
  press(Qt::Key_Up);
  EXPECT_EQ(focusKey(), "picker.search");
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return location() == "/suppliers/" + qs(wali.id) + "/purchase"; }));

  // Enter on a row chooses it too.
  openPicker();
  ASSERT_TRUE(waitUntil([&] { return exists("picker." + qs(ahmad.id)); }));
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location() == "/suppliers/" + qs(ahmad.id) + "/purchase"; }));

  // Enter right after typing, before the search ran, chooses the only match of what was typed.
  openPicker();
  typeText("picker.search", "wal");
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location() == "/suppliers/" + qs(wali.id) + "/purchase"; }));
}

// The "+" sheet opened from the keyboard: the focus on its first tile, ringed; every tile's label
// whole, also the longest ones ("Customer transaction", the Pashto ones) in the narrowest window.
void KeyboardPathsTest::checkNewEntrySheet(AppLanguage language) {
  start(language, {840, 700});
  activate();
  go("/dashboard");
  ASSERT_TRUE(waitUntil([&] { return exists("quick.open"); }));
  find("quick.open")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return exists("quickEntry.sheet"); }));
  auto* sheet = find<QDialog>("quickEntry.sheet");
  activate(sheet);
  EXPECT_EQ(focusKey(), "quick.invoice");
  const QWidgetList all = QApplication::allWidgets();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QWidget* widget) {
    return widget->objectName() == QStringLiteral("keyboardFocus.ring") && widget->isVisible();
  })) << "the first tile shows its focus";
  for (const PageProblem& problem : pageProblems(sheet, {.skip = {"digits", "width"}})) {
    ADD_FAILURE() << problem.text().toStdString();
  }
  EXPECT_LE(sheet->width(), window_->window()->width());
  press(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([] { return !exists("quickEntry.sheet"); }));
}

TEST_F(KeyboardPathsTest, TheNewEntrySheetOpensOnItsFirstTileWithEveryLabelWhole) {
  checkNewEntrySheet(AppLanguage::english);
}

TEST_F(KeyboardPathsTest, TheNewEntrySheetShowsEveryPashtoLabelWhole) {
  checkNewEntrySheet(AppLanguage::pashto);
}

TEST_F(KeyboardPathsTest, PageFormsOpenWithTheFocusInTheirFirstField) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const QString party = "/customers/" + qs(karim.id);
  struct Case {
    QString location;
    QString focus;  // the key of the field with the focus, or of the field holding it
  };
  const std::vector<Case> cases = {
      {party + "/sale", "op.amount"},
      {party + "/payment", "pay.amount"},
      {"/transactions/new/expense", "op.amount"},
      {"/transactions/new/income", "op.amount"},
      {"/customers/new", "party.name"},
      {"/suppliers/new", "party.name"},
      {"/transactions/invoice", "invoice.customer"},
      {"/transactions/invoice?customer=" + qs(karim.id), "invoice.date"},
      {"/settings/journal", "jv.date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    // Opened from a list that had the focus, as a person moves.
    go("/customers");
    activate();
    ASSERT_TRUE(waitUntil([] { return exists("customers.list"); }));
    auto* list = find<PagedListView>("customers.list");
    list->setFocus(Qt::TabFocusReason);
    router()->go(c.location);
    pump();
    if (QApplication::activeWindow() != window_->window()) {
      QWidget* a = QApplication::activeWindow();
      ADD_FAILURE() << "the application's window lost the activation to "
                    << (a != nullptr ? a->metaObject()->className() : "none");
    }
    EXPECT_TRUE(waitUntil([&] {
      QWidget* focus = focused();
      for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
        if (w->objectName() == c.focus) return true;
      }
      return false;
    })) << "the focus is on "
        << focusKey().toStdString();
  }
}

TEST_F(KeyboardPathsTest, TabGoesThroughThePaymentsAllocationsBeforeSave) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const TransactionDetails first = postSale(karim.id, "100", daysAgo(2));
  const TransactionDetails second = postSale(karim.id, "50", daysAgo(1));
  go("/customers/" + qs(karim.id) + "/payment");
  activate();
  const QString firstKey = "pay.alloc." + qs(first.summary.number.value_or(first.summary.id));
  const QString secondKey = "pay.alloc." + qs(second.summary.number.value_or(second.summary.id));
  ASSERT_TRUE(waitUntil([&] { return hasAllocationRow(firstKey) && hasAllocationRow(secondKey); }));
  find("pay.cash")->setFocus(Qt::TabFocusReason);
  QStringList order;
  for (int i = 0; i < 6; ++i) {
    order << focusKey();
    press(Qt::Key_Tab);
  }
  // The open items are one stop.
  EXPECT_EQ(order, QStringList({"pay.cash", "pay.oldest", "pay.items", "pay.description",
                                "pay.reference", "pay.save"}));

  // On the list the arrows go from row to row; a digit opens the current row's editor with it,
  // Down keeps it and edits the next row, Enter keeps that and goes back to the list, Esc
  // leaves a row as it was, and Tab goes on past the list.
  find("pay.items")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  press(Qt::Key_Up);
  press(Qt::Key_7);
  EXPECT_EQ(focusKey(), firstKey);
  press(Qt::Key_0);
  press(Qt::Key_Down);
  EXPECT_EQ(focusKey(), secondKey);
  press(Qt::Key_2);
  press(Qt::Key_Return);
  EXPECT_EQ(focusKey(), "pay.items");
  EXPECT_EQ(allocationText(firstKey), "70");
  EXPECT_EQ(allocationText(secondKey), "2");
  press(Qt::Key_Return);
  EXPECT_EQ(focusKey(), secondKey);
  press(Qt::Key_9);
  press(Qt::Key_Escape);
  EXPECT_EQ(focusKey(), "pay.items");
  EXPECT_EQ(allocationText(secondKey), "2");
  EXPECT_TRUE(router()->currentLocation().endsWith("/payment"));
  press(Qt::Key_Space);
  EXPECT_EQ(focusKey(), secondKey);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusKey(), "pay.description");
  press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(focusKey(), "pay.items");
}

TEST_F(KeyboardPathsTest, BackFromARowGivesTheListItsFocusOnThatRow) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  addParty(PartyKind::customer, "Ahmad", "C2", "0791234568");
  addParty(PartyKind::customer, "Zarmina", "C3", "0791234569");
  postSale(karim.id, "100", daysAgo(2));
  postSale(karim.id, "70", daysAgo(1));
  activate();

  struct Case {
    QString list;
    QString listKey;
  };
  for (const Case& c :
       {Case{"/customers", "customers.list"}, Case{"/transactions", "transactions.list"}}) {
    SCOPED_TRACE(c.list.toStdString());
    for (const Qt::Key backKey : {Qt::Key_Escape, Qt::Key_Left}) {
      go(c.list);
      activate();
      PagedListView* list = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        list = find<PagedListView>(c.listKey);
        return list != nullptr && list->model()->rowCount() >= 2;
      }));
      list->setFocus(Qt::TabFocusReason);
      pressKey(list, Qt::Key_Home);
      pressKey(list, Qt::Key_Down);
      const int opened = list->currentIndex().row();
      ASSERT_EQ(opened, 1);
      const QString openedKey = list->currentIndex().data(Qt::AccessibleTextRole).toString();
      press(Qt::Key_Return);
      ASSERT_TRUE(waitUntil([&] { return location() != c.list; }));
      ASSERT_NE(router()->currentPage(), nullptr);
      router()->currentPage()->setFocus(Qt::OtherFocusReason);
      press(backKey, backKey == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
      ASSERT_TRUE(waitUntil([&] { return location() == c.list; }));
      auto* again = find<PagedListView>(c.listKey);
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(again->hasFocus()) << "the focus is on " << focusKey().toStdString();
      EXPECT_EQ(again->currentIndex().row(), opened);
      EXPECT_EQ(again->currentIndex().data(Qt::AccessibleTextRole).toString(), openedKey);
    }
  }
}

TEST_F(KeyboardPathsTest, SearchLeadsFromItsFieldIntoTheResults) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const Party karima = addParty(PartyKind::supplier, "Karima", "S1");
  const TransactionDetails sale = postSale(karim.id, "4321", daysAgo(1));
  const auto openSearch = [&] {
    go("/dashboard/search");
    activate();
    ASSERT_TRUE(waitUntil([] { return focusKey() == "search.query"; }));
  };

  // Down goes into the party rows and on; Up returns to the field.
  openSearch();
  typeText("search.query", "Kari");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([] { return exists("search.party.Karima"); }));
  find("search.query")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  EXPECT_EQ(focusKey(), "search.party.Karim");
  press(Qt::Key_Down);
  EXPECT_EQ(focusKey(), "search.party.Karima");
  press(Qt::Key_Up);
  press(Qt::Key_Up);
  EXPECT_EQ(focusKey(), "search.query");
  // Enter opens the first result.
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location() == "/customers/" + qs(karim.id); }));

  // Typed and Enter at once: the search runs, then its first result opens (a transaction).
  openSearch();
  typeText("search.query", "4321");
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location() == "/transactions/" + qs(sale.summary.id); }));

  // A transaction alone: Down goes into the list, on its first row.
  openSearch();
  typeText("search.query", "4321");
  advanceTimers(300ms);
  auto* list = find<PagedListView>("search.list");
  ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
  find("search.query")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  EXPECT_TRUE(list->hasFocus());
  EXPECT_EQ(list->currentIndex().row(), 0);
  (void)karima;
}

// A click as the window system delivers it, with its time stamp.
void clickAt(QWidget* widget, quint64 stamp) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  press.setTimestamp(stamp);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  release.setTimestamp(stamp + 5);
  QApplication::sendEvent(widget, &release);
  pump();
}

TEST_F(KeyboardPathsTest, TheSecondClickOfADoubleClickOnSaveGoesNowhere) {
  start();
  go("/customers/new");
  ASSERT_TRUE(waitUntil([] { return exists("party.name"); }));
  typeText("party.name", "Karim");
  typeText("party.phone", "0791234567");
  const quint64 first = 100000;
  clickAt(find("party.save"), first);
  ASSERT_TRUE(waitUntil([&] {
    return location().startsWith("/customers/") && location() != "/customers/new" &&
           exists("party.charge");
  }));
  const QString partyPage = location();
  // The second click of the double click lands where the new page has its first action.
  clickAt(find("party.charge"), first + 150);
  // A call queued after the click has run: whatever the click started has run before it.
  bool after = false;
  QMetaObject::invokeMethod(qApp, [&after] { after = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(waitUntil([&after] { return after; }));
  EXPECT_EQ(location(), partyPage);
  // A click of its own, later, does what it says.
  clickAt(find("party.charge"),
          first + static_cast<quint64>(QApplication::doubleClickInterval()) + 100);
  EXPECT_TRUE(waitUntil([&] { return location() == partyPage + "/sale"; }));
}

TEST_F(KeyboardPathsTest, AnAmountBeyondTheBookIsMarkedWithTheLargestItTakes) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const QString sale = "/customers/" + qs(karim.id) + "/sale";
  const QString largest = QStringLiteral("The largest amount this field takes is ") +
                          QStringLiteral("\u2066100,000,000,000\u2069.");
  for (const QString& typed : {QStringLiteral("123456789012"), QStringLiteral("999999999999999"),
                               QStringLiteral("100000000000.01")}) {
    SCOPED_TRACE(typed.toStdString());
    go(sale);
    ASSERT_TRUE(waitUntil([] { return exists("op.amount"); }));
    typeText("op.amount", typed);
    tap("op.save");
    ASSERT_TRUE(waitUntil([] { return exists("op.amount.error"); }));
    EXPECT_EQ(textOf("op.amount.error"), largest);
    EXPECT_TRUE(standing("Sale").empty());
  }
  // The largest itself is taken.
  go(sale);
  ASSERT_TRUE(waitUntil([] { return exists("op.amount"); }));
  typeText("op.amount", "100000000000");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return location() == "/customers/" + qs(karim.id); }));
  EXPECT_EQ(standing("Sale").size(), 1u);

  // A payment names it too.
  go("/customers/" + qs(karim.id) + "/payment");
  ASSERT_TRUE(waitUntil([] { return exists("pay.amount"); }));
  typeText("pay.amount", "123456789012");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([] { return exists("pay.amount.error"); }));
  EXPECT_EQ(textOf("pay.amount.error"), largest);
  EXPECT_TRUE(standing("CustomerPayment").empty());
}

}  // namespace
}  // namespace quenvar::testing
