// The item catalogue over a device-mode business in a real database file: the starter list fills
// an empty catalogue once (a second run adds nothing, a dismissed choice does nothing), the item
// dialog adds, edits and switches off items, refuses bad fields under the fields, keeps one code to
// one item in use, and a user without "accounts.manage" only reads the list. The list is painted:
// its rows are found through the model ("items.list"); a long catalogue is paged from the one read,
// rows open by mouse and keyboard, and a failed read shows Retry.
#include "ledger/screens/ledger_fixture.h"

#include "accounts/account_providers.h"
#include "invoicing/invoice_settings.h"
#include "invoicing/screens/item_dialog.h"
#include "invoicing/screens/items_screen.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "platform/uuid.h"
#include "support/screens/list_rows.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace quenvar::testing {
namespace {

Decimal d(const char* text) { return Decimal::parse(text); }

// The error line of the field whose input (or the input's box) carries `key`.
QString fieldError(const QString& key) {
  for (QWidget* w = find(key); w != nullptr; w = w->parentWidget()) {
    if (auto* field = qobject_cast<LedgerField*>(w)) return field->errorText();
  }
  return QStringLiteral("<no field>");
}

QString snackText() {
  auto* bar = findOfType<SnackBar>();
  return bar != nullptr ? bar->message() : QString();
}

// The painted item list shown (in `scope`, the whole application when none), or none.
PagedListView* itemList(QObject* scope = nullptr) {
  const QList<PagedListView*> lists = findAll<PagedListView>(QStringLiteral("items.list"), scope);
  for (PagedListView* list : lists) {
    if (list->isVisible()) return list;
  }
  return nullptr;
}
int itemRow(const QString& key, QObject* scope = nullptr) {
  PagedListView* list = itemList(scope);
  return list == nullptr ? -1 : rowOf(list, key);
}
bool listed(const QString& key, QObject* scope = nullptr) { return itemRow(key, scope) >= 0; }
PaintedRow painted(const QString& key) {
  return paintedRow(itemList(), itemRow(key)).value_or(PaintedRow{});
}

class ItemsScreenTest : public LedgerScreenTest {
 protected:
  std::vector<ItemInfo> items() { return runToCompletion(ledger()->items(businessId_)); }
  std::optional<ItemInfo> item(const std::string& name) {
    for (const ItemInfo& i : items()) {
      if (i.name == name) return i;
    }
    return std::nullopt;
  }
  ItemInfo addItem(const std::string& name, std::optional<std::string> code = std::nullopt,
                   bool active = true) {
    ItemInput input;
    input.name = name;
    input.kind = "Goods";
    input.code = std::move(code);
    input.salePrice = d("12.5");
    input.priceCurrencyCode = "AFN";
    input.isActive = active;
    return runToCompletion(ledger()->saveItem(businessId_, input, uuid::v7(), std::nullopt));
  }
  void openItems() {
    go(QStringLiteral("/settings/items"));
    ASSERT_TRUE(waitUntil([] { return exists("items.new"); }));
  }
  // The item's dialog once its categories are there (Save asks for one until then).
  ItemDialog* open(const QString& key) {
    tapRow(itemList(), itemRow(key));
    waitUntil(
        [] { return exists("itemCategory.false") && !textOf("itemCategory.false").isEmpty(); });
    return findOfType<ItemDialog>();
  }
  ItemDialog* openNew() {
    tap("items.new");
    waitUntil(
        [] { return exists("itemCategory.false") && !textOf("itemCategory.false").isEmpty(); });
    return findOfType<ItemDialog>();
  }
  // Waits for the dialog to close (a save that went through).
  bool closed() {
    return waitUntil([] { return findOfType<ItemDialog>() == nullptr; });
  }
};

TEST_F(ItemsScreenTest, TheStarterListFillsAnEmptyCatalogueOnce) {
  start();
  openItems();
  ASSERT_TRUE(waitUntil([] { return exists("items.empty"); }));
  EXPECT_EQ(textOf("items.empty"), "No goods or services yet.");

  // Dismissing the choice changes nothing and says nothing.
  tap("items.starterEmpty");
  ASSERT_TRUE(waitUntil([] { return exists("starter.shop"); }));
  pressKey(find("starter.shop"), Qt::Key_Escape);
  pump();
  EXPECT_FALSE(exists("starter.shop"));
  EXPECT_FALSE(exists("snackBar"));
  EXPECT_TRUE(exists("items.starterEmpty"));

  tap("items.starterEmpty");
  ASSERT_TRUE(waitUntil([] { return exists("starter.travel"); }));
  tap("starter.travel");
  ASSERT_TRUE(waitUntil([] { return listed("item.Air ticket"); }));
  EXPECT_EQ(findAll<PagedListView>(QStringLiteral("items.list")).size(), 1);
  EXPECT_EQ(snackText(), "5 items added");
  const std::vector<ItemInfo> stored = items();
  ASSERT_EQ(stored.size(), 5u);
  for (const ItemInfo& i : stored) {
    EXPECT_TRUE(i.isService) << i.name;
    EXPECT_EQ(i.categoryName, std::optional<std::string>("Services")) << i.name;
  }
  EXPECT_EQ(item("Hotel booking")->unit, std::optional<std::string>("night"));
  {
    Sql file(dir_.filePath("quenvar.sqlite").toStdString());
    EXPECT_EQ(InvoiceSettingsStore::readWith(file, businessId_).businessType, BusinessType::travel);
  }

  // The bar action runs the same loader; the names are there, so nothing is added twice.
  tap("items.starter");
  ASSERT_TRUE(waitUntil([] { return exists("starter.travel"); }));
  tap("starter.travel");
  ASSERT_TRUE(waitUntil([] { return snackText() == "0 items added"; }));
  EXPECT_EQ(items().size(), 5u);
  EXPECT_TRUE(find<QWidget>("items.starter")->isEnabled());
}

TEST_F(ItemsScreenTest, ANewItemSavesWithEnterAndShowsItsPrice) {
  start();
  openItems();
  ItemDialog* dialog = openNew();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(waitUntil([] { return QApplication::focusWidget() == find("itemForm.name"); }));
  // Goods take "Sales" as soon as the categories are there; a service "Services".
  ASSERT_TRUE(waitUntil([] { return textOf("itemCategory.false") == "Sales"; }));
  tap("itemForm.kind.service");
  EXPECT_EQ(textOf("itemCategory.true"), "Services");
  tap("itemForm.kind.goods");
  EXPECT_EQ(textOf("itemCategory.false"), "Sales");
  ASSERT_TRUE(waitUntil([] { return textOf("itemForm.currency") == "AFN"; }));
  EXPECT_FALSE(exists("itemForm.cost"));  // no supplier

  typeText("itemForm.name", "Notebook");
  tap("itemForm.unit.box");
  EXPECT_EQ(textOf("itemForm.unit"), "box");
  typeText("itemForm.code", "4006381333931");
  typeText("itemForm.price", QStringLiteral("۲۵٫۵"));
  pressKey(find("itemForm.price"), Qt::Key_Return);
  ASSERT_TRUE(closed());
  const std::optional<ItemInfo> saved = item("Notebook");
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(saved->isService);
  EXPECT_EQ(saved->unit, std::optional<std::string>("box"));
  EXPECT_EQ(saved->code, std::optional<std::string>("4006381333931"));
  EXPECT_EQ(saved->salePrice, d("25.5"));
  EXPECT_EQ(saved->priceCurrencyCode, std::optional<std::string>("AFN"));
  EXPECT_EQ(saved->categoryName, std::optional<std::string>("Sales"));
  EXPECT_TRUE(saved->isActive);
  ASSERT_TRUE(waitUntil([] { return listed("item.Notebook"); }));
  EXPECT_EQ(painted("item.Notebook").amount, isolateLtr("25.50 AFN"));
  EXPECT_EQ(snackText(), "Changes saved");
}

TEST_F(ItemsScreenTest, BadFieldsAreRefusedUnderTheirFieldsAndNothingIsSaved) {
  start();
  openItems();
  struct Case {
    const char* price;
    const char* message;
  };
  const Case cases[] = {
      {"0", "Enter an amount greater than zero"},
      {"-3", "Enter an amount greater than zero"},
      {"abc", "Enter an amount greater than zero"},
      {"99999999999999999", "This amount is too large."},
  };
  ASSERT_NE(openNew(), nullptr);
  for (const Case& c : cases) {
    typeText("itemForm.name", "   ");
    typeText("itemForm.price", c.price);
    tap("itemForm.save");
    EXPECT_EQ(fieldError("itemForm.name"), "This field is required") << c.price;
    EXPECT_EQ(fieldError("itemForm.price"), c.message) << c.price;
  }
  // An empty price is no price; the item saves without one.
  typeText("itemForm.name", "Advice");
  find<QLineEdit>("itemForm.price")->clear();
  tap("itemForm.save");
  ASSERT_TRUE(closed());
  const std::optional<ItemInfo> saved = item("Advice");
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(saved->salePrice.has_value());
  EXPECT_EQ(items().size(), 1u);
  ASSERT_TRUE(waitUntil([] { return listed("item.Advice"); }));
  EXPECT_TRUE(painted("item.Advice").amount.isEmpty());
}

TEST_F(ItemsScreenTest, EditingAnItemKeepsItsValuesAndSwitchingItOffMarksItInactive) {
  start();
  const ItemInfo rice = addItem("Rice", std::string("R-1"));
  openItems();
  ASSERT_TRUE(waitUntil([] { return listed("item.Rice"); }));
  open("item.Rice");
  auto* dialog = findOfType<ItemDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Edit item");
  EXPECT_EQ(textOf("itemForm.name"), "Rice");
  EXPECT_EQ(textOf("itemForm.code"), "R-1");
  EXPECT_EQ(textOf("itemForm.price"), "12.5");
  EXPECT_TRUE(find<QCheckBox>("itemForm.active")->isChecked());

  typeText("itemForm.price", "14");
  find<QCheckBox>("itemForm.active")->click();
  // Escape does not close it while it saves, so the save lands; then the dialog closes.
  QPointer<ItemDialog> saving(dialog);
  tap("itemForm.save");
  if (saving) pressKey(saving, Qt::Key_Escape);
  ASSERT_TRUE(closed());
  const std::optional<ItemInfo> saved = item("Rice");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->id, rice.id);
  EXPECT_EQ(saved->salePrice, d("14"));
  EXPECT_FALSE(saved->isActive);
  EXPECT_EQ(items().size(), 1u);
  ASSERT_TRUE(waitUntil([] { return painted("item.Rice").subtitle.endsWith("Inactive"); }));
  const PaintedRow row = painted("item.Rice");
  // An item without a category takes the kind's default when it is edited.
  EXPECT_EQ(row.subtitle,
            QStringLiteral("Goods · ") + isolateLtr("R-1") + QStringLiteral(" · Sales · Inactive"));
  EXPECT_EQ(row.titleColor, themeOf(itemList()).disabledText);  // drawn in the disabled colour
  EXPECT_EQ(row.amount, isolateLtr("14.00 AFN"));
  EXPECT_EQ(row.glyph, LineGlyph::box);
  EXPECT_EQ(row.accent, themeOf(itemList()).scheme.primary);

  // Escape closes an idle dialog and saves nothing.
  open("item.Rice");
  ASSERT_NE(findOfType<ItemDialog>(), nullptr);
  typeText("itemForm.name", "Brown rice");
  pressKey(find("itemForm.name"), Qt::Key_Escape);
  ASSERT_TRUE(closed());
  EXPECT_TRUE(item("Rice").has_value());
}

TEST_F(ItemsScreenTest, ASupplierBringsTheCostFieldAndAScanFillsTheCode) {
  start();
  const Party supplier = addParty(PartyKind::supplier, "Wali Traders", "S-1");
  openItems();
  ASSERT_NE(openNew(), nullptr);
  typeText("itemForm.name", "Sugar");
  EXPECT_EQ(textOf("itemForm.supplierName"), "Usual supplier (optional)");

  tap("itemForm.scan");
  ASSERT_TRUE(waitUntil([] { return exists("scan.typed"); }));
  typeText("scan.typed", "  5901234123457 ");
  tap("scan.ok");
  ASSERT_TRUE(waitUntil([] { return textOf("itemForm.code") == "5901234123457"; }));

  tap("itemForm.supplier");
  const QString row = qs("picker." + supplier.id);
  ASSERT_TRUE(waitUntil([row] { return exists(row); }));
  tap(row);
  ASSERT_TRUE(waitUntil([] { return exists("itemForm.cost"); }));
  EXPECT_EQ(textOf("itemForm.supplierName"), "Wali Traders");
  typeText("itemForm.cost", "0");
  tap("itemForm.save");
  EXPECT_EQ(fieldError("itemForm.cost"), "Enter an amount greater than zero");
  typeText("itemForm.cost", "40");
  // Clearing the supplier hides the cost but keeps it.
  tap("itemForm.supplierClear");
  EXPECT_FALSE(exists("itemForm.cost"));
  tap("itemForm.save");
  ASSERT_TRUE(closed());
  const std::optional<ItemInfo> saved = item("Sugar");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->code, std::optional<std::string>("5901234123457"));
  EXPECT_FALSE(saved->defaultSupplierId.has_value());
  EXPECT_EQ(saved->cost, d("40"));
}

TEST_F(ItemsScreenTest, TwoItemsInUseNeverShareACode) {
  start();
  addItem("Soap", std::string("111"));
  addItem("Old soap", std::string("222"), /*active=*/false);
  openItems();
  ASSERT_NE(openNew(), nullptr);
  typeText("itemForm.name", "Shampoo");
  typeText("itemForm.code", " 111 ");
  tap("itemForm.save");
  ASSERT_TRUE(
      waitUntil([] { return fieldError("itemForm.code") == "This code is already in use"; }));
  EXPECT_NE(findOfType<ItemDialog>(), nullptr);
  EXPECT_FALSE(item("Shampoo").has_value());

  // A code only a switched-off item has is free, and an item in use keeps its own code on edit.
  typeText("itemForm.code", "222");
  EXPECT_EQ(fieldError("itemForm.code"), "");
  tap("itemForm.save");
  ASSERT_TRUE(closed());
  EXPECT_EQ(item("Shampoo")->code, std::optional<std::string>("222"));
  ASSERT_TRUE(waitUntil([] { return listed("item.Soap"); }));
  open("item.Soap");
  typeText("itemForm.price", "15");
  tap("itemForm.save");
  ASSERT_TRUE(closed());
  EXPECT_EQ(item("Soap")->salePrice, d("15"));

  // Switching the old item back on would give "222" to two items in use.
  open("item.Old soap");
  find<QCheckBox>("itemForm.active")->click();
  tap("itemForm.save");
  ASSERT_TRUE(
      waitUntil([] { return fieldError("itemForm.code") == "This code is already in use"; }));
  EXPECT_FALSE(item("Old soap")->isActive);
}

TEST_F(ItemsScreenTest, WithoutAccountsManageTheListIsReadOnly) {
  start();
  addItem("Tea");
  BusinessSummary reader = *container().read(selectedBusinessProvider);
  std::erase(reader.permissions, "accounts.manage");
  ScreenWindow window;
  auto* page = window.setContent(new ItemsPage(container(), *router(), reader));
  ASSERT_TRUE(waitUntil([page] { return listed("item.Tea", page); }));
  EXPECT_FALSE(page->canManage());
  EXPECT_FALSE(exists("items.new", page));
  EXPECT_FALSE(exists("items.starter", page));
  PagedListView* list = itemList(page);
  tapRow(list, itemRow("item.Tea", page));
  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Return);
  pump();
  EXPECT_EQ(findOfType<ItemDialog>(), nullptr);
  // No floating button: the list ends with a margin only.
  EXPECT_LT(list->bottomRoom(), 48);
}

// A catalogue longer than a page is read once and paged from memory: the rows far down come
// without another read, names met twice get "#2", and Enter opens the row chosen by the keyboard.
TEST_F(ItemsScreenTest, ALongCatalogueIsPagedFromOneReadAndOpensFromTheKeyboard) {
  start();
  for (int i = 1; i <= 120; ++i) {
    addItem(QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), std::nullopt,
            true);
  }
  addItem("Item 001");
  openItems();
  PagedListView* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = itemList();
    return list != nullptr && list->model()->rowCount() == 121;
  }));
  PagedListModel* model = pagedModel(list);
  const int readsBefore = model->pagesRead();
  ASSERT_TRUE(scrollToRow(list, 120));
  EXPECT_GT(model->pagesRead(), readsBefore);  // its page was cut from the catalogue read
  const QStringList keys = rowKeys(list);
  EXPECT_TRUE(keys.contains("item.Item 001"));
  EXPECT_TRUE(keys.contains("item.Item 001#2"));
  EXPECT_TRUE(keys.contains("item.Item 120"));
  // The floating button never covers the last row.
  EXPECT_GE(list->bottomRoom(), find("items.new")->height());

  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(QModelIndex());
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  const QString chosen = list->currentIndex().data(PagedListModel::KeyRole).toString();
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return findOfType<ItemDialog>() != nullptr; }));
  // The second row: the second "Item 001" (the ledger orders by name).
  EXPECT_EQ(chosen, "item.Item 001#2");
  EXPECT_EQ(textOf("itemForm.name"), "Item 001");
  findOfType<ItemDialog>()->reject();
  pump();
}

// A catalogue that cannot be read shows the error and Retry; Retry reads it again.
TEST_F(ItemsScreenTest, AFailedReadShowsRetryAndRetryShowsTheRows) {
  start();
  addItem("Tea");
  {
    Sql file(dir_.filePath("quenvar.sqlite").toStdString());
    file.execute("ALTER TABLE ledger_items RENAME TO ledger_items_away");
  }
  openItems();
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("errorRetry.retry")); }));
  EXPECT_EQ(itemList(), nullptr);
  {
    Sql file(dir_.filePath("quenvar.sqlite").toStdString());
    file.execute("ALTER TABLE ledger_items_away RENAME TO ledger_items");
  }
  tap("errorRetry.retry");
  ASSERT_TRUE(waitUntil([] { return listed("item.Tea"); }));
}

}  // namespace
}  // namespace quenvar::testing
