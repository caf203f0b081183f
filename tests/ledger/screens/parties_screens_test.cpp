// The customer list and the party form over a device-mode business in a real database: search,
// the archived filter and Restore (the painted action, and the row's menu from the keyboard),
// opening rows by mouse and keyboard, a failed read with Retry, permissions of the floating
// button, the form's checks, a save that is repeated after a refusal with the same client request
// identifier, and the currency drop-down that keeps an inactive currency of the party.
#include "ledger_fixture.h"

#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_form_screen.h"
#include "ledger/screens/parties/party_row.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "support/screens/list_rows.h"
#include "ui/forms/show_message.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

bool shown(const QString& key) { return exists(key); }

class PartiesScreenTest : public LedgerScreenTest {
 protected:
  // The painted list of the customers, once it is shown.
  static PagedListView* customers() {
    for (PagedListView* list : findAll<PagedListView>(QStringLiteral("customers.list"))) {
      if (list->isVisible()) return list;
    }
    return nullptr;
  }
  // The keys of the customer rows shown.
  static QStringList rows() {
    PagedListView* list = customers();
    return list == nullptr ? QStringList() : rowKeys(list);
  }
  static int rowOf(const QString& key) {
    PagedListView* list = customers();
    return list == nullptr ? -1 : testing::rowOf(list, key);
  }
  static PaintedRow painted(const QString& key) {
    return paintedRow(customers(), rowOf(key)).value_or(PaintedRow{});
  }
};

TEST_F(PartiesScreenTest, SearchArchiveAndRestore) {
  start();
  addParty(PartyKind::customer, "Karim", "C-1", "0791234567", Decimal::parse("250"));
  const Party nadia = addParty(PartyKind::customer, "Nadia", "C-2", "0701234567");
  go("/customers");
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Karim", "party.Nadia"}; }));
  EXPECT_TRUE(exists("customers.new"));

  // The letter on the avatar's colours, the code and phone, a balance with its word and colour;
  // a zero balance is settled and keeps the text's colour.
  const QuenvarTheme theme = themeOf(customers());
  const PaintedRow karim = painted("party.Karim");
  EXPECT_EQ(karim.title, "Karim");
  EXPECT_EQ(karim.letter, "K");
  EXPECT_EQ(karim.accent, theme.scheme.primaryContainer);
  EXPECT_EQ(karim.letterColor, theme.scheme.onPrimaryContainer);
  EXPECT_EQ(karim.subtitle, isolateLtr("C-1 · +93791234567"));
  EXPECT_EQ(karim.amount, isolateLtr("250.00 AFN"));
  EXPECT_EQ(karim.amountColor, theme.colors.warning);
  EXPECT_EQ(karim.detail, "Receivable");
  EXPECT_TRUE(karim.action.isEmpty());
  const PaintedRow settled = painted("party.Nadia");
  EXPECT_EQ(settled.detail, "Settled");
  EXPECT_FALSE(settled.amountColor.isValid());
  // A screen reader hears the row's texts.
  const QString spoken =
      customers()->model()->index(rowOf("party.Karim"), 0).data(Qt::AccessibleTextRole).toString();
  EXPECT_TRUE(spoken.contains("Karim") && spoken.contains("Receivable")) << spoken.toStdString();

  typeText("customers.search", "Nad");
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Nadia"}; }));
  typeText("customers.search", "zzz");
  ASSERT_TRUE(waitUntil([] { return showsText("No customers yet"); }));
  EXPECT_EQ(customers(), nullptr);
  typeText("customers.search", "   ");
  ASSERT_TRUE(waitUntil([] { return rowOf("party.Karim") >= 0; }));

  // The archive: only archived parties, a painted Restore, no floating button.
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, nadia.id));
  tap("customers.archived");
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Nadia"}; }));
  EXPECT_FALSE(exists("customers.new"));
  EXPECT_EQ(painted("party.Nadia").action, "Restore");
  // A screen reader hears the action too (the row's menu is its keyboard way).
  EXPECT_TRUE(customers()
                  ->model()
                  ->index(rowOf("party.Nadia"), 0)
                  .data(Qt::AccessibleTextRole)
                  .toString()
                  .endsWith("Restore"));
  EXPECT_TRUE(painted("party.Nadia").amount.isEmpty());
  ASSERT_TRUE(tapRowAction(customers(), rowOf("party.Nadia")));
  ASSERT_TRUE(waitUntil([] { return showsText("Nothing archived."); }));
  EXPECT_TRUE(showsText("Restored"));
  EXPECT_EQ(router()->currentLocation(), "/customers");  // the action opened nothing
  tap("customers.archived");
  ASSERT_TRUE(waitUntil([] { return rowOf("party.Nadia") >= 0; }));

  tapRow(customers(), rowOf("party.Nadia"));
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(nadia.id));
}

// The keyboard reaches what the mouse does: Enter opens a row, the menu key gives an archived
// row's Restore; a click on an archived row beside its action opens the party.
TEST_F(PartiesScreenTest, TheKeyboardOpensRowsAndRestoresFromTheRowsMenu) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C-1", "0791234567");
  const Party nadia = addParty(PartyKind::customer, "Nadia", "C-2", "0701234567");
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, karim.id));
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, nadia.id));
  go("/customers");
  tap("customers.archived");
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Karim", "party.Nadia"}; }));

  // The row's menu holds its action, under the key the button had.
  QMenu* menu = openRowMenu(customers(), rowOf("party.Karim"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->objectName(), "party.restore.Karim");
  EXPECT_EQ(menu->actions().front()->text(), "Restore");
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Nadia"}; }));
  EXPECT_TRUE(showsText("Restored"));
  EXPECT_EQ(router()->currentLocation(), "/customers");

  // A click beside the action opens the archived party's page; so does Enter on its row.
  tapRow(customers(), rowOf("party.Nadia"));
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(nadia.id));
  go("/customers");
  auto* archived = find<QCheckBox>(QStringLiteral("customers.archived"));
  ASSERT_NE(archived, nullptr);
  if (!archived->isChecked()) tap(archived);
  ASSERT_TRUE(waitUntil([] { return rowOf("party.Nadia") >= 0; }));
  PagedListView* list = customers();
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(QModelIndex());
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), rowOf("party.Nadia"));
  QTest::keyClick(list, Qt::Key_Return);
  pump();
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(nadia.id));
}

// A list that cannot be read shows the error and Retry; Retry reads it again.
TEST_F(PartiesScreenTest, AFailedReadShowsRetryAndRetryShowsTheRows) {
  start();
  addParty(PartyKind::customer, "Karim", "C-1", "0791234567");
  renameTable("ledger_parties", "ledger_parties_away");
  go("/customers");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("errorRetry.retry")); }));
  EXPECT_EQ(customers(), nullptr);
  renameTable("ledger_parties_away", "ledger_parties");
  tap("errorRetry.retry");
  ASSERT_TRUE(waitUntil([] { return rows() == QStringList{"party.Karim"}; }));
  EXPECT_FALSE(exists(QStringLiteral("errorRetry.retry")));
}

TEST_F(PartiesScreenTest, FormChecksThenCreatesWithTheSameRequestIdentifierOnRetry) {
  start();
  addParty(PartyKind::customer, "Karim", "K1", "0791234567");
  go("/customers/new");
  ASSERT_TRUE(waitUntil([] { return shown("party.save"); }));
  EXPECT_TRUE(shown("party.opening"));
  auto* form = findOfType<PartyFormScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(textOf(find<QComboBox>("party.currency")), "AFN");

  tap("party.save");
  EXPECT_TRUE(findByText("This field is required") != nullptr);
  EXPECT_TRUE(findByText("A mobile number is required") != nullptr);

  // A field's error goes as soon as the field changes; the others stay.
  typeText("party.name", "Aziz");
  EXPECT_FALSE(shown("party.name.error"));
  EXPECT_TRUE(shown("party.phone.error"));
  typeText("party.phone", "0701112233");
  EXPECT_FALSE(shown("party.phone.error"));
  typeText("party.opening", "abc");
  tap("party.save");
  EXPECT_EQ(textOf("party.opening.error"), "Enter an amount greater than zero");
  typeText("party.opening", "-150");
  EXPECT_FALSE(shown("party.opening.error"));
  // The code of another customer is refused by the ledger; the form stays filled.
  auto* code = findAllOfType<QLineEdit>(form).at(1);
  typeText(code, "K1");
  tap("party.save");
  ASSERT_TRUE(waitUntil([] { return currentSnackBar(findOfType<PartyFormScreen>()) != nullptr; }));
  EXPECT_TRUE(currentSnackBar(form)->isError());
  EXPECT_EQ(textOf(find<QLineEdit>("party.name")), "Aziz");
  const std::string requestId = form->clientRequestId();

  typeText(code, "A1");
  pressKey(find<QLineEdit>("party.name"), Qt::Key_Return);  // Enter saves too
  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() != "/customers/new"; }));
  // In device mode the request identifier becomes the new party's id.
  EXPECT_EQ(router()->currentLocation(), "/customers/" + qs(requestId));
  const Party aziz =
      runToCompletion(ledger()->party(businessId_, PartyKind::customer, requestId));
  EXPECT_EQ(aziz.balance, Decimal::parse("-150"));
  EXPECT_TRUE(showsText("Changes saved"));
}

TEST_F(PartiesScreenTest, TheCurrencyDropDownKeepsThePartysOwnCurrency) {
  BusinessCurrencyInfo afn{.code = "AFN", .isActive = true};
  BusinessCurrencyInfo usd{.code = "USD", .isActive = false};
  BusinessCurrencyInfo eur{.code = "EUR", .isActive = true};
  EXPECT_EQ(currencyChoices({afn, usd, eur}, "USD"),
            (std::vector<std::string>{"AFN", "EUR", "USD"}));
  EXPECT_EQ(currencyChoices({afn, eur}, "EUR"), (std::vector<std::string>{"AFN", "EUR"}));
  EXPECT_EQ(currencyChoices({}, "AFN"), (std::vector<std::string>{"AFN"}));
  EXPECT_TRUE(currencyChoices({usd}, "").empty());

  start();
  const Party karim = addParty(PartyKind::supplier, "Karim", "S1");
  go("/suppliers/" + qs(karim.id) + "/edit");
  ASSERT_TRUE(waitUntil([] { return textOf("party.name") == "Karim"; }));
  EXPECT_FALSE(shown("party.opening"));
  EXPECT_EQ(textOf(find<QComboBox>("party.currency")), "AFN");
}

}  // namespace
}  // namespace quenvar::testing
