// The sale invoice form over a device-mode business in a real database file: an invoice with two
// lines, a line discount, tax and a partial payment posts one sale and one payment; the same save
// pressed twice and sent again posts nothing twice; a walk-in sale sends no paid amount; scanned
// codes add or merge lines and a new code becomes a catalogue item, also when the form is left
// while it is saved; a catalogue that cannot be read is said, not taken for an empty one; a
// travel line keeps no travel date until one is picked.
#include "ledger/screens/ledger_fixture.h"

#include "books/ledger_families.h"
#include "database/app_database.h"
#include "invoicing/invoice_settings.h"
#include "invoicing/screens/invoice_form_screen.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/date_field.h"
#include "ui/forms/show_message.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <future>

namespace quenvar::testing {
namespace {

class InvoiceFormTest : public LedgerScreenTest {
 protected:
  // A second connection to the application's database file.
  Sql& file() {
    if (!file_) file_ = std::make_unique<Sql>(dir_.filePath("quenvar.sqlite").toStdString());
    return *file_;
  }
  std::int64_t countOf(const std::string& type) {
    return file()
        .selectSingle("SELECT count(*) AS n FROM ledger_transactions WHERE type = ?", {type})
        .integer("n");
  }
  void TearDown() override {
    file_.reset();
    LedgerScreenTest::TearDown();
  }
  std::unique_ptr<Sql> file_;
  InvoiceFormScreen* form() { return findOfType<InvoiceFormScreen>(); }
  // Opens a walk-in invoice.
  void openInvoice() {
    go(QStringLiteral("/transactions/invoice"));
    ASSERT_TRUE(waitUntil([] { return exists("invoice.walkIn"); }));
    tap("invoice.walkIn");
  }
  // Scans `code` as a USB scanner types it.
  static void typeScan(const QString& code) {
    tap("invoice.scan");
    ASSERT_TRUE(waitUntil([] { return exists("scan.typed"); }));
    typeText("scan.typed", code);
    pressKey(find("scan.typed"), Qt::Key_Return);
  }
  void addTypedLine(int index, const char* description, const char* qty, const char* price,
                    const char* discount = "") {
    tap("invoice.addLine");
    ASSERT_TRUE(waitUntil([] { return exists("itemPicker.typed"); }));
    tap("itemPicker.typed");
    const QString prefix = QStringLiteral("invoice.line.%1.").arg(index);
    ASSERT_TRUE(waitUntil([&] { return exists(prefix + "qty"); }));
    typeText(prefix + "description", description);
    typeText(prefix + "qty", qty);
    typeText(prefix + "price", price);
    if (*discount) typeText(prefix + "discount", discount);
  }
  void enableTax(const char* rate) {
    InvoiceSettings settings;
    settings.taxEnabled = true;
    settings.taxRate = Decimal::parse(rate);
    InvoiceSettingsStore::writeWith(file(), businessId_, settings);
  }
};

TEST_F(InvoiceFormTest, TwoLinesDiscountTaxAndPartPaymentPostOneSaleAndOnePayment) {
  start();
  const Party karim = addParty(PartyKind::customer, "Karim", "C-1", "0791234567");
  enableTax("5");
  go(QStringLiteral("/transactions/invoice?customer=") + qs(karim.id));
  ASSERT_TRUE(waitUntil([] { return exists("invoice.addLine"); }));
  ASSERT_TRUE(waitUntil([] { return textOf("invoice.tax") == "5"; }));  // prefilled once
  EXPECT_FALSE(exists("invoice.customer"));  // the route named the customer

  addTypedLine(0, "Rice", "2", "100", "10");
  addTypedLine(1, "Tea", "1.5", "40");
  EXPECT_EQ(textOf("invoice.subtotal"), isolateLtr("250.00 AFN"));  // 190 + 60
  EXPECT_EQ(textOf("invoice.taxAmount"), isolateLtr("12.50 AFN"));
  EXPECT_EQ(textOf("invoice.total"), isolateLtr("262.50 AFN"));
  typeText("invoice.paid", "100");
  ASSERT_TRUE(waitUntil([] { return textOf("invoice.remaining").contains("162.50"); }));

  const InvoiceInput sent = invoiceInput(form()->draft(), {}, form()->clientRequestId(),
                                         form()->paymentRequestId());
  EXPECT_TRUE(sent.cashAccountId.has_value());
  tapTwice("invoice.save");  // a second press while saving starts nothing
  ASSERT_TRUE(waitUntil([this] { return router()->currentLocation().startsWith("/transactions/0"); }));
  EXPECT_EQ(countOf("Sale"), 1);
  EXPECT_EQ(countOf("CustomerPayment"), 1);
  const std::string saleId = router()->currentLocation().mid(QStringLiteral("/transactions/").size()).toStdString();
  auto details = runToCompletion(ledger()->transaction(businessId_, saleId));
  ASSERT_TRUE(details.invoice.has_value());
  EXPECT_EQ(details.invoice->total, Decimal::parse("262.5"));
  EXPECT_EQ(details.invoice->lines.size(), 2u);

  // The same request again (the identifiers the form keeps for a retry) records nothing new.
  InvoiceInput again = sent;
  again.date = details.summary.date;
  auto repeated = runToCompletion(ledger()->recordInvoice(businessId_, again));
  EXPECT_EQ(repeated.summary.id, saleId);
  EXPECT_EQ(countOf("Sale"), 1);
  EXPECT_EQ(countOf("CustomerPayment"), 1);
}

TEST_F(InvoiceFormTest, WalkInSaleSendsNoPaidAmountAndPostsNoPayment) {
  start();
  go(QStringLiteral("/transactions/invoice"));
  ASSERT_TRUE(waitUntil([] { return exists("invoice.walkIn"); }));
  tap("invoice.save");  // neither a customer nor walk-in: nothing posted
  tap("invoice.walkIn");
  ASSERT_TRUE(waitUntil([] { return exists("invoice.walkInName"); }));
  EXPECT_FALSE(exists("invoice.paid"));
  addTypedLine(0, "Photocopy", "10", "5");
  typeText("invoice.walkInName", "Ahmad");
  const InvoiceInput sent = invoiceInput(form()->draft(), {}, form()->clientRequestId(),
                                         form()->paymentRequestId());
  EXPECT_FALSE(sent.paidAmount || sent.paymentRequestId || sent.customerId);
  EXPECT_TRUE(sent.cashAccountId.has_value());
  EXPECT_EQ(sent.walkInName, "Ahmad");
  tap("invoice.save");
  ASSERT_TRUE(waitUntil([this] { return router()->currentLocation().startsWith("/transactions/0"); }));
  EXPECT_EQ(countOf("Sale"), 1);
  EXPECT_EQ(countOf("CustomerPayment"), 0);
}

// A travel agency's line shows "Travel date" with no date until one is picked; what is shown is
// what is kept: no date, or the date picked.
TEST_F(InvoiceFormTest, ATravelLineKeepsNoTravelDateUntilOneIsPicked) {
  start();
  InvoiceSettings travel;
  travel.businessType = BusinessType::travel;
  InvoiceSettingsStore::writeWith(file(), businessId_, travel);
  for (const bool pick : {false, true}) {
    SCOPED_TRACE(pick ? "picked" : "not picked");
    openInvoice();
    addTypedLine(0, "Kabul - Dubai", "1", "12000");
    auto* field = find<DateField>("invoice.line.0.travelDate");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->hasDate());
    EXPECT_TRUE(field->text().isEmpty());
    std::optional<std::chrono::year_month_day> picked;
    if (pick) {
      tap(field->button());
      ASSERT_TRUE(waitUntil([] { return exists("shamsiPicker.day.15"); }));
      tap("shamsiPicker.day.15");
      tap("shamsiPicker.ok");
      ASSERT_TRUE(waitUntil([field] { return field->hasDate(); }));
      EXPECT_FALSE(field->text().isEmpty());
      picked = field->date();
      EXPECT_EQ(form()->draft().lines.at(0).travelDate, picked);
    }
    tap("invoice.save");
    ASSERT_TRUE(
        waitUntil([this] { return router()->currentLocation().startsWith("/transactions/0"); }));
    const std::string saleId =
        router()->currentLocation().mid(QStringLiteral("/transactions/").size()).toStdString();
    auto details = runToCompletion(ledger()->transaction(businessId_, saleId));
    ASSERT_TRUE(details.invoice.has_value());
    ASSERT_EQ(details.invoice->lines.size(), 1u);
    EXPECT_EQ(details.invoice->lines.front().travelDate, picked);
  }
}

TEST_F(InvoiceFormTest, ThePickerKeepsTheSearchEnterAddsAndEveryLineKeepsItsTotal) {
  start();
  ItemInput rice;
  rice.name = "Rice";
  rice.kind = "Goods";
  rice.salePrice = Decimal(100);
  rice.priceCurrencyCode = "AFN";
  runToCompletion(ledger()->saveItem(businessId_, rice, uuid::v7(), std::nullopt));
  go(QStringLiteral("/transactions/invoice"));
  ASSERT_TRUE(waitUntil([] { return exists("invoice.walkIn"); }));
  tap("invoice.walkIn");
  // Tax is off in the invoice settings: no field, and the form says where it is turned on.
  EXPECT_FALSE(exists("invoice.tax"));
  EXPECT_EQ(textOf("invoice.taxOff"),
            "Tax is off. Turn on \"Use tax on invoices\" in Settings › Invoices and printing.");

  // Enter in the search adds the first item it lists.
  tap("invoice.addLine");
  ASSERT_TRUE(waitUntil([] { return exists("itemPicker.Rice"); }));
  typeText("itemPicker.search", "ric");
  pressKey(find("itemPicker.search"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.0.qty"); }));
  EXPECT_FALSE(exists("itemPicker"));
  EXPECT_EQ(textOf("invoice.line.0.price"), "100");
  EXPECT_EQ(textOf("invoice.line.0.amount"), isolateLtr("100.00 AFN"));

  // A line of one's own starts with what was searched; the first line keeps its total.
  tap("invoice.addLine");
  ASSERT_TRUE(waitUntil([] { return exists("itemPicker.typed"); }));
  typeText("itemPicker.search", "Cement bag");
  tap("itemPicker.typed");
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.1.description"); }));
  EXPECT_EQ(textOf("invoice.line.1.description"), "Cement bag");
  EXPECT_EQ(textOf("invoice.line.0.amount"), isolateLtr("100.00 AFN"));
  typeText("invoice.line.1.qty", "2");
  typeText("invoice.line.1.price", "40");
  EXPECT_EQ(textOf("invoice.line.0.amount"), isolateLtr("100.00 AFN"));
  EXPECT_EQ(textOf("invoice.line.1.amount"), isolateLtr("80.00 AFN"));
  EXPECT_EQ(textOf("invoice.total"), isolateLtr("180.00 AFN"));

  // Enter with a search that lists nothing adds it as a line of one's own.
  tap("invoice.addLine");
  ASSERT_TRUE(waitUntil([] { return exists("itemPicker.typed"); }));
  typeText("itemPicker.search", "Sugar");
  pressKey(find("itemPicker.search"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.2.description"); }));
  EXPECT_EQ(textOf("invoice.line.2.description"), "Sugar");
}

TEST_F(InvoiceFormTest, ScannedCodesAddOrMergeLinesAndANewCodeIsSaved) {
  start();
  ItemInput oil;
  oil.name = "Cooking oil";
  oil.kind = "Goods";
  oil.unit = "litre";
  oil.code = "6291";
  oil.salePrice = Decimal(120);
  oil.priceCurrencyCode = "AFN";
  runToCompletion(ledger()->saveItem(businessId_, oil, uuid::v7(), std::nullopt));
  openInvoice();

  auto scanOnce = [](const QString& code, const QString& button) {
    typeScan(code);
    ASSERT_TRUE(waitUntil([] { return exists("scanLine.add"); }));
    if (exists("scanLine.name")) typeText("scanLine.name", "Lipton 100g");
    if (exists("scanLine.price") && textOf("scanLine.price").isEmpty())
      typeText("scanLine.price", "80");
    tap(button);
    ASSERT_TRUE(waitUntil([] { return !exists("scanLine.add"); }));
  };
  scanOnce(" 6291 ", "scanLine.add");
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.0.qty"); }));
  EXPECT_EQ(textOf("invoice.line.0.price"), "120");
  scanOnce("6291", "scanLine.add");  // same item, unit and price: merged
  ASSERT_TRUE(waitUntil([] { return textOf("invoice.line.0.qty") == "2"; }));
  EXPECT_FALSE(exists("invoice.line.1.qty"));

  scanOnce("NEW-1", "scanLine.add");  // unknown: a new product, saved to the catalogue
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.1.qty"); }));
  auto items = runToCompletion(ledger()->items(businessId_));
  auto saved = std::find_if(items.begin(), items.end(), [](const ItemInfo& i) { return i.code == "NEW-1"; });
  ASSERT_NE(saved, items.end());
  EXPECT_EQ(saved->name, "Lipton 100g");
  EXPECT_FALSE(saved->isService);
  EXPECT_EQ(saved->priceCurrencyCode, "AFN");
}

TEST_F(InvoiceFormTest, LeavingTheFormWhileANewProductIsSavedStillSavesIt) {
  start();
  openInvoice();
  typeScan("NEW-2");
  ASSERT_TRUE(waitUntil([] { return exists("scanLine.name"); }));
  typeText("scanLine.name", "Green tea");
  typeText("scanLine.price", "45");
  // The database's worker is held, so the product's save waits while the form goes away.
  std::promise<void> release;
  std::shared_future<void> held = release.get_future().share();
  QCoro::Task<void> holding =
      container().read(databaseProvider)->run([held](Sql&) { held.wait(); });
  tap("scanLine.add");
  go(QStringLiteral("/transactions"));
  ASSERT_TRUE(waitUntil([this] { return form() == nullptr; }));
  release.set_value();
  runToCompletion(std::move(holding));
  auto saved = [this] {
    auto items = runToCompletion(ledger()->items(businessId_));
    return std::any_of(items.begin(), items.end(),
                       [](const ItemInfo& i) { return i.code == "NEW-2"; });
  };
  EXPECT_TRUE(waitUntil(saved));
}

TEST_F(InvoiceFormTest, AnUnreadableCatalogueSaysSoInsteadOfOfferingANewProduct) {
  start();
  openInvoice();
  file().execute("ALTER TABLE ledger_items RENAME TO ledger_items_away");
  container().invalidate(itemsProvider(businessId_));
  typeScan("6291");
  ASSERT_TRUE(waitUntil([] {
    auto* bar = findOfType<SnackBar>();
    return bar != nullptr &&
           bar->message() ==
               "Your items could not be read, so the barcode was not looked up. Try again.";
  }));
  EXPECT_FALSE(exists("scanLine.add"));
  EXPECT_FALSE(exists("invoice.line.0.qty"));
}

TEST_F(InvoiceFormTest, SalesByItemListsWhatTheInvoicesSold) {
  start();
  go(QStringLiteral("/reports/item-sales"));
  ASSERT_TRUE(waitUntil([] { return exists("itemSales.empty"); }));
  go(QStringLiteral("/transactions/invoice"));
  ASSERT_TRUE(waitUntil([] { return exists("invoice.walkIn"); }));
  tap("invoice.walkIn");
  addTypedLine(0, "Rice", "3", "100");
  tap("invoice.save");
  ASSERT_TRUE(waitUntil([this] { return router()->currentLocation().startsWith("/transactions/0"); }));
  go(QStringLiteral("/reports/item-sales"));
  ASSERT_TRUE(waitUntil([] { return exists("itemSales.Rice"); }));
  EXPECT_TRUE(textOf(find("subtitle", find("itemSales.Rice"))).contains("3"));
  EXPECT_EQ(textOf(findOfType<MoneyText>(find("itemSales.Rice"))), isolateLtr("300.00 AFN"));
}

}  // namespace
}  // namespace quenvar::testing
