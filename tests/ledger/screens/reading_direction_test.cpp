// The ledger's pages read as a Dari reader expects: a journal line keeps its amount and currency
// code together after its word, account codes and separators follow the digit rule, party rows
// sit at the reading start, a row's menu is one glyph, and a statement uses one minus sign.
#include "entry_fixture.h"

#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/party_row.h"
#include "ledger/screens/parties/statement_rows.h"
#include "support/screens/list_rows.h"
#include "ui/text/bidi_text.h"

#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

namespace quenvar::testing {
namespace {

class ReadingDirectionTest : public EntryFormTest {};

// A dollar sale's page in Dari gives its rate in Persian digits, as one left-to-right run.
TEST_F(ReadingDirectionTest, ADollarSalesRateReadsInPersianDigits) {
  start(AppLanguage::dari);
  const Party carter = addUsdCustomer("John Carter", "C9");
  const TransactionDetails sale = postSale(carter.id, "100", today(), Decimal::parse("70.25"));
  go(qs("/transactions/" + sale.summary.id));
  ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("trx.rate")); }));
  EXPECT_EQ(textOf(QStringLiteral("trx.rate")), isolateLtr(QString::fromUtf8("۱ USD = ۷۰.۲۵ AFN")));
}

bool hasLatinDigit(const QString& text) {
  return text.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

TEST_F(ReadingDirectionTest, JournalLinesKeepEachAmountWholeAfterItsWord) {
  start(AppLanguage::dari);
  const Party customer =
      addParty(PartyKind::customer, "John Smith", "CUS-000003", std::string("0791234567"));
  const TransactionDetails sale = postSale(customer.id, "12500", today());
  go(qs("/transactions/" + sale.summary.id));
  ASSERT_TRUE(waitUntil([] { return !findAll<QWidget>("trx.line.").isEmpty(); }));

  const QList<QLabel*> amounts = findAll<QLabel>("trx.line.amount");
  ASSERT_EQ(amounts.size(), 2);
  for (QLabel* amount : amounts) {
    const QString text = amount->text();
    // "بدهکار" or "بستانکار", a space, then the amount and its code as one left-to-right run
    EXPECT_FALSE(text.startsWith(QChar(0x2066))) << text.toStdString();
    const qsizetype open = text.indexOf(QChar(0x2066));
    ASSERT_GT(open, 0) << text.toStdString();
    const QString run = text.mid(open);
    EXPECT_TRUE(run.endsWith(QStringLiteral(" AFN") + QChar(0x2069))) << text.toStdString();
    EXPECT_TRUE(run.contains(QStringLiteral("\u06F1\u06F2\u066C\u06F5\u06F0\u06F0")))
        << text.toStdString();
    EXPECT_FALSE(hasLatinDigit(text)) << text.toStdString();
  }
  for (QWidget* line : findAll<QWidget>("trx.line.")) {
    if (line->objectName() == QLatin1String("trx.line.amount")) continue;
    for (QLabel* label : line->findChildren<QLabel*>()) {
      if (label->objectName() == QLatin1String("trx.line.amount")) continue;
      EXPECT_FALSE(hasLatinDigit(label->text())) << "account code: " << label->text().toStdString();
      EXPECT_FALSE(label->text().contains(QChar(0x00B7))) << label->text().toStdString();
    }
  }
}

TEST_F(ReadingDirectionTest, ListsUseASeparatorThatCannotReadAsAZero) {
  start(AppLanguage::dari);
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", std::string("0791234567"));
  postSale(customer.id, "100", today());
  go("/transactions");
  PagedListView* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = find<PagedListView>("transactions.list");
    return list != nullptr && !rowKeysInView(list).isEmpty();
  }));
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QString subtitle =
        list->model()->index(row, 0).data(PagedListModel::PaintedRole).value<PaintedRow>().subtitle;
    EXPECT_FALSE(subtitle.contains(QChar(0x00B7))) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.contains(QChar(0x060C))) << subtitle.toStdString();
  }
}

// The painted row of the customer list and the PartyRow of the short lists alike.
TEST_F(ReadingDirectionTest, PartyRowsSitAtTheReadingStartWhateverTheNameIsWrittenIn) {
  start(AppLanguage::dari, {1100, 760});
  const Party smith = addParty(PartyKind::customer, "John Smith", "CUS-000003", "+93791234567");
  go("/customers");
  PagedListView* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = find<PagedListView>("customers.list");
    return list != nullptr && list->isVisible() && rowOf(list, "party.John Smith") == 0;
  }));
  ASSERT_EQ(list->layoutDirection(), Qt::RightToLeft);
  {
    // The avatar at the right, the name and subtitle just left of it, the balance at the left.
    const QImage image = renderToImage(list->viewport());
    const QRect row = list->visualRect(list->model()->index(0, 0)).adjusted(0, 0, 0, -8);
    const int avatarLeft = row.right() - 12 - 40;
    const QRect texts(row.left() + row.width() / 2, row.top() + 4,
                      avatarLeft - 4 - row.width() / 2 - row.left(), row.height() - 8);
    const Ink ink = inkOf(image, texts, texts.topLeft() + QPoint(1, 1));
    ASSERT_TRUE(ink.any());
    EXPECT_GT(ink.right, avatarLeft - 12 - 8);  // begins beside the avatar
    const QRect figures(row.left() + 1, row.top() + 4, row.width() / 3, row.height() - 8);
    const Ink balance = inkOf(image, figures, figures.topLeft() + QPoint(1, 1));
    ASSERT_TRUE(balance.any());
    EXPECT_LT(balance.left, row.left() + 12 + 8);  // ends at the left edge
  }

  ScreenWindow window(AppLanguage::dari);
  auto* row = window.setContent(new PartyRow(smith, "party.row", nullptr));
  const QImage image = renderToImage(row);
  for (QLabel* label : row->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;  // the avatar
    if (label->width() < 100) continue;
    // the label's ink ends at its right edge: the reading start in Dari
    const QRect area = label->geometry();
    const Ink ink = inkOf(image, area, area.topLeft() + QPoint(1, 1));
    const int left = ink.left;
    const int right = ink.right;
    ASSERT_GE(right, 0) << label->text().toStdString();
    EXPECT_GT(right, area.right() - 12) << label->text().toStdString();
    EXPECT_GT(left, area.left() + area.width() / 3) << label->text().toStdString();
  }
}

TEST_F(ReadingDirectionTest, AStatementShowsOneMinusSignAndOneGlyphPerRowMenu) {
  start(AppLanguage::dari);
  const Party customer = addParty(PartyKind::customer, "Karim", "C1", std::string("0791234567"));
  postSale(customer.id, "100", daysAgo(1));
  const TransactionDetails payment =
      postPayment(PartyKind::customer, customer.id, "140", cashAccount("AFN").id);
  go(qs("/customers/" + customer.id));
  PagedListView* list = nullptr;
  int row = -1;
  ASSERT_TRUE(waitUntil([&] {
    list = find<PagedListView>("statement.list");
    row = list == nullptr ? -1 : rowWhere(list, [&](const QVariant& line) {
      return line.value<StatementLine>().transactionId == payment.summary.id;
    });
    return row >= 0;
  }));
  const QString movement = paintedRow(list, row)->amount;
  const QString balance = paintedRow(list, row)->detail;
  // the Dari minus sign, the same in both
  const QString minus = QStringLiteral("\u200E\u2212");
  EXPECT_TRUE(movement.contains(minus)) << movement.toStdString();
  EXPECT_TRUE(balance.contains(minus)) << balance.toStdString();
  EXPECT_FALSE(movement.contains(QLatin1Char('-'))) << movement.toStdString();

  // The row's menu is its three dots alone, painted at the reading end: the left in Dari.
  EXPECT_TRUE(paintedRow(list, row)->menu);
  const QRect rect = list->visualRect(list->model()->index(row, 0));
  const QRect dots = list->rowDelegate()->menuRect(rect, Qt::RightToLeft);
  EXPECT_LT(dots.center().x(), rect.center().x());
  EXPECT_EQ(dots.width(), dots.height());
}

}  // namespace
}  // namespace quenvar::testing
