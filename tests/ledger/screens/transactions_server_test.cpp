// The transaction list and a transaction's details of a server business, answered by the
// loopback server: a filter chosen while a slow page of the old filter is on its way shows only
// the new filter's rows; the attachment rows give their size in KB rounded up; a receipt that is
// too large, empty or unreadable is refused with a clear message before anything is sent, and one
// that fits is uploaded and shown.
#include "administration/screens/admin_screen_fixture.h"

#include "ledger/attachment_file.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/transactions/transaction_detail_screen.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "platform/async.h"
#include "support/screens/list_rows.h"
#include "ui/forms/show_message.h"
#include "ui/text/bidi_text.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const std::string kTransactions = "/api/v1/businesses/b-1/transactions";

Json summaryJson(const std::string& id, const std::string& type, const char* amount = "10") {
  return Json{{"id", id},           {"type", type},          {"status", "Posted"},
              {"number", id},       {"date", "2025-03-01"},  {"currencyCode", "AFN"},
              {"exchangeRate", "1"}, {"amount", amount},      {"baseAmount", amount}};
}

Json pageJson(const std::vector<Json>& items) {
  return Json{{"items", items}, {"page", 1}, {"pageSize", 50}, {"totalCount", items.size()}};
}

class TransactionsServerTest : public AdminScreenTest {
 protected:
  const std::vector<std::string> kRights = {"transactions.read", "transactions.write",
                                            "transactions.post", "transactions.reverse"};
};

TEST_F(TransactionsServerTest, AFilterChosenDuringASlowPageShowsOnlyTheNewFiltersRows) {
  std::atomic<int> slowAnswered{0};
  server_.on("GET", kTransactions, [&](const RecordedRequest& request) {
    if (request.queryValue("type") == std::optional<std::string>("Sale")) {
      return Reply::json(pageJson({summaryJson("sale-1", "Sale")}));
    }
    // Every type: a slow page of incomes.
    Reply reply = Reply::json(pageJson({summaryJson("income-1", "Income"),
                                        summaryJson("income-2", "Income")}))
                      .delayedBy(700ms);
    ++slowAnswered;
    return reply;
  });
  start("Owner", kRights);
  goTo("/transactions");
  auto* screen = findOfType<TransactionsScreen>();
  ASSERT_NE(screen, nullptr);
  // The server has the old filter's request and answers it only after the new filter is chosen.
  ASSERT_TRUE(waitUntil([&] { return slowAnswered.load() >= 1; }));

  tap(findByText("Credit sale"));
  ASSERT_TRUE(waitUntil([&] { return screen->rows()->rowCount() == 1; }, 3000ms));
  // The old filter's answer arrives meanwhile (700 ms after its request): it must change nothing.
  EXPECT_FALSE(waitUntil([&] { return screen->rows()->rowCount() != 1; }, 1500ms));
  pump();
  ASSERT_EQ(screen->rows()->rowCount(), 1);
  EXPECT_EQ(rowKeys(screen->list()), QStringList{QStringLiteral("trx.sale-1")});
  EXPECT_EQ(rowOf(screen->list(), QStringLiteral("trx.income-1")), -1);
  EXPECT_FALSE(screen->rows()->reading());
}

TEST_F(TransactionsServerTest, AttachmentsShowTheirSizeAndOversizedReceiptsAreNeverSent) {
  Json details{{"summary", summaryJson("t1", "Income")},
               {"lines", Json::array({Json{{"accountCode", "1100"},
                                           {"accountName", "Cash"},
                                           {"debit", "10"},
                                           {"credit", "0"},
                                           {"foreignCredit", "0"},
                                           {"foreignDebit", "10"},
                                           {"currencyCode", "AFN"}},
                                      Json{{"accountCode", "4000"},
                                           {"accountName", "Income"},
                                           {"debit", "0"},
                                           {"credit", "0"},
                                           {"foreignCredit", "0"},
                                           {"foreignDebit", "0"},
                                           {"currencyCode", "AFN"}}})},
               {"allocations", Json::array()},
               {"attachments", Json::array()},
               {"invoice", nullptr}};
  for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{
           {"one.png", 1}, {"kilo.png", 1024}, {"more.pdf", 1025}}) {
    details["attachments"].push_back(
        Json{{"id", name}, {"fileName", name}, {"contentType", "image/png"}, {"sizeBytes", size}});
  }
  server_.on("GET", kTransactions + "/t1", [&](const RecordedRequest&) {
    return Reply::json(details);
  });
  server_.on("POST", kTransactions + "/t1/attachments",
             [&](const RecordedRequest&) { return Reply::json(Json::object(), 201); });
  start("Owner", kRights);
  goTo("/transactions/t1");
  ASSERT_TRUE(waitFor("trx.attachment.more.pdf"));
  const std::vector<std::pair<QString, QString>> sizes = {
      {"one.png", "1 KB"}, {"kilo.png", "1 KB"}, {"more.pdf", "2 KB"}};
  for (const auto& [name, size] : sizes) {
    EXPECT_TRUE(textsIn(find<QWidget>("trx.attachment." + name)).contains(size)) << name.toStdString();
  }
  // The zero line shows its credit side; the debit line its debit.
  EXPECT_TRUE(findByText("Debit " + isolateLtr("10.00 AFN")) != nullptr);
  EXPECT_TRUE(findByText("Credit " + isolateLtr("0.00 AFN")) != nullptr);
  EXPECT_TRUE(exists("trx.edit"));
  EXPECT_TRUE(exists("trx.delete"));
  EXPECT_TRUE(exists("trx.receipt"));
  EXPECT_FALSE(exists("trx.post"));

  auto* screen = findOfType<TransactionDetailScreen>();
  const auto write = [&](const QString& name, qint64 size) {
    QFile file(dir_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (size > 0) file.resize(size);
    return file.fileName();
  };
  const std::vector<std::pair<QString, QString>> refused = {
      {write("huge.jpg", kMaxAttachmentBytes + 1), "The file is too large (at most 10 MB)"},
      {write("empty.png", 0), "The file is empty"},
      {dir_.filePath("gone.pdf"), "The file could not be read"},
  };
  for (const auto& [path, message] : refused) {
    runToCompletion(screen->attachFile(path));
    ASSERT_NE(currentSnackBar(screen), nullptr);
    EXPECT_EQ(currentSnackBar(screen)->message(), message);
    EXPECT_TRUE(currentSnackBar(screen)->isError());
  }
  EXPECT_EQ(server_.count("POST", kTransactions + "/t1/attachments"), 0u);

  // A receipt that fits, picked in the real file dialog, is uploaded and the details reload.
  const QString receipt = write("receipt.png", 3000);
  details["attachments"].push_back(Json{
      {"id", "r"}, {"fileName", "receipt.png"}, {"contentType", "image/png"}, {"sizeBytes", 3000}});
  tap("trx.attach");
  auto* dialog = find<QFileDialog>("trx.attachPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog->nameFilters().value(0).startsWith("Receipts (PDF or picture) (*.pdf"));
  dialog->findChild<QLineEdit*>("fileNameEdit")->setText(receipt);
  QMetaObject::invokeMethod(dialog, "done", Qt::DirectConnection, Q_ARG(int, QDialog::Accepted));
  ASSERT_TRUE(waitFor("trx.attachment.receipt.png"));
  EXPECT_TRUE(textsIn(find<QWidget>("trx.attachment.receipt.png")).contains("3 KB"));
  const auto uploads = server_.requests("POST", kTransactions + "/t1/attachments");
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads.front().parts.size(), 1u);
  EXPECT_EQ(uploads.front().parts.front().fileName, "receipt.png");
  EXPECT_EQ(uploads.front().parts.front().content.size(), 3000u);
}

}  // namespace
}  // namespace quenvar::testing
