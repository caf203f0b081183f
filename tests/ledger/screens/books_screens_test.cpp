// The screens of the books over a device-mode business in a real database file: the transaction
// list's type chips shown whole, its pages of 50 and "Load more" (each press appends the next page
// to the rows already shown, which stay the same widgets; a change of the books starts over), the
// cash accounts' signed balances (an overdraft keeps its minus sign in the list, the statement
// header and the correction dialog), the cash-movement dialog's correction (zero posts nothing; a
// difference posts one correction), and the search that finds 5.00 when "5" is typed.
#include "ledger_fixture.h"

#include "books/ledger_families.h"
#include "ledger/screens/cash_ledger_screen.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/transactions_screen.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "support/test_values.h"
#include "ui/show_message.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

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
  TransactionsScreen* list() { return findOfType<TransactionsScreen>(); }
  bool settled() {
    return list() != nullptr && list()->pager().loadedPage() > 0 && !list()->pager().loading();
  }
  QPushButton* loadMore() { return find<QPushButton>("transactions.loadMore"); }
  // The ids of the reader's newest `count` transactions, in its order.
  std::vector<std::string> readerIds(int count) {
    TransactionsQueryArgs args;
    args.pageSize = count;
    std::vector<std::string> ids;
    for (const auto& row : runToCompletion(ledger()->transactions(businessId_, args)).items) {
      ids.push_back(row.id);
    }
    return ids;
  }
  std::vector<std::string> shownIds() {
    std::vector<std::string> ids;
    for (const TransactionTile* tile : list()->tiles()) ids.push_back(tile->transaction().id);
    return ids;
  }
};

TEST_F(BooksScreenTest, FiftyTransactionsFitOnePageAndTheFiftyFirstNeedsLoadMore) {
  start();
  go("/transactions");
  ASSERT_TRUE(waitUntil([&] { return list() != nullptr && !list()->pager().loading(); }));
  EXPECT_TRUE(showsText("No transactions yet"));
  EXPECT_FALSE(exists("transactions.loadMore"));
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
  list()->reload();
  ASSERT_TRUE(waitUntil([&] { return settled() && list()->tiles().size() == 50; }));
  EXPECT_FALSE(exists("transactions.loadMore"));
  EXPECT_FALSE(showsText("No transactions yet"));

  move("Deposit", "10");
  list()->reload();
  ASSERT_TRUE(waitUntil([&] { return settled() && list()->pager().items().size() == 50 &&
                                     exists("transactions.loadMore"); }));
  tap(loadMore());
  ASSERT_TRUE(waitUntil([&] { return settled() && list()->tiles().size() == 51; }));
  EXPECT_FALSE(exists("transactions.loadMore"));

  // A chip without entries of its type, then "All" again from page 1.
  tap(findByText("Reversal"));
  ASSERT_TRUE(waitUntil([&] { return settled() && showsText("No transactions yet"); }));
  tap(findByText("All"));
  ASSERT_TRUE(waitUntil([&] { return settled() && list()->tiles().size() == 50; }));
  EXPECT_TRUE(exists("transactions.loadMore"));

  // A row opens its transaction.
  const QString id = qs(list()->pager().items().front().id);
  tap(list()->tiles().front());
  EXPECT_EQ(router()->currentLocation(), "/transactions/" + id);
}

TEST_F(BooksScreenTest, LoadMoreAppendsTheNextPageAndKeepsTheRowsAlreadyShown) {
  start();
  move("Deposit", "10", 155);
  go("/transactions");
  ASSERT_TRUE(waitUntil([&] { return settled() && list()->tiles().size() == 50; }));
  const std::vector<std::string> expected = readerIds(200);
  ASSERT_EQ(expected.size(), 155U);

  const QPointer<TransactionTile> first = list()->tiles().front();
  for (const qsizetype shown : {100, 150, 155}) {
    const QList<TransactionTile*> before = list()->tiles();
    tap(loadMore());
    ASSERT_TRUE(waitUntil([&] { return settled() && list()->tiles().size() == shown; }))
        << "after " << before.size() << " rows";
    pump();
    const std::vector<std::string> ids = shownIds();
    EXPECT_EQ(ids, std::vector<std::string>(expected.begin(), expected.begin() + shown));
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size())
        << "a row shown twice";
    // The rows already shown are the same widgets, still in their places.
    EXPECT_EQ(list()->tiles().mid(0, before.size()), before);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
  }
  EXPECT_FALSE(exists("transactions.loadMore"));

  // A write to the books starts over at page 1, the new entry first, the old rows gone.
  move("Withdrawal", "3");
  invalidateLedger(container(), businessId_);
  const std::vector<std::string> fresh = readerIds(50);
  ASSERT_TRUE(waitUntil([&] { return settled() && shownIds() == fresh; }));
  EXPECT_EQ(std::count(expected.begin(), expected.end(), fresh.front()), 0);
  ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
  EXPECT_TRUE(exists("transactions.loadMore"));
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
  EXPECT_EQ(textOf("cash.movement"), isolateLtr("-50.00 AFN"));
  EXPECT_EQ(textOf("cash.running"), isolateLtr("-50.00 AFN"));

  tap("cash.correct");
  ASSERT_TRUE(waitUntil([] { return exists("correct.inApp"); }));
  EXPECT_TRUE(textOf("correct.inApp").contains(isolateLtr("-50.00 AFN")));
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
  typeText("search.query", "5");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([] { return !findAllOfType<TransactionTile>().isEmpty(); }));
  const auto tiles = findAllOfType<TransactionTile>();
  ASSERT_EQ(tiles.size(), 1);
  EXPECT_EQ(tiles.front()->transaction().amount, dec("5"));

  // Persian digits search the same amount; a text that matches nothing says so.
  typeText("search.query", QString::fromUtf8("۵۰"));
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([] {
    const auto shown = findAllOfType<TransactionTile>();
    return shown.size() == 1 && shown.front()->transaction().amount == Decimal::parse("50");
  }));
  typeText("search.query", "zzz");
  advanceTimers(300ms);
  ASSERT_TRUE(waitUntil([] { return showsText("Nothing found."); }));
  find<QLineEdit>("search.query")->clear();
  advanceTimers(300ms);
  pump();
  EXPECT_FALSE(showsText("Nothing found."));
  EXPECT_TRUE(exists("search.idle"));
}

}  // namespace
}  // namespace quenvar::testing
