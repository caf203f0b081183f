// The categories screen and the new and edit cash-account dialogs over a device-mode business in
// a real database: each one's main path (created, listed, changed) and its error (a check that
// refuses, a refusal of the ledger shown as its sentence).
#include "ledger_fixture.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "support/screens/page_checks.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quenvar::testing {
namespace {

class SettingsListsTest : public LedgerScreenTest {
 protected:
  QString subtitleOf(const QString& key) {
    auto* tile = find<ListTile>(key);
    return tile != nullptr && tile->subtitle() != nullptr ? tile->subtitle()->text() : QString();
  }
  // The message of the snack bar in the window of `context` (the page's, or a dialog's own).
  QString message(const QWidget* context = nullptr) {
    SnackBar* bar = currentSnackBar(context != nullptr ? context : router());
    return bar != nullptr ? bar->message() : QString();
  }
  // Turns a check box over with the keyboard and checks that it turned.
  void toggle(const QString& key) {
    auto* box = find<QCheckBox>(key);
    ASSERT_NE(box, nullptr);
    const bool was = box->isChecked();
    pressKey(box, Qt::Key_Space);
    EXPECT_NE(box->isChecked(), was) << key.toStdString();
  }
};

TEST_F(SettingsListsTest, CategoriesAreCreatedAndChangedAndARefusalIsSaid) {
  start();
  go(QStringLiteral("/settings/categories"));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.Rent")); }));
  EXPECT_TRUE(exists(QStringLiteral("category.Sales")));

  // A new expense category gets an account of its own under 5000.
  tap("category.new");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.save")); }));
  tap(findByText(QStringLiteral("Expense"), find(QStringLiteral("categoryDialog"))));
  typeText("category.name", "Fuel");
  tap("category.save");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.Fuel")); }));
  EXPECT_TRUE(subtitleOf(QStringLiteral("category.Fuel")).contains(QStringLiteral("5")));
  const auto categories = runToCompletion(ledger()->categories(businessId_));
  const auto fuel = std::find_if(categories.begin(), categories.end(),
                                 [](const CategoryInfo& c) { return c.name == "Fuel"; });
  ASSERT_NE(fuel, categories.end());
  EXPECT_FALSE(fuel->isIncome);

  // Renamed and put out of use.
  tap("category.Fuel");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.active")); }));
  EXPECT_EQ(textOf("category.name"), "Fuel");
  typeText("category.name", "Fuel and oil");
  toggle(QStringLiteral("category.active"));
  tap("category.save");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.Fuel and oil")); }));
  EXPECT_TRUE(subtitleOf(QStringLiteral("category.Fuel and oil")).contains("Inactive"));

  // A blank name saves nothing: the dialog says the name is required and stays; Esc closes it.
  tap("category.new");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.save")); }));
  typeText("category.name", "   ");
  tap("category.save");
  ASSERT_TRUE(waitUntil([] { return showsText(QStringLiteral("This field is required")); }));
  EXPECT_TRUE(exists(QStringLiteral("categoryDialog")));
  typeText("category.name", "T");
  EXPECT_FALSE(showsText(QStringLiteral("This field is required")));
  pressKey(find<QDialog>(QStringLiteral("categoryDialog")), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([] { return !exists(QStringLiteral("categoryDialog")); }));
  EXPECT_EQ(runToCompletion(ledger()->categories(businessId_)).size(), categories.size());

  // A category gone from the book meanwhile: the ledger's refusal is said, the list stays.
  tap("category.Rent");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.save")); }));
  std::shared_ptr<AppDatabase> db = root_->database();
  runToCompletion(db->run([](Sql& sql) {
    sql.execute("UPDATE ledger_categories SET id = id || '-moved' WHERE name = 'Rent'");
    return 0;
  }));
  typeText("category.name", "Shop rent");
  tap("category.save");
  // Said over the dialog, which stays open with what was typed.
  auto* dialog = find<QDialog>(QStringLiteral("categoryDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !message(dialog).isEmpty(); }));
  EXPECT_EQ(message(dialog), QStringLiteral("Category not found."));
  EXPECT_TRUE(currentSnackBar(dialog)->isError());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(textOf("category.name"), "Shop rent");
  EXPECT_FALSE(exists(QStringLiteral("category.Shop rent")));
}

// The widgets named `key` under `scope` that are shown.
int shownCount(QWidget* scope, const QString& key) {
  int count = 0;
  for (QWidget* widget : scope->findChildren<QWidget*>(key)) count += widget->isVisible() ? 1 : 0;
  return count;
}

TEST_F(SettingsListsTest, ANewCashAccountIsCheckedThenCreated) {
  start();
  go(QStringLiteral("/settings/cash-accounts"));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.new")); }));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.hint")); }));
  QWidget* page = find(QStringLiteral("cashAccounts"));
  ASSERT_NE(page, nullptr);
  const QList<CardList*> lists = findAllOfType<CardList>(page);
  ASSERT_EQ(lists.size(), 1);
  const QPointer<CardList> list = lists.front();
  tap("cash.new");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.save")); }));
  EXPECT_TRUE(find(QStringLiteral("cash.name"))->hasFocus());

  // Nothing typed, then letters for the opening balance: each field says what is wrong.
  typeText("cash.opening", "abc");
  tap("cash.save");
  EXPECT_EQ(textOf("cash.name.error"), "This field is required");
  EXPECT_EQ(textOf("cash.opening.error"), "Enter an amount greater than zero");
  EXPECT_TRUE(exists(QStringLiteral("cashNew")));

  typeText("cash.name", "Safe");
  EXPECT_FALSE(exists(QStringLiteral("cash.name.error")));
  typeText("cash.opening", "500");
  EXPECT_FALSE(exists(QStringLiteral("cash.opening.error")));
  tap("cash.save");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.Safe")); }));
  EXPECT_FALSE(exists(QStringLiteral("cashNew")));
  const auto accounts = runToCompletion(ledger()->cashAccounts(businessId_));
  const auto safe = std::find_if(accounts.begin(), accounts.end(),
                                 [](const CashAccountInfo& a) { return a.name == "Safe"; });
  ASSERT_NE(safe, accounts.end());
  EXPECT_EQ(safe->balance, Decimal(500));

  // The list read again is shown in the same list, filled anew: the hint and every account once.
  ASSERT_TRUE(waitUntil([&] { return shownCount(page, QStringLiteral("cash.hint")) == 1; }));
  EXPECT_EQ(findAllOfType<CardList>(page), QList<CardList*>{list.data()});
  for (const CashAccountInfo& account : accounts) {
    EXPECT_EQ(shownCount(list, QStringLiteral("cash.") + QString::fromStdString(account.name)), 1)
        << account.name;
  }
}

// The vertical scroll bar of a dialog's content: zero when the dialog shows it all.
int hiddenRows(QWidget* dialog) {
  int hidden = 0;
  for (QScrollArea* area : findAllOfType<QScrollArea>(dialog)) {
    hidden = std::max(hidden, area->verticalScrollBar()->maximum());
  }
  return hidden;
}

// A window of 840 by 700: the dialogs grow to their content, also when a choice shows more fields
// or a check adds its error lines, instead of hiding the last fields behind a scroll bar.
TEST_F(SettingsListsTest, DialogsGrowToTheirContentInEveryLanguage) {
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
    SCOPED_TRACE(languageCode(language));
    start(language, {840, 700});
    go(QStringLiteral("/settings/cash-accounts"));
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.new")); }));
    tap("cash.new");
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.save")); }));
    tap("cash.kindBank");
    tap("cash.save");  // nothing typed: the error lines show too
    pump();
    QWidget* dialog = find(QStringLiteral("cashNew"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return hiddenRows(dialog) == 0; })) << hiddenRows(dialog);
    EXPECT_TRUE(find(QStringLiteral("cash.opening"))->isVisible());
    // The currency by its name in the reader's language, beside its code.
    const char* afghani = language == AppLanguage::dari     ? "AFN — افغانی"
                          : language == AppLanguage::pashto ? "AFN — افغانۍ"
                                                            : "AFN — Afghan Afghani";
    // The names come with the currencies' list, read on the worker: on a loaded machine after
    // the dialog is shown.
    const auto currency = [] {
      return find<QComboBox>(QStringLiteral("cash.currency"))->currentText();
    };
    EXPECT_TRUE(waitUntil([&] { return currency() == QString::fromUtf8(afghani); }))
        << currency().toStdString();
    dialog->close();
    pump();

    const CashAccountInfo cash = runToCompletion(ledger()->cashAccounts(businessId_)).at(0);
    go(QStringLiteral("/settings/cash-accounts/") + QString::fromStdString(cash.id));
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.move")); }));
    // No other account to move to: a wrapped sentence says so above the description.
    tap("cash.move");
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("move.none")); }));
    pump();
    dialog = find(QStringLiteral("movement"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return hiddenRows(dialog) == 0; })) << hiddenRows(dialog);
    EXPECT_TRUE(find(QStringLiteral("movement.note"))->isVisible());
    dialog->close();
    pump();
    TearDown();
  }
}

TEST_F(SettingsListsTest, ACashAccountIsRenamedAndPutOutOfUseButNeverNameless) {
  start();
  const CashAccountInfo cash = runToCompletion(ledger()->cashAccounts(businessId_)).at(0);
  go(QStringLiteral("/settings/cash-accounts/") + QString::fromStdString(cash.id));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cash.edit")); }));
  tap("cash.edit");
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("cashEdit.save")); }));
  EXPECT_EQ(textOf("cashEdit.name"), QString::fromStdString(cash.name));

  typeText("cashEdit.name", "  ");
  tap("cashEdit.save");
  EXPECT_EQ(textOf("cashEdit.name.error"), "This field is required");
  EXPECT_TRUE(exists(QStringLiteral("cashEdit")));

  typeText("cashEdit.name", "Drawer");
  EXPECT_FALSE(exists(QStringLiteral("cashEdit.name.error")));
  toggle(QStringLiteral("cashEdit.active"));

  // The account gone from the book meanwhile: the ledger's refusal is said and the dialog stays
  // open with what was typed, to be saved once the account is back.
  std::shared_ptr<AppDatabase> db = root_->database();
  const auto moveAccount = [&](const char* statement) {
    runToCompletion(db->run([statement, id = cash.id](Sql& sql) {
      sql.execute(statement, {id});
      return 0;
    }));
  };
  moveAccount("UPDATE ledger_cash_accounts SET id = id || '-moved' WHERE id = ?");
  tap("cashEdit.save");
  QWidget* dialog = find(QStringLiteral("cashEdit"));
  ASSERT_TRUE(waitUntil([&] { return !message(dialog).isEmpty(); }));
  EXPECT_TRUE(currentSnackBar(dialog)->isError());
  EXPECT_TRUE(exists(QStringLiteral("cashEdit")));
  EXPECT_EQ(textOf("cashEdit.name"), "Drawer");
  EXPECT_FALSE(find<QCheckBox>(QStringLiteral("cashEdit.active"))->isChecked());
  moveAccount(
      "UPDATE ledger_cash_accounts SET id = replace(id, '-moved', '') "
      "WHERE id = ? || '-moved'");
  tap("cashEdit.save");
  ASSERT_TRUE(waitUntil([] { return !exists(QStringLiteral("cashEdit")); }));
  const auto accounts = runToCompletion(ledger()->cashAccounts(businessId_));
  const auto drawer = std::find_if(accounts.begin(), accounts.end(),
                                   [&](const CashAccountInfo& a) { return a.id == cash.id; });
  ASSERT_NE(drawer, accounts.end());
  EXPECT_EQ(drawer->name, "Drawer");
  EXPECT_FALSE(drawer->isActive);
}

TEST_F(SettingsListsTest, ChartCodesReadInTheReadersDigits) {
  start(AppLanguage::dari);
  const auto persian = [](const std::string& code) {
    QString digits = QString::fromStdString(code);
    for (QChar& c : digits) {
      if (c.isDigit()) c = QChar(0x06F0 + c.digitValue());
    }
    return digits;
  };
  // The subtitle without its direction marks and isolates.
  const auto shown = [this](const QString& key) {
    QString text = subtitleOf(key);
    text.remove(QChar(0x200F)).remove(QChar(0x2066)).remove(QChar(0x2069));
    return text;
  };
  std::string rentCode;
  for (const CategoryInfo& category : runToCompletion(ledger()->categories(businessId_))) {
    if (category.name == "Rent") rentCode = category.ledgerAccountCode.value_or("");
  }
  ASSERT_FALSE(rentCode.empty());
  go(QStringLiteral("/settings/categories"));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.Rent")); }));
  EXPECT_EQ(shown(QStringLiteral("category.Rent")), persian(rentCode));

  const CashAccountInfo cash = runToCompletion(ledger()->cashAccounts(businessId_)).at(0);
  const QString row = QStringLiteral("cash.") + QString::fromStdString(cash.name);
  go(QStringLiteral("/settings/cash-accounts"));
  ASSERT_TRUE(waitUntil([&] { return exists(row); }));
  EXPECT_EQ(shown(row), persian(cash.ledgerAccountCode));
}

// Scrolled to its end, the list leaves its last rows and their edit marks clear of the floating
// "New category" button, at the narrowest width, right to left and left to right.
TEST_F(SettingsListsTest, TheListsEndIsClearOfTheFloatingButton) {
  for (AppLanguage language : {AppLanguage::pashto, AppLanguage::english}) {
    SCOPED_TRACE(std::string(languageCode(language)));
    start(language, QSize(840, 600));
    go(QStringLiteral("/settings/categories"));
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("category.Rent")); }));
    auto* fab = find<QPushButton>(QStringLiteral("category.new"));
    ASSERT_NE(fab, nullptr);
    pump();
    scrollAllToEnd(fab->window());
    pump();
    const QRect button(fab->mapTo(fab->window(), QPoint(0, 0)), fab->size());
    int rows = 0;
    for (ListTile* tile : fab->window()->findChildren<ListTile*>()) {
      if (!tile->isVisible() || !tile->objectName().startsWith(QLatin1String("category."))) continue;
      ++rows;
      const QRect row(tile->mapTo(fab->window(), QPoint(0, 0)), tile->size());
      // What of the row is in view (its list's viewport clips it).
      QRect shown = row;
      for (QWidget* p = tile->parentWidget(); p != nullptr && p != fab->window();
           p = p->parentWidget()) {
        shown &= QRect(p->mapTo(fab->window(), QPoint(0, 0)), p->size());
      }
      EXPECT_FALSE(shown.intersects(button)) << tile->objectName().toStdString();
    }
    EXPECT_GT(rows, 0);
  }
}

}  // namespace
}  // namespace quenvar::testing
