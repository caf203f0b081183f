// The invoice lines card of a posted invoice's page and its Print and Share PDF buttons over a
// device-mode business in a real database: the lines, discount and total as posted; the PDF
// handed to the printing and share plug-ins; a missing plug-in said in the snack bar.
#include "ledger/screens/ledger_fixture.h"

#include "ledger/ledger_bodies.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/show_message.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <string>
#include <utility>
#include <vector>

namespace quenvar::testing {
namespace {

using Json = nlohmann::ordered_json;

class InvoiceCardTest : public LedgerScreenTest {
 protected:
  // Records the calls of a plug-in channel.
  void plugIn(const char* channel) {
    channels_->registerChannel(channel,
                               [this, channel](const std::string& method, const Json& args) {
                                 calls.emplace_back(std::string(channel) + " " + method, args);
                                 return Json{{"status", "success"}};
                               });
  }
  // The posted invoice of 2 x Rice at 100 less 10 on the line and 20 on the invoice.
  std::string postInvoice() {
    const Party karim = addParty(PartyKind::customer, "Karim", "C1", "0791234567");
    std::string sales;
    for (const CategoryInfo& c : runToCompletion(ledger()->categories(businessId_))) {
      if (c.name == "Sales") sales = c.id;
    }
    InvoiceInput input;
    input.date = container().read(clockProvider)->today();
    input.customerId = karim.id;
    input.clientRequestId = uuid::v4();
    input.discount = Decimal(20);
    InvoiceLineInput line;
    line.description = "Rice";
    line.quantity = Decimal(2);
    line.unitPrice = Decimal(100);
    line.discount = Decimal(10);
    line.categoryId = sales;
    input.lines.push_back(line);
    return runToCompletion(ledger()->recordInvoice(businessId_, input)).summary.id;
  }
  // Amounts are shown as isolated left-to-right runs; the texts here without the isolates.
  static QString unisolated(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
  }
  QString amountIn(const QString& row) {
    return unisolated(textOf(find(QStringLiteral("amount"), find(row))));
  }
  QStringList cardTexts() {
    QStringList texts = textsIn(find(QStringLiteral("invoice.lines")));
    for (QString& text : texts) text = unisolated(text);
    return texts;
  }
  QString message() {
    SnackBar* bar = currentSnackBar(router());
    return bar != nullptr ? bar->message() : QString();
  }

  std::vector<std::pair<std::string, Json>> calls;
};

TEST_F(InvoiceCardTest, ShowsThePostedLinesAndHandsThePdfToPrintingAndSharing) {
  start();
  const std::string id = postInvoice();
  go(QStringLiteral("/transactions/") + QString::fromStdString(id));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("invoice.lines")); }));
  EXPECT_EQ(textOf(find(QStringLiteral("title"), find(QStringLiteral("invoice.lines.0")))), "Rice");
  EXPECT_EQ(amountIn(QStringLiteral("invoice.lines.0")), "190.00 AFN");
  EXPECT_EQ(amountIn(QStringLiteral("invoice.lines.total")), "170.00 AFN");
  // Each line with its quantity, price and discount; the totals under them.
  EXPECT_EQ(cardTexts(), QStringList({"Rice", "2 \u00D7 100.00 AFN \u00B7 Discount 10.00 AFN",
                                      "190.00 AFN", "Subtotal", "190.00 AFN", "Invoice discount",
                                      "\u2212 20.00 AFN", "Total", "170.00 AFN"}));

  // Without a printing plug-in the failure is said and nothing else happens.
  tap("invoice.print");
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_TRUE(currentSnackBar(router())->isError());

  plugIn(channels::kPrinting);
  plugIn(channels::kShare);
  tap("invoice.print");
  ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls[0].first, std::string(channels::kPrinting) + " layoutPdf");
  QFile printed(QString::fromStdString(calls[0].second["path"].get<std::string>()));
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(printed.read(5).startsWith("%PDF-"));

  tap("invoice.sharePdf");
  ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[1].first, std::string(channels::kShare) + " shareFiles");
  EXPECT_EQ(calls[1].second["files"][0]["mimeType"], "application/pdf");
  EXPECT_EQ(calls[1].second["files"][0]["name"], calls[0].second["name"]);
}

}  // namespace
}  // namespace quenvar::testing
