// A party's page over a device-mode business in a real database: the actions each kind and role
// gets, the statement's signs and menus, editing and deleting an entry from its menu, archiving,
// and the whole day of a customer driven through the screens: created, sold to on credit, paid in
// part in dollars at another rate, the sale corrected, the statement read.
#include "entry_fixture.h"
#include "payment_rows.h"

#include "books/ledger_families.h"
#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "ledger/screens/entry_forms/payment_form_screen.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_detail_screen.h"
#include "ledger/screens/parties/statement_rows.h"
#include "ledger/screens/sharing/painted_paper.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/sharing/share_preview.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "support/screens/list_rows.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>

namespace quenvar::testing {
namespace {

class PartyDetailTest : public EntryFormTest {};

QStringList actionKeys() {
  QStringList keys;
  for (const char* key : {"party.charge", "party.invoice", "party.statement", "party.alsoOther",
                          "party.remind", "party.shareStatement", "party.payment", "party.edit",
                          "party.archive"}) {
    if (exists(key)) keys << key;
  }
  return keys;
}

// The statement's list, or null while the page waits for its party (the list is shown with it):
// the waits below poll it from the navigation on.
PagedListView* statementList() {
  const QString key = QStringLiteral("statement.list");
  return exists(key) ? find<PagedListView>(key) : nullptr;
}

// The statement's row of a transaction among the rows read, or -1.
int lineRow(const std::string& transactionId) {
  return rowWhere(statementList(), [&](const QVariant& line) {
    return line.value<StatementLine>().transactionId == transactionId;
  });
}
std::optional<PaintedRow> line(const std::string& transactionId) {
  return paintedRow(statementList(), lineRow(transactionId));
}
bool hasMenu(const std::string& transactionId) {
  const auto row = line(transactionId);
  return row && row->menu;
}

// Opens the menu of the transaction's row and chooses an action in it.
void chooseInMenu(const std::string& transactionId, const char* actionKey) {
  QMenu* menu = openRowMenu(statementList(), lineRow(transactionId));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "entryMenu." + qs(transactionId));
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String(actionKey)) action->trigger();
  }
  menu->close();
  pump();
}

TEST_F(PartyDetailTest, ActionsFollowTheKindAndTheStatementShowsSignsAndMenus) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C 1/2", "0791234567");
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  const TransactionDetails sale = postSale(customer.id, "100", daysAgo(2));
  const TransactionDetails payment =
      postPayment(PartyKind::customer, customer.id, "140", cashAccount("AFN").id);

  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([&] { return exists("party.shareStatement"); }));
  EXPECT_EQ(actionKeys(), QStringList({"party.charge", "party.invoice", "party.statement",
                                       "party.alsoOther", "party.shareStatement", "party.payment",
                                       "party.edit", "party.archive"}));  // an advance: no reminder
  EXPECT_EQ(textOf("party.charge"), "Customer transaction");
  const std::string saleId = sale.summary.id;
  const std::string paymentId = payment.summary.id;
  ASSERT_TRUE(waitUntil([&] { return line(saleId) && line(paymentId); }));
  EXPECT_EQ(line(saleId)->key, "ledger." + qs(sale.summary.number.value_or("")));
  EXPECT_EQ(line(saleId)->amount, isolateLtr("+100.00 AFN"));
  // one minus form on the page: the movement's and the running balance's
  EXPECT_EQ(line(paymentId)->amount, isolateLtr("-140.00 AFN"));
  EXPECT_EQ(line(paymentId)->detail, isolateLtr("-40.00 AFN"));
  EXPECT_TRUE(hasMenu(saleId));

  // Editing a payment opens its correcting form above the page.
  chooseInMenu(paymentId, "entryMenu.edit");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() ==
           qs("/customers/" + customer.id + "/payment?correct=" + payment.summary.id);
  }));
  EXPECT_TRUE(router()->canPop());
  router()->pop();
  ASSERT_TRUE(waitUntil([&] { return line(paymentId).has_value(); }));

  // Deleting it: asked, reversed, struck through and without a menu.
  chooseInMenu(paymentId, "entryMenu.delete");
  ASSERT_TRUE(waitUntil([&] { return exists("deleteEntry.confirm"); }));
  EXPECT_TRUE(find("deleteEntry")->windowTitle().startsWith("Delete entry "));
  typeText("deleteEntry.reason", "  typed twice  ");
  tap("deleteEntry.confirm");
  ASSERT_TRUE(waitUntil([&] { return loadSummary(payment.summary.id).isReversed(); }));
  ASSERT_TRUE(waitUntil([&] { return line(paymentId) && !line(paymentId)->menu; }));
  EXPECT_TRUE(line(paymentId)->struckOut);
  EXPECT_EQ(message(), "Entry deleted");
  // The customer owes 100 now: the reminder is offered.
  ASSERT_TRUE(waitUntil([&] { return exists("party.remind"); }));

  // An open balance cannot be archived; the page stays.
  tap("party.archive");
  tap("confirmAction.confirm");
  EXPECT_TRUE(waitUntil([&] {
    return message() == "Settle the balance before archiving";
  })) << message().toStdString();
  EXPECT_EQ(router()->currentLocation(), qs("/customers/" + customer.id));

  // A supplier: no invoice, no reminder, a purchase; with a zero balance the archive goes through.
  go(qs("/suppliers/" + supplier.id));
  ASSERT_TRUE(waitUntil([&] { return exists("party.charge"); }));
  EXPECT_FALSE(exists("party.invoice"));
  EXPECT_FALSE(exists("party.remind"));
  EXPECT_EQ(textOf("party.charge"), "Purchase on credit");
  // The statement's first page is read after the page is shown.
  EXPECT_TRUE(waitUntil([] { return showsText("No transactions yet"); }));
  tap("party.archive");
  tap("confirmAction.confirm");
  ASSERT_TRUE(waitUntil([&] { return router()->currentLocation() == "/suppliers"; }));
}

// The pictures of the page's icons are drawn ahead while the home page waits
// (PartyDetailScreen::iconsPaintedFirst): every icon the page shows, a customer's or a supplier's,
// at the size and direction it is painted in, is one of them, so the page's first paint draws none.
TEST_F(PartyDetailTest, EveryIconThePageShowsIsAPictureDrawnAhead) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C 1/2", "0791234567");
  const Party supplier = addParty(PartyKind::supplier, "Wali", "S1");
  postSale(customer.id, "100", daysAgo(2));  // owes: the reminder shows too
  struct Case {
    std::string path;
    QStringList shown;
  };
  const Case cases[] = {
      {"/customers/" + customer.id,
       {"party.charge", "party.invoice", "party.statement", "party.alsoOther", "party.remind",
        "party.shareStatement", "party.payment", "party.edit", "party.archive"}},
      {"/suppliers/" + supplier.id,
       {"party.charge", "party.statement", "party.alsoOther", "party.shareStatement",
        "party.payment", "party.edit", "party.archive"}},
  };
  for (const Case& c : cases) {
    go(qs(c.path));
    ASSERT_TRUE(waitUntil([&] {
      return router()->currentLocation() == qs(c.path) && exists("party.shareStatement");
    })) << c.path;
    QWidget* page = router()->currentPage();
    ASSERT_NE(page, nullptr);
    const qreal ratio = page->devicePixelRatioF();
    QSet<qint64> ahead;
    for (const LineIconPicture& icon : PartyDetailScreen::iconsPaintedFirst(themeOf(page))) {
      ahead.insert(drawLineIconAhead(icon, ratio).cacheKey());
    }
    QStringList checked;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(page) || button->icon().isNull()) continue;
      checked << button->objectName();
      EXPECT_TRUE(
          ahead.contains(button->icon().pixmap(button->iconSize(), ratio).cacheKey()))
          << c.path << ": " << button->objectName().toStdString();
    }
    for (const QString& key : c.shown) EXPECT_TRUE(checked.contains(key)) << key.toStdString();
  }
}

// (PartyDetailScreen::glyphsPaintedFirst): the words of the statement's rows that every book has,
// a line's type and its date's month, are among the texts drawn ahead in the rows' fonts, in each
// language, so that their letters in context are not rasterized by the page's first paint.
class PartyRowsGlyphsTest : public PartyDetailTest,
                           public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(PartyRowsGlyphsTest, TheRowsTypesAndMonthsAreAmongTheGlyphsDrawnAhead) {
  {
    start(GetParam());
    const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
    postSale(customer.id, "100", daysAgo(40));
    postSale(customer.id, "5", daysAgo(3));
    go(qs("/customers/" + customer.id));
    ASSERT_TRUE(waitUntil([&] {
      const PagedListModel* model = pagedModel(statementList());
      return model != nullptr && model->recordAt(1) != nullptr;
    }));
    const QuenvarTheme theme = themeOf(router()->currentPage());
    QStringList subtitleWords;
    QStringList titleWords;
    for (const auto& [font, text] : PartyDetailScreen::glyphsPaintedFirst(theme)) {
      if (font == theme.textStyle(TextRole::bodySmall)) subtitleWords += text.split(' ');
      if (font == theme.textStyle(TextRole::bodyLarge)) titleWords += text.split(' ');
    }
    const QString separator = partSeparator(router()->currentPage());
    for (int row = 0; row < 2; ++row) {
      const std::optional<PaintedRow> painted = paintedRow(statementList(), row);
      ASSERT_TRUE(painted.has_value());
      for (const QString& word : painted->title.split(' ')) {
        EXPECT_TRUE(titleWords.contains(word)) << word.toStdString();
      }
      // The date's day and year are digits (drawn ahead with the others), its number a code.
      const QStringList parts = painted->subtitle.split(separator);
      ASSERT_EQ(parts.size(), 3) << painted->subtitle.toStdString();
      const QStringList date = parts[0].split(' ', Qt::SkipEmptyParts);
      ASSERT_EQ(date.size(), 3) << parts[0].toStdString();
      EXPECT_TRUE(subtitleWords.contains(date[1])) << date[1].toStdString();
      for (const QString& word : parts[2].split(' ')) {
        EXPECT_TRUE(subtitleWords.contains(word)) << word.toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DariAndPashto, PartyRowsGlyphsTest,
                         ::testing::Values(AppLanguage::dari, AppLanguage::pashto));

// A device book has no server report: "Statement" makes the statement here, as a PDF to print or
// share, and never leads to a page that can only say that no server is set up.
TEST_F(PartyDetailTest, TheStatementOfADeviceBookIsAPdfMadeHere) {
  start();
  for (PartyKind kind : {PartyKind::customer, PartyKind::supplier}) {
    const bool customer = kind == PartyKind::customer;
    const Party party = addParty(kind, customer ? "Karim" : "Wali", customer ? "C1" : "S1",
                                 std::string("0791234567"));
    const QString location = qs((customer ? "/customers/" : "/suppliers/") + party.id);
    go(location);
    ASSERT_TRUE(waitUntil([&] { return exists("party.statement"); }));
    tap("party.statement");
    ASSERT_TRUE(waitUntil([&] { return exists("share.preview"); }));
    EXPECT_EQ(router()->currentLocation(), location);
    EXPECT_TRUE(exists("share.pdf"));
    EXPECT_EQ(textOf("share.pdf"), "Share PDF");
    EXPECT_TRUE(exists("share.print"));
    EXPECT_FALSE(exists("share.image"));
    EXPECT_TRUE(showsText(customer ? "Karim" : "Wali"));
    tap("share.close");
    ASSERT_TRUE(waitUntil([&] { return !exists("share.preview"); }));
  }
}

// In Dari a long name wraps on the paper: the preview shows the paper whole (the running balance
// and the total on its left edge included), and the first row names the balance carried from
// before, not the form's field.
TEST_F(PartyDetailTest, TheStatementPreviewShowsTheWholePaperOfALongName) {
  start(AppLanguage::dari);
  const Party customer = addParty(PartyKind::customer,
                                  "شرکت تجارتی و خدمات ترانسپورتی برادران عزیزی و شرکای ایشان، "
                                  "نمایندگی‌های کابل، هرات، مزار شریف، قندهار و "
                                  "جلال‌آباد",
                                  "C1", "0791234567");
  postSale(customer.id, "45000", daysAgo(2));
  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([&] { return exists("party.statement"); }));
  tap("party.statement");
  ASSERT_TRUE(waitUntil([&] { return exists("share.paper"); }));
  auto* preview = find<SharePreviewDialog>("share.preview");
  ASSERT_NE(preview, nullptr);
  QWidget* paper = find("share.paper");
  auto* scroll = qobject_cast<QScrollArea*>(paper->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(paper->width(), SharePreviewDialog::kPaperWidth);
  EXPECT_LE(paper->width(), scroll->viewport()->width());
  // Every text on the paper lies inside it, and the picture is as wide as the paper.
  auto* content = findOfType<StatementContent>(paper);
  ASSERT_NE(content, nullptr);
  const PaintedPaper& painted = *content->paper();
  EXPECT_EQ(paper->height(), painted.height());
  for (const PaintedPaper::Text& text : painted.texts()) {
    EXPECT_TRUE(QRectF(0, 0, PaintedPaper::kContentWidth, painted.contentHeight())
                    .contains(text.rect))
        << text.text.toStdString();
  }
  QImage picture;
  picture.loadFromData(preview->picture(), "PNG");
  EXPECT_EQ(picture.width(), qCeil(SharePreviewDialog::kPaperWidth * kSharePixelRatio));
  EXPECT_EQ(picture.height(), qCeil(paper->height() * kSharePixelRatio));
  EXPECT_TRUE(painted.writtenTexts().contains(QString::fromUtf8("بیلانس قبلی")));
  EXPECT_FALSE(painted.writtenTexts().contains(QString::fromUtf8("بیلانس افتتاحیه (اختیاری)")));
  tap("share.close");
}

// A long statement counts every line from its first page: the list spans them all, a line far
// down reads only its page, and every line shows once, in order, with its running balance.
TEST_F(PartyDetailTest, TheStatementCountsEveryLineAndReadsOnlyThePageOfALineFarDown) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const int count = 2 * kStatementPageSize + 20;  // three pages, the last longer than a screen
  std::vector<std::string> ids;  // oldest first; sale i brings the balance to i + 1
  for (int i = 0; i < count; ++i)
    ids.push_back(postSale(customer.id, "1", daysAgo(count - i)).summary.id);
  const auto balanceText = [](int i) { return isolateLtr(QString::number(i + 1) + ".00 AFN"); };
  const auto model = [] { return pagedModel(statementList()); };

  go(qs("/customers/" + customer.id));
  // The header stands above the rows; the newest line is the first.
  ASSERT_TRUE(waitUntil([&] { return line(ids[count - 1]).has_value(); }));
  EXPECT_EQ(model()->rowCount(), count);
  EXPECT_EQ(lineRow(ids[count - 1]), 0);
  EXPECT_EQ(line(ids[count - 1])->detail, balanceText(count - 1));
  EXPECT_EQ(lineRow(ids[0]), -1);  // the oldest page is not read yet
  EXPECT_TRUE(waitUntil([&] { return exists("party.shareStatement"); }));  // with the party

  // The oldest line, at the end, reads its page alone: the middle page is not read.
  const int readBefore = model()->pagesRead();
  ASSERT_TRUE(scrollToRow(statementList(), count - 1));
  EXPECT_EQ(model()->pagesRead(), readBefore + 1);
  EXPECT_EQ(lineRow(ids[0]), count - 1);
  EXPECT_EQ(line(ids[0])->detail, balanceText(0));
  ASSERT_TRUE(scrollToRow(statementList(), kStatementPageSize));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lineRow(ids[i]), count - 1 - i);
    EXPECT_EQ(line(ids[i])->detail, balanceText(i));
  }

  // A posting while the older pages are shown: the list is read again from the newest page, with
  // the new line on top and every line once.
  const TransactionDetails latest = postSale(customer.id, "1", today());
  invalidateLedger(container(), businessId_);  // as every writer does after its write
  ASSERT_TRUE(waitUntil([&] { return lineRow(latest.summary.id) == 0; }));
  EXPECT_EQ(line(latest.summary.id)->detail, balanceText(count));
  EXPECT_EQ(model()->rowCount(), count + 1);
  const QStringList keys = rowKeys(statementList());
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
}

// The payment form is made ahead once the page has been read a moment, not before; a supplier's
// page makes the supplier's form, which "Pay supplier" then shows.
TEST_F(PartyDetailTest, ThePaymentFormIsMadeAheadOnceThePageIsRead) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  postSale(customer.id, "1", daysAgo(1));
  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([] { return exists("party.payment") && statementList() != nullptr; }));
  // (The page's wait runs on the harness's virtual clock: moved by the whole wait at once, as a
  // held timer's real period would make two shorter moves look like a restart.)
  const auto wait = std::chrono::milliseconds(PartyDetailScreen::kPreparePaymentMs);
  EXPECT_EQ(router()->preparedPage(), nullptr);
  advanceTimers(wait, router()->currentPage());
  EXPECT_NE(qobject_cast<PaymentFormScreen*>(router()->preparedPage()), nullptr);

  const Party supplier = addParty(PartyKind::supplier, "Nasir", "S1", "0700000000");
  go(qs("/suppliers/" + supplier.id));
  ASSERT_TRUE(waitUntil([] { return exists("party.payment"); }));
  EXPECT_EQ(router()->preparedPage(), nullptr) << "the customer's form went with its page";
  advanceTimers(wait, router()->currentPage());
  QPointer<QWidget> form = router()->preparedPage();
  ASSERT_NE(qobject_cast<PaymentFormScreen*>(form.data()), nullptr);
  tap("party.payment");
  EXPECT_EQ(router()->currentPage(), form.data());
  EXPECT_EQ(router()->currentLocation(), qs("/suppliers/" + supplier.id + "/payment"));
}

// The party's details that come before the statement's first page wait for it (the header laid out
// and painted once, with the rows): the page shows both together when the first page comes within
// the wait, and the party alone when the wait ends first. The party is read ahead, so it comes at
// once, and the statement waits behind a held database; the wait is lengthened, so that only the
// harness's clock ends it.
TEST_F(PartyDetailTest, ThePartyWaitsForTheFirstRowsAndShowsAloneWhenTheyAreSlow) {
  start();
  struct LongWait {
    LongWait() { PartyDetailScreen::setStatementWait(std::chrono::hours(1)); }
    ~LongWait() {
      PartyDetailScreen::setStatementWait(
          std::chrono::milliseconds(PartyDetailScreen::kStatementWaitMs));
    }
  } longWait;
  const auto header = [] { return exists("party.charge"); };

  // A customer of its own for each case: nothing of the other's page is kept to come at once.
  for (const bool rowsComeInTime : {true, false}) {
    SCOPED_TRACE(rowsComeInTime ? "rows within the wait" : "rows after the wait");
    const Party customer = addParty(PartyKind::customer, rowsComeInTime ? "Karim" : "Wali",
                                    rowsComeInTime ? "C1" : "C2", "0791234567");
    const std::string saleId = postSale(customer.id, "100", daysAgo(2)).summary.id;
    const QString path = qs("/customers/" + customer.id);
    const auto rows = [&] { return statementList() != nullptr && line(saleId).has_value(); };
    go("/customers");
    ASSERT_TRUE(readAhead(customer));
    DatabaseHold hold(*root_->database());
    go(path);
    ASSERT_EQ(router()->currentLocation(), path);
    auto* wait = router()->currentPage()->findChild<QTimer*>("party.statementWait");
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isActive());
    EXPECT_FALSE(header());  // held: the page still shows its waiting state
    EXPECT_FALSE(rows());
    if (rowsComeInTime) {
      hold.release();
      // The first of the two to show: both, in the same turn.
      ASSERT_TRUE(waitUntil([&] { return header() || rows(); }));
      EXPECT_TRUE(header());
      EXPECT_TRUE(rows());
      EXPECT_FALSE(wait->isActive());
    } else {
      EXPECT_EQ(advanceTimers(std::chrono::hours(1), wait), 1);
      EXPECT_TRUE(header());
      EXPECT_FALSE(rows());
      EXPECT_FALSE(exists("party.shareStatement"));  // waits for the statement, as before
      hold.release();
      ASSERT_TRUE(waitUntil(rows));
      EXPECT_TRUE(header());
      EXPECT_TRUE(waitUntil([] { return exists("party.shareStatement"); }));
    }
  }
}

// The PDF and the shared picture hold the whole statement, not the page on the screen.
TEST_F(PartyDetailTest, ThePdfAndTheSharedPictureHoldTheWholeStatement) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  const int count = kStatementPageSize + 3;
  std::vector<QString> numbers;  // oldest first
  for (int i = 0; i < count; ++i) {
    const TransactionDetails sale = postSale(customer.id, "1", daysAgo(count - i));
    numbers.push_back(isolateLtr(qs(sale.summary.number.value_or(""))));
  }
  // The texts written on the painted paper that hold `text`.
  const auto labelsOnPaper = [](const QString& text) {
    int labels = 0;
    const auto* paper = dynamic_cast<PaperView*>(find("share.statement"));
    if (paper == nullptr || !paper->paper()) return -1;
    for (const QString& written : paper->paper()->writtenTexts()) {
      if (written.contains(text)) ++labels;
    }
    return labels;
  };
  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([&] { return exists("party.statement"); }));
  ASSERT_EQ(rowKeys(statementList()).size(), kStatementPageSize);
  for (const char* action : {"party.statement", "party.shareStatement"}) {
    SCOPED_TRACE(action);
    tap(action);
    ASSERT_TRUE(waitUntil([&] { return exists("share.statement"); }));
    EXPECT_EQ(labelsOnPaper(QStringLiteral("INV-")), count);
    EXPECT_EQ(labelsOnPaper(numbers.front()), 1);  // the oldest line, not on the page
    EXPECT_EQ(labelsOnPaper(numbers.back()), 1);
    tap("share.close");
    ASSERT_TRUE(waitUntil([&] { return !exists("share.preview"); }));
  }
}

TEST_F(PartyDetailTest, EditingAnInvoiceOrAnOffsetIsRefusedWithAMessage) {
  start();
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
  InvoiceInput invoice;
  invoice.date = today();
  invoice.customerId = customer.id;
  invoice.clientRequestId = uuid::v4();
  InvoiceLineInput line;
  line.description = "Tea";
  line.quantity = Decimal(2);
  line.unitPrice = Decimal(30);
  for (const CategoryInfo& category : runToCompletion(ledger()->categories(businessId_))) {
    if (category.name == "Sales") line.categoryId = category.id;
  }
  invoice.lines.push_back(line);
  const TransactionDetails posted = runToCompletion(ledger()->recordInvoice(businessId_, invoice));
  go(qs("/customers/" + customer.id));
  ASSERT_TRUE(waitUntil([&] { return hasMenu(posted.summary.id); }));
  chooseInMenu(posted.summary.id, "entryMenu.edit");
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_EQ(message(), "This kind of entry cannot be edited. Delete it and record it again.");
  EXPECT_EQ(router()->currentLocation(), qs("/customers/" + customer.id));
}

TEST_F(PartyDetailTest, TheWholeLoopThroughTheScreens) {
  start();
  // Dollars (active like every currency of the catalogue until switched off): an account, and
  // today's rate, which differs from the one the sale is made at.
  addCashAccount("Dollar box", "USD");
  {
    std::shared_ptr<AppDatabase> db = root_->database();
    EngineDeviceLedger device(*db);
    runToCompletion(device.setRate(businessId_, "USD", today(), Decimal::parse("72")));
  }

  // A dollar customer through the party form.
  go("/customers/new");
  typeText("party.name", "Sam");
  typeText("party.phone", "0701234567");
  ASSERT_TRUE(waitUntil([&] { return find<QComboBox>("party.currency")->findText("USD") >= 0; }));
  pickInCombo(find<QComboBox>("party.currency"), "USD");
  tap("party.save");
  ASSERT_TRUE(waitUntil([&] { return exists("party.charge"); }));
  const QString page = router()->currentLocation();
  const std::string customerId = page.section('/', 2).toStdString();

  // Sell on credit at 70 a dollar.
  tap("party.charge");
  ASSERT_TRUE(waitUntil([&] { return exists("op.rate"); }));
  typeText("op.amount", "100");
  typeText("op.rate", "70");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == page && exists("party.payment");
  }));
  const auto sales = standing("Sale");
  ASSERT_EQ(sales.size(), 1u);
  const QString allocation = "pay.alloc." + qs(sales[0].number.value_or(""));

  // A partial payment of 40 dollars at today's 72, kept as an advance.
  tap("party.payment");
  ASSERT_TRUE(waitUntil([&] {
    return exists("pay.amount") && hasAllocationRow(allocation) && accountChosen();
  }));
  EXPECT_EQ(find<QComboBox>("pay.cash")->currentText(), "Dollar box (USD)");
  typeText("pay.amount", "40");
  EXPECT_EQ(allocationText(allocation), "40");
  typeAllocation(allocation, "");
  tap("pay.save");
  ASSERT_TRUE(waitUntil([&] { return standing("CustomerPayment").size() == 1; }));

  // Correct the sale to 120 from its statement row.
  ASSERT_TRUE(waitUntil([&] { return hasMenu(sales[0].id); }));
  chooseInMenu(sales[0].id, "entryMenu.edit");
  ASSERT_TRUE(waitUntil([&] { return exists("op.amount") && textOf("op.amount") == "100"; }))
      << router()->currentLocation().toStdString() << " " << message().toStdString();
  EXPECT_EQ(textOf("op.rate"), "70");
  typeText("op.amount", "120");
  tap("op.save");
  ASSERT_TRUE(waitUntil([&] { return loadSummary(sales[0].id).isReversed(); }));

  // The statement: the page's balance is the engine's, and so is the last running balance.
  ASSERT_TRUE(waitUntil([&] {
    return router()->currentLocation() == page && exists("party.balance");
  }));
  const Party engine = runToCompletion(ledger()->party(businessId_, PartyKind::customer, customerId));
  EXPECT_EQ(engine.currencyCode, "USD");
  EXPECT_EQ(engine.balance, Decimal::parse("80"));
  ASSERT_TRUE(waitUntil([&] {
    auto* balance = find<MoneyText>("party.balance");
    return balance != nullptr && balance->amount() == engine.balance;
  }));
  const LedgerData statement =
      runToCompletion(ledger()->partyLedger(businessId_, PartyKind::customer, customerId));
  EXPECT_EQ(statement.lines.back().balance, engine.balance);
  const auto standingSales = standing("Sale");
  ASSERT_EQ(standingSales.size(), 1u);
  EXPECT_EQ(standingSales[0].amount, Decimal::parse("120"));
  EXPECT_EQ(standingSales[0].exchangeRate, Decimal::parse("70"));
  EXPECT_EQ(standing("CustomerPayment").at(0).exchangeRate, Decimal::parse("72"));
}

}  // namespace
}  // namespace quenvar::testing
