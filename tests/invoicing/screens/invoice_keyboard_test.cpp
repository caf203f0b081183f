// The invoice form from the keyboard: Tab past a line's last field goes to the next line, past
// the last line to "Add line" (never out of the form), and Enter in the description saves as in
// the other entry forms.
#include "ledger/screens/ledger_fixture.h"

#include "invoicing/screens/invoice_form_screen.h"
#include "ui/text/bidi_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace quenvar::testing {
namespace {

class InvoiceKeyboardTest : public LedgerScreenTest {
 protected:
  static QString focusKey() {
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QStringLiteral("<none>") : focus->objectName();
  }
  static void press(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    pump();
  }
};

TEST_F(InvoiceKeyboardTest, TabGoesLineByLineAndEnterInTheDescriptionSaves) {
  start();
  QApplication::setActiveWindow(window_->window());
  go(QStringLiteral("/transactions/invoice"));
  ASSERT_TRUE(waitUntil([] { return focusKey() == "invoice.customer"; }))
      << "the focus starts on the customer, not " << focusKey().toStdString();
  tap("invoice.walkIn");
  auto* form = findOfType<InvoiceFormScreen>();
  ASSERT_NE(form, nullptr);
  form->addLine(std::nullopt, "Tea");
  form->addLine(std::nullopt, "Sugar");
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.1.qty"); }));
  typeText("invoice.line.0.qty", "2");
  typeText("invoice.line.0.price", "10");
  typeText("invoice.line.1.qty", "1");
  typeText("invoice.line.1.price", "5");

  // Through the first line in the order it is shown, on into the second line.
  find("invoice.line.0.description")->setFocus(Qt::TabFocusReason);
  QStringList order;
  for (int i = 0; i < 8; ++i) {
    order << focusKey();
    press(Qt::Key_Tab);
  }
  EXPECT_EQ(order, QStringList({"invoice.line.0.description", "invoice.line.0.remove",
                                "invoice.line.0.qty", "invoice.line.0.price",
                                "invoice.line.0.discount", "invoice.line.0.category",
                                "invoice.line.0.supplier", "invoice.line.1.description"}));
  // Past the last line: "Add line", then the rest of the form down to Save.
  find("invoice.line.1.supplier")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusKey(), "invoice.addLine");
  find("invoice.description")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusKey(), "invoice.save");

  typeText("invoice.description", "Morning");
  find("invoice.description")->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    const QString location = router()->currentLocation();
    return location.startsWith("/transactions/") && location != "/transactions/invoice";
  }));
}

// A price beyond what the book stores is marked on its field with the largest amount it takes,
// in the digits the person reads, and nothing is saved.
TEST_F(InvoiceKeyboardTest, APriceBeyondTheBookIsMarkedWithTheLargestItTakes) {
  start();
  go(QStringLiteral("/transactions/invoice"));
  ASSERT_TRUE(waitUntil([] { return exists("invoice.walkIn"); }));
  tap("invoice.walkIn");
  auto* form = findOfType<InvoiceFormScreen>();
  ASSERT_NE(form, nullptr);
  form->addLine(std::nullopt, "Ticket");
  ASSERT_TRUE(waitUntil([] { return exists("invoice.line.0.qty"); }));
  typeText("invoice.line.0.qty", "1");
  typeText("invoice.line.0.price", "123456789012");
  tap("invoice.save");
  EXPECT_EQ(textOf("invoice.line.0.price.error"),
            QStringLiteral("The largest amount this field takes is \u2066100,000,000,000\u2069."));
  EXPECT_EQ(router()->currentLocation(), "/transactions/invoice");
}

}  // namespace
}  // namespace quenvar::testing
