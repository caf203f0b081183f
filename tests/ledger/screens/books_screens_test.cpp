// The screens of the books over a device-mode business in a real database file: the transaction
// list's type chips shown whole, its length from the reader's count and its pages of 50 read as
// they come into view (each once, in the reader's order; a change of the books starts over), the
// cash accounts' signed balances (an overdraft keeps its minus sign in the list, the statement
// header and the correction dialog), the cash-movement dialog's correction (zero posts nothing; a
// difference posts one correction), the search that finds 5.00 when "5" is typed, and the
// transactions a search finds as painted rows under its header.
#include "ledger_fixture.h"

#include "books/ledger_families.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/cash/cash_ledger_screen.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/statement_rows.h"
#include "ledger/screens/transactions/search_screen.h"
#include "ledger/screens/transactions/transaction_rows.h"
#include "ledger/screens/transactions/transactions_screen.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "support/screens/list_rows.h"
#include "support/test_values.h"
#include "ui/forms/show_message.h"
#include "ui/lists/row_delegate.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <set>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

class BooksScreenTest : public LedgerScreenTest {
 protected:
  CashAccountInfo cashBox() {
    const auto accounts = runToCompletion(ledger()->cashAccounts(businessId_));
    return accounts.front();
  }
  void move(const std::string& kind, const char* amount, int count = 1) {
    const std::string account = cashBox().id;
    const auto today = container().read(clockProvider)->today();
    for (int i = 0; i < count; ++i) {
      CashMovement movement;
      movement.kind = kind;
      movement.cashAccountId = account;
      movement.clientRequestId = uuid::v4();
      movement.date = today;
      movement.amount = dec(amount);
      runToCompletion(ledger()->recordCashMovement(businessId_, movement));
    }
  }
  TransactionsScreen* screen() { return findOfType<TransactionsScreen>(); }
  PagedListView* list() { return screen() != nullptr ? screen()->list() : nullptr; }
  PagedListModel* rows() { return screen() != nullptr ? screen()->rows() : nullptr; }
  bool settled() { return rows() != nullptr && rows()->settled() && !rows()->reading(); }
  // The keys of the reader's newest `count` transactions, in its order.
  QStringList readerKeys(int count) {
    TransactionsQueryArgs args;
    args.pageSize = count;
    QStringList keys;
    for (const auto& row : runToCompletion(ledger()->transactions(businessId_, args)).items) {
      keys << QStringLiteral("trx.") + qs(row.id);
    }
    return keys;
  }
};

TEST_F(BooksScreenTest, TheListCountsEveryTransactionAndReadsTheLastPageWhenItComesIntoView) {
  start();
  go("/transactions");
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  EXPECT_TRUE(showsText("No transactions yet"));
  EXPECT_TRUE(exists("transactions.new"));
  // The type chips show whole in their strip, above its sideways scroll bar.
  for (const char* label : {"All", "Reversal"}) {
    QWidget* chip = findByText(QString::fromLatin1(label));
    ASSERT_NE(chip, nullptr) << label;
    const QWidget* viewport = chip->parentWidget()->parentWidget();
    EXPECT_EQ(chip->height(), 40) << label;
    EXPECT_LE(chip->mapTo(viewport, QPoint(0, chip->height())).y(), viewport->height()) << label;
  }

  // A reload (F5, or any write through the screens) starts over at page 1.
  move("Deposit", "10", 50);
  screen()->reload();
  ASSERT_TRUE(waitUntil([&] { return settled() && rows()->rowCount() == 50; }));
  EXPECT_EQ(rows()->pagesRead(), 1);
  EXPECT_FALSE(showsText("No transactions yet"));
  EXPECT_EQ(rowKeys(list()), readerKeys(50));

  // The 51st transaction counts at once; its page is read when it comes into view.
  move("Deposit", "10");
  screen()->reload();
  ASSERT_TRUE(waitUntil([&] { return settled() && rows()->rowCount() == 51; }));
  EXPECT_EQ(rows()->recordAt(50), nullptr);
  ASSERT_TRUE(scrollToRow(list(), 50));
  EXPECT_EQ(rowKeys(list()), readerKeys(51));
  EXPECT_EQ(rows()->pagesRead(), 2);

  // A chip without entries of its type, then "All" again from page 1.
  tap(findByText("Reversal"));
  ASSERT_TRUE(waitUntil([&] { return settled() && showsText("No transactions yet"); }));
  tap(findByText("All"));
  ASSERT_TRUE(waitUntil([&] { return settled() && rows()->rowCount() == 51; }));

  // A row opens its transaction.
  const auto first = record<TransactionSummary>(list(), 0);
  ASSERT_TRUE(first.has_value());
  tapRow(list(), 0);
  EXPECT_EQ(router()->currentLocation(), "/transactions/" + qs(first->id));
}

// At 840 wide the English chips do not fit: the ordinary wheel over the strip brings the last one
// ("Reversal", cut at the strip's end) into view whole, and back.
// The leading marks of the list's rows are pictures drawn ahead while the home page waits
// (transactionMarkPictures): a row of every type paints one of them, at its size, colour and the
// list's direction, in a left-to-right and a right-to-left language, so the list's first paint
// draws no mark.
class TransactionMarksTest : public BooksScreenTest,
                             public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(TransactionMarksTest, EveryTypesMarkIsAPictureDrawnAhead) {
  start(GetParam());
  go(QStringLiteral("/transactions"));
  ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
  PagedListView* view = list();
  const qreal ratio = view->devicePixelRatioF();
  QSet<qint64> ahead;
  for (const LineIconPicture& picture : transactionMarkPictures(view)) {
    ahead.insert(drawLineIconAhead(picture, ratio).cacheKey());
  }
  const std::vector<std::string_view> types = transactionTypes();
  ASSERT_EQ(types.size(), 15u);
  for (const std::string_view type : types) {
    TransactionSummary summary;
    summary.id = "t1";
    summary.type = std::string(type);
    summary.amount = dec("5");
    summary.currencyCode = "AFN";
    summary.date = container().read(clockProvider)->today();
    const PaintedRow row = transactionRow(view, summary);
    ASSERT_TRUE(row.glyph.has_value()) << type;
    const QPixmap painted =
        lineIcon(*row.glyph, row.accent, RowDelegate::kMarkGlyph,
                 view->layoutDirection() == Qt::RightToLeft)
            .pixmap(QSize(RowDelegate::kMarkGlyph, RowDelegate::kMarkGlyph), ratio);
    EXPECT_TRUE(ahead.contains(painted.cacheKey())) << type;
  }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndDari, TransactionMarksTest,
                         ::testing::Values(AppLanguage::english, AppLanguage::dari));

TEST_F(BooksScreenTest, TheWheelScrollsTheChipStripSideways) {
  start(AppLanguage::english, QSize(840, 700));
  go("/transactions");
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  QWidget* last = findByText(QStringLiteral("Reversal"));
  ASSERT_NE(last, nullptr);
  QWidget* viewport = last->parentWidget()->parentWidget();
  auto* strip = qobject_cast<QScrollArea*>(viewport->parentWidget());
  ASSERT_NE(strip, nullptr);
  auto whole = [&] {
    const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
    return viewport->rect().contains(shown);
  };
  ASSERT_FALSE(whole()) << "the chips fit: nothing to scroll at this width";
  QWidget* first = findByText(QStringLiteral("All"));
  for (int turn = 0; turn < 20 && !whole(); ++turn) wheel(last->isVisible() ? last : first, -1);
  EXPECT_TRUE(whole());
  EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
  for (int turn = 0; turn < 20 && strip->horizontalScrollBar()->value() > 0; ++turn) {
    wheel(viewport, 1);
  }
  EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

TEST_F(BooksScreenTest, ScrollingReadsEachPageOnceInTheReadersOrderAndAWriteStartsOver) {
  start();
  // Three pages, the last longer than a screen.
  move("Deposit", "10", 145);
  go("/transactions");
  ASSERT_TRUE(waitUntil([&] { return settled() && rows()->rowCount() == 145; }));
  const QStringList expected = readerKeys(200);
  ASSERT_EQ(expected.size(), 145);
  EXPECT_EQ(rows()->pagesRead(), 1);

  // The end of the list reads the last page alone, not those between.
  ASSERT_TRUE(scrollToRow(list(), 144));
  EXPECT_EQ(rows()->pagesRead(), 2);
  EXPECT_EQ(rowKeysInView(list()).last(), expected.last());
  // The rows between come as they are scrolled to, each page once.
  ASSERT_TRUE(scrollToRow(list(), 50));
  EXPECT_EQ(rows()->pagesRead(), 3);
  EXPECT_EQ(rowKeys(list()), expected);
  // The last row stands clear of the floating button at the end of the list.
  list()->scrollToBottom();
  pump();
  const QRect last = list()->visualRect(rows()->index(144));
  const QWidget* fab = find<QWidget>("transactions.new");
  ASSERT_NE(fab, nullptr);
  EXPECT_LE(list()->viewport()->mapTo(screen(), last.bottomLeft()).y(), fab->geometry().top());

  // A write to the books starts over at page 1, the new entry first, the old rows gone.
  move("Withdrawal", "3");
  invalidateLedger(container(), businessId_);
  const QStringList fresh = readerKeys(50);
  ASSERT_TRUE(waitUntil([&] {
    return settled() && rows()->rowCount() == 146 && rowKeys(list()).value(0) == fresh.front();
  }));
  EXPECT_EQ(rowKeys(list()).mid(0, 50), fresh);
  EXPECT_FALSE(expected.contains(fresh.front()));
}

TEST_F(BooksScreenTest, AnOverdraftKeepsItsMinusSignEverywhere) {
  start();
  move("Withdrawal", "50");
  const CashAccountInfo box = cashBox();
  ASSERT_EQ(box.balance, dec("-50"));
  go("/settings/cash-accounts");
  ASSERT_TRUE(waitUntil([&] { return exists("cash." + qs(box.name)); }));
  auto* listed = find<MoneyText>("cash.balance", find<QWidget>("cash." + qs(box.name)));
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->text(), isolateLtr("-50.00 AFN"));

  tap("cash." + qs(box.name));
  ASSERT_TRUE(waitUntil([] { return exists("cash.correct"); }));
  EXPECT_EQ(textOf("cash.balance"), isolateLtr("-50.00 AFN"));
  // The statement line: money out, and the running balance with its sign, one minus form.
  auto* lines = find<PagedListView>("cash.lines");
  ASSERT_TRUE(waitUntil([&] { return rowKeys(lines).size() == 1; }));
  const std::optional<PaintedRow> line = paintedRow(lines, 0);  // under the balance card
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->amount, isolateLtr("-50.00 AFN"));
  EXPECT_EQ(line->detail, isolateLtr("-50.00 AFN"));

  tap("cash.correct");
  ASSERT_TRUE(waitUntil([] { return exists("correct.inApp"); }));
  EXPECT_TRUE(textOf("correct.inApp").contains(isolateLtr("-50.00 AFN")));
}

// The cash ledger paints its lines under the balance card, newest first, counted at once and read
// a page at a time by their offset; a posting from the card starts the list again with the new
// line first, and a row opens its transaction.
TEST_F(BooksScreenTest, TheCashLedgerReadsItsLinesAPageAtATimeUnderTheBalance) {
  start();
  const CashAccountInfo empty = cashBox();
  go("/settings/cash-accounts/" + qs(empty.id));
  // The empty list and the balance card come from two reads, in either order.
  ASSERT_TRUE(waitUntil([] { return exists("cash.empty") && exists("cash.correct"); }));
  EXPECT_EQ(textOf("cash.empty"), "No transactions yet");

  move("Deposit", "10", 95);
  move("Withdrawal", "3");
  const CashAccountInfo box = cashBox();
  invalidateLedger(container(), businessId_);
  auto* lines = find<PagedListView>("cash.lines");
  PagedListModel* model = pagedModel(lines);
  ASSERT_TRUE(waitUntil([&] { return model->settled() && model->rowCount() == 96; }));
  EXPECT_FALSE(exists("cash.empty"));
  EXPECT_EQ(model->pagesRead(), 1);
  EXPECT_EQ(textOf("cash.balance"), isolateLtr("947.00 AFN"));
  const StatementPage whole = runToCompletion(
      ledger()->cashLedgerPage(businessId_, box.id, {.pageSize = 100, .offset = 0}));
  ASSERT_EQ(whole.lines.size(), 96u);
  const std::optional<PaintedRow> newest = paintedRow(lines, 0);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->key, "cash.line." + qs(whole.lines.front().transactionId));
  EXPECT_EQ(newest->amount, isolateLtr("-3.00 AFN"));
  EXPECT_EQ(newest->detail, isolateLtr("947.00 AFN"));
  // A screen reader reads the row's texts in order: title, date and number, amount, balance.
  EXPECT_EQ(lines->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
            newest->title + ", " + newest->subtitle + ", " + isolateLtr("-3.00 AFN") + ", " +
                isolateLtr("947.00 AFN"));

  // The oldest line is read with its own page only, with its running balance.
  ASSERT_TRUE(scrollToRow(lines, 95));
  EXPECT_EQ(model->pagesRead(), 2);
  const std::optional<PaintedRow> oldest = paintedRow(lines, 95);
  ASSERT_TRUE(oldest.has_value());
  EXPECT_EQ(oldest->key, "cash.line." + qs(whole.lines.back().transactionId));
  EXPECT_EQ(oldest->detail, isolateLtr("10.00 AFN"));

  // A correction from the card: the list is read again from its first page, the new line first.
  tap("cash.correct");
  ASSERT_TRUE(waitUntil([] { return findOfType<CashMovementDialog>() != nullptr; }));
  typeText("movement.amount", "1000");
  typeText("movement.note", "Counted tonight");
  tap("movement.save");
  ASSERT_TRUE(waitUntil([] { return findOfType<CashMovementDialog>() == nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return model->settled() && model->rowCount() == 97; }));
  const std::optional<PaintedRow> corrected = paintedRow(lines, 0);
  ASSERT_TRUE(corrected.has_value());
  EXPECT_EQ(corrected->amount, isolateLtr("+53.00 AFN"));
  EXPECT_EQ(corrected->detail, isolateLtr("1,000.00 AFN"));

  // Another calendar: the rows are shown again in it.
  const QString shamsi = corrected->subtitle;
  DisplayPrefs::of(lines)->set(AppCalendar::gregorian, true);
  ASSERT_TRUE(waitUntil([&] { return paintedRow(lines, 0)->subtitle != shamsi; }));
  EXPECT_EQ(paintedRow(lines, 0)->amount, corrected->amount);

  const auto line = record<StatementLine>(lines, 0);
  ASSERT_TRUE(line.has_value());
  tapRow(lines, 0);
  EXPECT_EQ(router()->currentLocation(), "/transactions/" + qs(line->transactionId));
}

TEST_F(BooksScreenTest, ACorrectionPostsTheDifferenceAndNothingWhenTheBalanceIsRight) {
  start();
  move("Deposit", "100");
  const CashAccountInfo box = cashBox();
  go("/settings/cash-accounts/" + qs(box.id));
  ASSERT_TRUE(waitUntil([] { return exists("cash.correct"); }));

  struct Case {
    const char* counted;
    const char* differenceLine;
    std::optional<const char*> balanceAfter;  // none: nothing posted
  };
  const std::vector<Case> cases = {
      {"", "The balance is already correct.", std::nullopt},
      {"100.00", "The balance is already correct.", std::nullopt},
      {"120", "Difference: ", "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    const Decimal before = cashBox().balance;
    const std::size_t lines =
        runToCompletion(ledger()->cashLedger(businessId_, box.id)).lines.size();
    tap("cash.correct");
    auto* dialog = findOfType<CashMovementDialog>();
    ASSERT_NE(dialog, nullptr);
    typeText("movement.amount", c.counted);
    EXPECT_TRUE(textOf("correct.difference").startsWith(QString::fromUtf8(c.differenceLine)))
        << textOf("correct.difference").toStdString();
    typeText("movement.note", "Counted tonight");
    tap("movement.save");
    if (std::string(c.counted).empty()) {
      // An empty count is refused; the dialog stays.
      EXPECT_TRUE(findByText("Enter an amount greater than zero", dialog) != nullptr);
      dialog->reject();
      pump();
      continue;
    }
    if (!c.balanceAfter) {
      ASSERT_TRUE(waitUntil([&] { return currentSnackBar(dialog) != nullptr; }));
      EXPECT_EQ(currentSnackBar(dialog)->message(), "The balance is already correct.");
      EXPECT_NE(findOfType<CashMovementDialog>(), nullptr) << "the dialog stays open";
      dialog->reject();
      pump();
      EXPECT_EQ(cashBox().balance, before);
      EXPECT_EQ(runToCompletion(ledger()->cashLedger(businessId_, box.id)).lines.size(), lines);
      continue;
    }
    ASSERT_TRUE(waitUntil([] { return findOfType<CashMovementDialog>() == nullptr; }));
    EXPECT_EQ(cashBox().balance, dec(*c.balanceAfter));
    const LedgerData statement = runToCompletion(ledger()->cashLedger(businessId_, box.id));
    ASSERT_EQ(statement.lines.size(), lines + 1);
    EXPECT_EQ(statement.lines.back().debit, dec("20"));
    ASSERT_TRUE(waitUntil([] { return textOf("cash.balance") == isolateLtr("120.00 AFN"); }));
  }
}

TEST_F(BooksScreenTest, TypingFiveFindsFivePointZeroByAmount) {
  start();
  move("Deposit", "5.00");
  move("Deposit", "50");
  go("/dashboard/search");
  ASSERT_TRUE(waitUntil([] { return exists("search.query"); }));
  // The empty box says what can be searched.
  EXPECT_TRUE(exists("search.idle"));
  auto* found = find<PagedListView>("search.list");
  ASSERT_NE(found, nullptr);
  // The transactions found, from the list's model (its header holds the rest).
  const auto amounts = [found] {
    std::vector<Decimal> shown;
    PagedListModel* model = pagedModel(found);
    for (int row = 0; row < model->rowCount(); ++row) {
      const auto transaction = record<TransactionSummary>(found, row);
      if (transaction) shown.push_back(transaction->amount);
    }
    return shown;
  };
  typeText("search.query", "5");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([&] { return !amounts().empty(); }));
  EXPECT_EQ(amounts(), std::vector<Decimal>{dec("5")});

  // Persian digits search the same amount; a text that matches nothing says so.
  typeText("search.query", QString::fromUtf8("۵۰"));
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([&] { return amounts() == std::vector<Decimal>{Decimal::parse("50")}; }));
  typeText("search.query", "zzz");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([] { return showsText("Nothing found."); }));
  EXPECT_TRUE(amounts().empty());
  EXPECT_EQ(pagedModel(found)->rowCount(), 0);  // the header holds no row
  find<QLineEdit>("search.query")->clear();
  advanceTimers(300ms);
  pump();
  EXPECT_FALSE(showsText("Nothing found."));
  EXPECT_TRUE(exists("search.idle"));
}

// The transactions a search finds are painted rows under the "Transactions" heading, as the
// transaction list paints them, a page at a time past the first: every one found, in the answer's
// order, the header never counted as a row; a row opens its transaction from the keyboard or the
// mouse.
TEST_F(BooksScreenTest, SearchShowsTheTransactionsFoundAsPaintedRowsUnderItsHeader) {
  start();
  const int n = kSearchPageSize + 12;
  move("Deposit", "7", n);
  move("Deposit", "70");
  go("/dashboard/search");
  ASSERT_TRUE(waitUntil([] { return exists("search.query"); }));
  auto* found = find<PagedListView>("search.list");
  ASSERT_NE(found, nullptr);
  PagedListModel* model = pagedModel(found);
  typeText("search.query", "7");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([&] { return model->rowCount() == n; }));
  EXPECT_TRUE(showsText("Transactions"));
  // The 7s as the reader lists them, newest first (the 70, the newest of all, is no match).
  QStringList expected = readerKeys(n + 1);
  expected.removeFirst();
  ASSERT_EQ(expected.size(), n);
  // The first page came with the answer; the second is cut when it comes into view.
  EXPECT_EQ(rowKeys(found).join(' ').toStdString(),
            expected.mid(0, kSearchPageSize).join(' ').toStdString());
  const QStringList top = rowKeysInView(found);
  ASSERT_FALSE(top.isEmpty());
  EXPECT_EQ(top.front(), expected.front());
  ASSERT_TRUE(scrollToRow(found, n - 1));
  EXPECT_EQ(rowKeys(found).join(' ').toStdString(), expected.join(' ').toStdString());
  // What a row shows is the transaction list's row, and a screen reader reads it.
  const auto last = record<TransactionSummary>(found, n - 1);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(paintedRow(found, n - 1), transactionRow(found, *last));
  const std::optional<PaintedRow> shown = paintedRow(found, n - 1);
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->chip.isEmpty());
  EXPECT_EQ(found->model()->index(n - 1, 0).data(Qt::AccessibleTextRole).toString(),
            shown->title + ", " + shown->subtitle + ", " + isolateLtr("7.00 AFN"));

  // From the keyboard: the first row, then Enter.
  QApplication::setActiveWindow(found->window());
  found->setFocus(Qt::TabFocusReason);
  pressKey(found, Qt::Key_Home);
  pressKey(found, Qt::Key_Return);
  const auto first = record<TransactionSummary>(found, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(router()->currentLocation(), "/transactions/" + qs(first->id));

  // With the mouse, on a search made again: the last row.
  go("/dashboard/search");
  ASSERT_TRUE(waitUntil([] { return exists("search.list"); }));
  found = find<PagedListView>("search.list");
  find<QLineEdit>("search.query")->clear();
  typeText("search.query", "7");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([&] { return pagedModel(found)->rowCount() == n; }));
  tapRow(found, n - 1);
  EXPECT_EQ(router()->currentLocation(), "/transactions/" + qs(last->id));
}

}  // namespace
}  // namespace quenvar::testing
