// Pictures, the share preview, the party picker and quick entry over real widgets: the shared
// file's name and PNG at 2.5x, one capture per press, the receipt's lines, a Dari statement drawn
// right to left with its amounts left to right, the picker's recent-use order and its 250 ms
// pause, and the quick entries each set of rights allows.
#include "ledger_fixture.h"

#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/sharing/painted_paper.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/texts/ledger_share_texts.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "support/test_values.h"
#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using std::chrono::year_month_day;

constexpr year_month_day kToday{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{10}};

// A registry whose share and printing channels record what they were asked.
struct RecordingChannels {
  std::shared_ptr<ChannelRegistry> registry = std::make_shared<ChannelRegistry>();
  std::vector<std::pair<std::string, Json>> calls;
  RecordingChannels() {
    for (const char* channel : {channels::kShare, channels::kPrinting, channels::kUrlLauncher}) {
      registry->registerChannel(channel, [this, channel](const std::string& method, const Json& args) {
        calls.emplace_back(std::string(channel) + " " + method, args);
        return Json{{"status", "success"}, {"launched", false}};
      });
    }
  }
};

// The text layer of a PDF, as a reader of it finds it (pdftotext, else Qt's PDF reader).
QString pdfText(const QString& path) {
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    if (process.waitForFinished(120000) && process.exitCode() == 0) {
      return QString::fromUtf8(process.readAllStandardOutput());
    }
  }
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None) return {};
  QString text;
  for (int page = 0; page < document.pageCount(); ++page) {
    text += document.getAllText(page).text() + QLatin1Char('\n');
  }
  return text;
}

// While it lives, a file written by this process may not grow past `bytes` (a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

BusinessSummary shop() { return BusinessSummary::device("b1", "Shop", "AFN"); }

Party customer(const char* code) {
  Party p;
  p.id = "c1";
  p.kind = PartyKind::customer;
  p.code = code;
  p.name = "کریم";
  p.currencyCode = "AFN";
  p.balance = dec("300");
  return p;
}

LedgerData statement() {
  LedgerData data;
  data.currencyCode = "AFN";
  data.openingBalance = dec("0");
  auto line = [](const char* id, std::optional<std::string> number, const char* type,
                 const char* debit, const char* credit, const char* balance, bool reversed) {
    StatementLine l;
    l.date = kToday;
    l.transactionId = id;
    l.number = std::move(number);
    l.type = type;
    l.debit = dec(debit);
    l.credit = dec(credit);
    l.balance = dec(balance);
    l.isReversed = reversed;
    return l;
  };
  const StatementLine sale = line("t1", "S-1", "Sale", "350.5", "0", "350.5", false);
  const StatementLine paid = line("t2", "P-1", "CustomerPayment", "0", "50.5", "300", false);
  const StatementLine cancelled = line("t3", std::nullopt, "Sale", "10", "0", "300", true);
  data.lines = {sale, paid, cancelled};
  data.closingBalance = dec("300");
  return data;
}

class ShareScreensTest : public LedgerScreenTest {};

TEST_F(ShareScreensTest, ADariStatementIsSharedAsOnePngAt2point5PerPress) {
  ScreenWindow window(AppLanguage::dari, Brightness::dark);
  RecordingChannels channels;
  const DisplayOptions fa{.language = AppLanguage::dari};
  auto* content = new StatementContent(fa, shop(), customer("A 1/2"), statement(), kToday);
  const QString name = qs(pictureFileName(PictureKind::statement, "A 1/2"));
  EXPECT_EQ(name, "Tolumbra-statement-A-1-2.png");
  auto* dialog = new SharePreviewDialog(channels.registry, content, name,
                                        texts::ledgerShare::statement, window.window());
  dialog->show();
  pump();

  // Right to left, with each amount inside a left-to-right isolate, struck through when reversed.
  EXPECT_EQ(content->layoutDirection(), Qt::RightToLeft);
  const PaintedPaper& paper = *content->paper();
  EXPECT_EQ(paper.direction(), Qt::RightToLeft);
  const QStringList shown = paper.writtenTexts();
  EXPECT_TRUE(shown.contains(isolateLtr(qs(formatMoney(fa, dec("-50.5"), "AFN", true)))));
  EXPECT_TRUE(shown.contains(isolateLtr("۳۵۰٫۵۰ AFN")));
  int struck = 0;
  for (const PaintedPaper::Text& text : paper.texts()) {
    if (!text.rule && paper.fonts()[static_cast<std::size_t>(text.font)].strikeOut()) ++struck;
  }
  EXPECT_EQ(struck, 1);
  // The type of a line stands on the right, its amounts to its left; all inside the paper.
  const auto at = [&](const QString& text) {
    for (const PaintedPaper::Text& placed : paper.texts()) {
      if (placed.text == text) return placed.rect;
    }
    return QRectF();
  };
  const QRectF type = at(qs(transactionTypeLabel(lookupAppLocalizations(AppLanguage::dari), "Sale")));
  const QRectF moved = at(isolateLtr(qs(formatMoney(fa, dec("-50.5"), "AFN", true))));
  EXPECT_GT(type.left(), moved.right());
  for (const PaintedPaper::Text& placed : paper.texts()) {
    EXPECT_TRUE(QRectF(0, 0, PaintedPaper::kContentWidth, paper.contentHeight())
                    .contains(placed.rect))
        << placed.text.toStdString();
  }

  // Two presses before the first capture ran: one capture and one share.
  QCoro::Task<void> first = dialog->share();
  EXPECT_FALSE(find<QPushButton>("share.image", dialog)->isEnabled());
  QCoro::Task<void> second = dialog->share();
  ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
  ASSERT_EQ(channels.calls.size(), 1u);
  EXPECT_EQ(channels.calls[0].first, "quenvar/share shareFiles");
  const Json file = channels.calls[0].second["files"][0];
  EXPECT_EQ(file["mimeType"], "image/png");
  EXPECT_EQ(file["name"], name.toStdString());
  const QString path = QString::fromStdString(file["path"].get<std::string>());
  EXPECT_TRUE(path.endsWith("/share/" + name));
  QImage picture(path);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), dialog->paper()->size() * 2.5);
  // White paper with dark text also in the dark theme.
  EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white));
  picture.save(QStringLiteral("/tmp/ledger1_statement_fa.png"));

  tap("share.print", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 2 && !dialog->busy(); }));
  EXPECT_EQ(channels.calls[1].first, "quenvar/printing layoutPdf");
  EXPECT_EQ(channels.calls[1].second["name"], "Tolumbra-statement-A-1-2");
  QFile pdf(QString::fromStdString(channels.calls[1].second["path"].get<std::string>()));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  delete dialog;
}

TEST_F(ShareScreensTest, ReceiptLinesAndBothSides) {
  ScreenWindow window;
  const DisplayOptions en{.language = AppLanguage::english, .latinDigits = true};
  TransactionSummary sale;
  sale.id = "t-1";
  sale.type = "Sale";
  sale.status = "Reversed";
  sale.saleKind = "Goods";
  sale.date = kToday;
  sale.currencyCode = "AFN";
  sale.amount = dec("1000");
  sale.customerName = "Karim";
  sale.supplierName = "Wholesale";
  auto* receipt = window.setContent(
      new ReceiptContent(en, shop(), sale, SaleBreakdown{dec("1000"), dec("0"), dec("600")}));
  QStringList shown = textsIn(receipt);
  EXPECT_TRUE(shown.contains("Reversed"));
  EXPECT_TRUE(shown.contains("Customer"));
  EXPECT_FALSE(shown.contains("Supplier"));       // the customer's name stands for the party
  EXPECT_FALSE(shown.contains("Supplier's share"));  // a goods sale shows the customer nothing more
  EXPECT_FALSE(shown.contains("Number"));
  EXPECT_EQ(qs(pictureFileName(PictureKind::receipt, sale.number.value_or(sale.id))),
            "Tolumbra-receipt-t-1.png");

  Party karim = customer("C1");
  Party supplierSide = karim;
  supplierSide.id = "s1";
  supplierSide.kind = PartyKind::supplier;
  supplierSide.balance = dec("300");
  auto* both = window.setContent(new BothSidesContent(en, shop(), karim, supplierSide, statement(),
                                                      statement(), kToday));
  EXPECT_EQ(both->paper()->writtenTexts().back(), "Net: nothing to pay");
  EXPECT_EQ(both->paper()->writtenTexts().count("Statement · کریم"), 2);
  supplierSide.currencyCode = "USD";
  both = window.setContent(new BothSidesContent(en, shop(), karim, supplierSide, statement(),
                                                statement(), kToday));
  EXPECT_FALSE(both->paper()->writtenTexts().back().startsWith("Net:"));
}

TEST_F(ShareScreensTest, WhatsAppFallsBackToSharingTheText) {
  RecordingChannels channels;
  sendWhatsAppMessage(*channels.registry, "Hello & thanks", std::string("0791234567"));
  ASSERT_EQ(channels.calls.size(), 2u);  // the link did not open
  EXPECT_EQ(channels.calls[0].second["url"], "https://wa.me/93791234567?text=Hello%20%26%20thanks");
  EXPECT_EQ(channels.calls[1].first, "quenvar/share shareText");
  sendWhatsAppMessage(*channels.registry, "Hi", std::string("12"));
  EXPECT_EQ(channels.calls.back().first, "quenvar/share shareText");
  EXPECT_EQ(channels.calls.size(), 3u);
}

TEST_F(ShareScreensTest, QuickEntriesFollowTheRights) {
  auto keysFor = [](std::vector<std::string> permissions) {
    BusinessSummary business = shop();
    business.permissions = std::move(permissions);
    std::vector<std::string> keys;
    for (const QString& key : quickEntryKeys(business)) keys.push_back(key.toStdString());
    return keys;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keysFor({"transactions.write", "transactions.post", "payments.write", "customers.read",
                     "suppliers.read"}),
            (Keys{"quick.invoice", "quick.sale", "quick.received", "quick.expense", "quick.income",
                  "quick.purchase", "quick.paid"}));
  EXPECT_EQ(keysFor({"payments.write", "customers.read", "suppliers.read"}),
            (Keys{"quick.received", "quick.paid"}));
  EXPECT_TRUE(keysFor({"transactions.write"}).empty());

  start();
  auto* button = new QuickEntryButton(container(), *router(), window_->window());
  // The device owner may do everything.
  ASSERT_TRUE(waitUntil([button] { return !button->isHidden(); }));
  EXPECT_EQ(button->objectName(), "quick.open");
}

TEST_F(ShareScreensTest, PickerRanksByRecentUseAndWaitsForAPauseInTyping) {
  start();
  for (const char* name : {"Bashir", "Ahmad", "Zarmina", "Karim"}) {
    addParty(PartyKind::customer, name, name, "0791234567");
  }
  const auto parties =
      runToCompletion(ledger()->parties(businessId_, PartyKind::customer, 200, {})).items;
  auto idOf = [&](const std::string& name) {
    for (const Party& p : parties) {
      if (p.name == name) return p.id;
    }
    return std::string();
  };
  const auto categories = runToCompletion(ledger()->categories(businessId_));
  std::string income;
  for (const auto& c : categories) {
    if (c.isIncome) income = c.id;
  }
  for (const char* name : {"Zarmina", "Karim", "Zarmina"}) {  // Zarmina is the newest
    OperationBodyArgs sale{};
    sale.date = kToday;
    sale.amount = dec("100");
    sale.categoryId = income;
    sale.customerId = idOf(name);
    sale.clientRequestId = uuid::v4();
    runToCompletion(ledger()->recordOperation(businessId_, OperationKind::sale, sale));
  }

  BusinessSummary business = BusinessSummary::device(businessId_, "Shop", "AFN");
  auto* picker = new PartyPickerDialog(container(), business, PartyKind::customer, window_->window());
  picker->show();
  auto order = [picker] {
    QStringList keys;
    for (QWidget* row : findAllByKeyPrefix("picker.", picker)) {
      if (row->objectName() != "picker.search" && row->objectName() != "picker.new" &&
          row->objectName() != "picker.cancel") {
        keys << row->objectName();
      }
    }
    return keys;
  };
  const QStringList ranked{"picker." + qs(idOf("Zarmina")), "picker." + qs(idOf("Karim")),
                           "picker." + qs(idOf("Ahmad")), "picker." + qs(idOf("Bashir"))};
  ASSERT_TRUE(waitUntil([&] { return order() == ranked; })) << order().join(",").toStdString();
  EXPECT_TRUE(waitUntil([&] { return find<QLineEdit>("picker.search", picker)->hasFocus(); }));
  // An owed balance is orange.
  auto* owed = findOfType<MoneyText>(find<QWidget>("picker." + qs(idOf("Karim")), picker));
  ASSERT_NE(owed, nullptr);
  EXPECT_EQ(owed->color(), themeOf(owed).colors.warning);

  auto* search = find<QLineEdit>("picker.search", picker);
  auto* debounce = picker->findChild<QTimer*>("picker.debounce");
  ASSERT_NE(debounce, nullptr);
  QTest::keyClicks(search, "Ba");
  ASSERT_TRUE(debounce->isActive());
  QTest::keyClicks(search, "s");  // each key starts the pause again
  EXPECT_GT(debounce->remainingTime(), 200);
  advanceTimers(200ms, picker);
  EXPECT_EQ(picker->loadsStarted(), 1);  // still waiting for a pause
  EXPECT_EQ(order(), ranked);            // the previous result stays meanwhile
  advanceTimers(60ms, picker);
  EXPECT_EQ(picker->loadsStarted(), 2);  // one search, for the three letters
  ASSERT_TRUE(waitUntil([&] { return order() == QStringList{"picker." + qs(idOf("Bashir"))}; }));

  tap("picker." + qs(idOf("Bashir")), picker);
  ASSERT_TRUE(picker->chosen().has_value());
  EXPECT_EQ(picker->chosen()->name, "Bashir");
  delete picker;
}

// The statement as a document: a long one fills several A4 pages of one PDF, shared as a PDF and
// printed as that same PDF.
TEST_F(ShareScreensTest, AStatementAsADocumentIsAPagedPdfToShareAndPrint) {
  ScreenWindow window(AppLanguage::english);
  RecordingChannels channels;
  LedgerData data = statement();
  const StatementLine first = data.lines.front();
  for (int i = 0; i < 120; ++i) {
    StatementLine line = first;
    line.transactionId = "t-" + std::to_string(i);
    line.number = "S-" + std::to_string(i + 10);
    data.lines.push_back(line);
  }
  auto* content = new StatementContent(DisplayOptions{.language = AppLanguage::english}, shop(),
                                       customer("C1"), data, kToday);
  auto* dialog = new SharePreviewDialog(channels.registry, content, "Tolumbra-statement-C1.pdf",
                                        texts::ledgerShare::statement, window.window(),
                                        SharePreviewDialog::Format::pdf);
  dialog->show();
  pump();
  EXPECT_FALSE(exists("share.image", dialog));

  tap("share.pdf", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 1 && !dialog->busy(); }));
  EXPECT_EQ(channels.calls[0].first, "quenvar/share shareFiles");
  const Json file = channels.calls[0].second["files"][0];
  EXPECT_EQ(file["mimeType"], "application/pdf");
  EXPECT_EQ(file["name"], "Tolumbra-statement-C1.pdf");
  QFile pdf(QString::fromStdString(file["path"].get<std::string>()));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // One page object per page ("/Type /Pages" is the tree, not a page).
  const int pages = bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") +
                    bytes.count("/Type /Page/") + bytes.count("/Type /Page>");
  EXPECT_GE(pages, 2);

  tap("share.print", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 2 && !dialog->busy(); }));
  EXPECT_EQ(channels.calls[1].first, "quenvar/printing layoutPdf");
  EXPECT_EQ(channels.calls[1].second["name"], "Tolumbra-statement-C1");
  EXPECT_EQ(channels.calls[1].second["path"], file["path"]);
  delete dialog;
}

// The PDF's text reads as the statement was written: the joined forms of Pashto and Dari letters
// and the lam-alef come back as their letters, in their order, not as look-alikes or gaps.
TEST_F(ShareScreensTest, APashtoStatementsPdfReadsBackInItsOwnLetters) {
  ScreenWindow window(AppLanguage::pashto);
  RecordingChannels channels;
  const QString business = QStringLiteral("گلپری چای ژاله پنجره");
  const QString party = QStringLiteral("ننګرهار ټولنه ښار لړۍ ځای ګڼه لږ څلور ولاړشئ کې لاس");
  Party person = customer("C1");
  person.name = party.toStdString();
  auto* content = new StatementContent(DisplayOptions{.language = AppLanguage::pashto},
                                       BusinessSummary::device("b1", business.toStdString(), "AFN"),
                                       person, statement(), kToday);
  auto* dialog = new SharePreviewDialog(channels.registry, content, "Tolumbra-statement-C1.pdf",
                                        texts::ledgerShare::statement, window.window(),
                                        SharePreviewDialog::Format::pdf);
  dialog->show();
  pump();
  tap("share.pdf", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 1 && !dialog->busy(); }));
  const Json file = channels.calls[0].second["files"][0];
  static const QRegularExpression blanksAndMarks(
      QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
  const QString text =
      pdfText(QString::fromStdString(file["path"].get<std::string>())).remove(blanksAndMarks);
  EXPECT_TRUE(text.contains(QString(party).remove(blanksAndMarks))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString(business).remove(blanksAndMarks))) << text.toStdString();
  delete dialog;
}

// A statement of thousands of lines: the preview paints it (a few widgets, not a row of them
// per line), Share hands on its pages as a PDF rather than one picture, and the PDF's text holds
// every line, from the first line's amount to the last's and the closing balance.
TEST_F(ShareScreensTest, AStatementOfThousandsOfLinesIsSharedAsPagesThatHoldEveryLine) {
  ScreenWindow window(AppLanguage::english);
  RecordingChannels channels;
  const DisplayOptions en{.language = AppLanguage::english, .latinDigits = true};
  LedgerData data;
  data.currencyCode = "AFN";
  data.openingBalance = dec("500");
  constexpr int kLines = 3000;
  long balance = 500;
  for (int i = 0; i < kLines; ++i) {
    StatementLine line;
    line.date = kToday;
    line.transactionId = "t" + std::to_string(i);
    line.number = "S-" + std::to_string(i + 1);
    line.type = "Sale";
    line.debit = dec(std::to_string(1001 + i).c_str());  // 1,001 first, 4,000 last
    line.credit = dec("0");
    balance += 1001 + i;
    line.balance = dec(std::to_string(balance).c_str());
    data.lines.push_back(line);
  }
  data.closingBalance = dec(std::to_string(balance).c_str());
  auto* content = new StatementContent(en, shop(), customer("C1"), data, kToday);
  auto* dialog = new SharePreviewDialog(channels.registry, content, "Tolumbra-statement-C1.png",
                                        texts::ledgerShare::statement, window.window());
  dialog->show();
  pump();
  EXPECT_TRUE(dialog->sharesPages());
  EXPECT_FALSE(exists("share.image", dialog));
  EXPECT_LT(allWidgets(dialog).size(), 40);
  // The preview paints what is in view, at the end as at the start.
  auto* scroll = findOfType<QScrollArea>(dialog);
  ASSERT_NE(scroll, nullptr);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  const QImage end = renderToImage(scroll->viewport());
  EXPECT_TRUE(inkOf(end).any()) << "the end of the statement is painted";

  tap("share.pdf", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 1 && !dialog->busy(); },
                        std::chrono::seconds(120)));
  const Json file = channels.calls[0].second["files"][0];
  EXPECT_EQ(file["mimeType"], "application/pdf");
  EXPECT_EQ(file["name"], "Tolumbra-statement-C1.pdf");
  const QString text = pdfText(QString::fromStdString(file["path"].get<std::string>()));
  // The first and the last line: the amount moved, then the balance after it.
  const auto row = [&](const StatementLine& line) {
    return QRegularExpression(
        QRegularExpression::escape(qs(formatMoney(en, line.debit, "AFN", true))) + "\\s+" +
        QRegularExpression::escape(qs(formatMoney(en, line.balance, "AFN"))));
  };
  EXPECT_TRUE(text.contains(row(data.lines.front())));
  EXPECT_TRUE(text.contains(row(data.lines.back())));
  EXPECT_EQ(formatMoney(en, data.lines.front().balance, "AFN"), "1,501.00 AFN");
  EXPECT_TRUE(text.contains(qs(formatMoney(en, data.closingBalance, "AFN"))));
  EXPECT_TRUE(text.contains("S-1\n") || text.contains("S-1 "));
  EXPECT_TRUE(text.contains("S-3000"));
  // Every line's running balance is on a page.
  int found = 0;
  for (const StatementLine& line : data.lines) {
    found += text.contains(qs(formatMoney(en, line.balance, "AFN"))) ? 1 : 0;
  }
  EXPECT_EQ(found, kLines);
  delete dialog;
}

// A file that cannot be written whole is no file: the share is not made, the failure is said, and
// nothing is left under the name, neither the paper's file nor a part of it.
TEST_F(ShareScreensTest, AStatementThatCannotBeWrittenIsAFailureAndLeavesNoFile) {
  ScreenWindow window(AppLanguage::english);
  RecordingChannels channels;
  const DisplayOptions en{.language = AppLanguage::english, .latinDigits = true};
  LedgerData data = statement();
  const StatementLine first = data.lines.front();
  for (int i = 0; i < 400; ++i) data.lines.push_back(first);
  auto* content = new StatementContent(en, shop(), customer("C1"), data, kToday);
  auto* dialog = new SharePreviewDialog(channels.registry, content, "Tolumbra-statement-C1.pdf",
                                        texts::ledgerShare::statement, window.window(),
                                        SharePreviewDialog::Format::pdf);
  dialog->show();
  pump();
  const QString path = QDir(shareFolder()).filePath("Tolumbra-statement-C1.pdf");
  {
    // The disk takes 16 KB and no more: the pages' writes fail part of the way through.
    const FileSizeLimit limit(16 * 1024);
    tap("share.pdf", dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, std::chrono::seconds(60)));
  }
  EXPECT_TRUE(channels.calls.empty());
  EXPECT_NE(findOfType<SnackBar>(window.window()), nullptr);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(QDir(shareFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  // With room on the disk again the same press writes it.
  tap("share.pdf", dialog);
  ASSERT_TRUE(waitUntil([&] { return channels.calls.size() == 1 && !dialog->busy(); },
                        std::chrono::seconds(60)));
  EXPECT_TRUE(pdfText(path).contains("Receivable"));
  delete dialog;
}

}  // namespace
}  // namespace quenvar::testing
