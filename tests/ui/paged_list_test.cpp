// The kit of long lists: a model over a reader's pages and the view that paints its rows.
//
// The model counts the whole list from the first page and reads a far row's page alone, keeps a
// bounded number of pages, drops answers of an earlier query, and tells a failed first page from
// a failed later one. The view makes no widget per row at any length, never walks the rows (a
// million cost what ten do, with a header above them too), opens a row from the keyboard, ends
// with room for a floating button and keeps its shaped texts bounded.
#include "support/screens/list_rows.h"
#include "support/screens/screen_harness.h"
#include "ui/paged_list_model.h"
#include "ui/paged_list_view.h"
#include "ui/row_delegate.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QCoroSignal>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <stdexcept>
#include <vector>

namespace quenvar::testing {
namespace {

// Opens every read waiting on it at once.
class Gate final : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void opened();
};

struct Book {
  int rows = 0;
  std::vector<int> asked;  // the first row of each read, in order
  int failFirstRow = -1;   // a read from this row fails
  Gate* gate = nullptr;    // reads wait for it when given
};

QCoro::Task<PagedListModel::Page> readNumbers(std::shared_ptr<Book> book, int first, int count) {
  book->asked.push_back(first);
  if (book->gate != nullptr) co_await qCoro(book->gate, &Gate::opened);
  if (first == book->failFirstRow) throw std::runtime_error("the disk is gone");
  PagedListModel::Page page;
  page.totalCount = book->rows;
  for (int row = first; row < std::min(first + count, book->rows); ++row)
    page.rows.emplace_back(row);
  co_return page;
}

PagedListModel::Reader readerOf(std::shared_ptr<Book> book) {
  return [book](int first, int count) { return readNumbers(book, first, count); };
}

PaintedRow numberRow(const QVariant& record) {
  PaintedRow row;
  row.key = QStringLiteral("n.") + QString::number(record.toInt());
  row.glyph = LineGlyph::moreVert;
  row.accent = Qt::darkGreen;
  row.title = QStringLiteral("Row ") + QString::number(record.toInt());
  row.subtitle = QStringLiteral("A subtitle long enough to be cut in a narrow list, and more");
  row.amount = QStringLiteral("1,250.00 AFN");
  return row;
}

struct Listed {
  std::shared_ptr<Book> book = std::make_shared<Book>();
  PagedListModel model{50};
  Listed(int rows) {
    book->rows = rows;
    model.setPresenter(numberRow);
  }
};

TEST(PagedListModel, CountsFromTheFirstPageReadsAFarRowsPageAloneAndKeepsFewPages) {
  Listed list(1'000'000);
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  EXPECT_EQ(list.model.rowCount(), 1'000'000);
  EXPECT_EQ(list.book->asked, std::vector<int>({0}));

  // A row far down is blank until its page comes, and only that page is read.
  EXPECT_FALSE(list.model.index(734'567).data(PagedListModel::KeyRole).isValid());
  ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(734'567) != nullptr; }));
  EXPECT_EQ(list.book->asked, std::vector<int>({0, 734'550}));
  EXPECT_EQ(list.model.index(734'567).data(PagedListModel::KeyRole), QStringLiteral("n.734567"));
  EXPECT_EQ(list.model.index(734'567).data(Qt::AccessibleTextRole).toString(),
            numberRow(734'567).spokenText());

  // Walking far pages keeps at most kPagesHeld of them, the ones used last.
  for (int page = 1; page <= 20; ++page) {
    list.model.index(page * 50).data(PagedListModel::KeyRole);
    ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(page * 50) != nullptr; })) << page;
  }
  EXPECT_EQ(list.model.pagesHeld(), PagedListModel::kPagesHeld);
  EXPECT_NE(list.model.recordAt(20 * 50), nullptr);
  EXPECT_EQ(list.model.recordAt(0), nullptr);
}

TEST(PagedListModel, DropsAnEarlierQuerysAnswerAndTellsFailuresApart) {
  Listed list(120);
  Gate gate;
  list.book->gate = &gate;
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.book->asked.size() == 1; }));
  // Another query starts before the first answers: the first one's answer is dropped.
  auto other = std::make_shared<Book>();
  other->rows = 7;
  list.model.restart(readerOf(other));
  ASSERT_TRUE(waitUntil([&] { return other->asked.size() == 1; }));
  Q_EMIT gate.opened();
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  pump();
  EXPECT_EQ(list.model.rowCount(), 7);

  // A first page that fails: the list is in error, empty; retry reads it again.
  struct Case {
    const char* what;
    int failFirstRow;
    int row;
    PagedListModel::State after;
  };
  for (const Case& c : {Case{"first page", 0, 0, PagedListModel::State::failed},
                        Case{"later page", 100, 110, PagedListModel::State::ready}}) {
    SCOPED_TRACE(c.what);
    auto book = std::make_shared<Book>();
    book->rows = 120;
    book->failFirstRow = c.failFirstRow;
    list.model.restart(readerOf(book));
    ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
    list.model.index(c.row).data(PagedListModel::KeyRole);
    ASSERT_TRUE(waitUntil([&] {
      return list.model.settled() &&
             std::count(book->asked.begin(), book->asked.end(), c.failFirstRow) == 1 &&
             !list.model.reading();
    }));
    list.model.index(c.row).data(PagedListModel::KeyRole);
    pump();
    EXPECT_EQ(std::count(book->asked.begin(), book->asked.end(), c.failFirstRow), 1)
        << "a failed page is not asked for again until a retry";
    EXPECT_EQ(list.model.state(), c.after);
    EXPECT_EQ(list.model.error() != nullptr, c.after == PagedListModel::State::failed);
    book->failFirstRow = -1;
    list.model.retry();
    list.model.index(c.row).data(PagedListModel::KeyRole);
    ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(c.row) != nullptr; }));
    EXPECT_EQ(list.model.state(), PagedListModel::State::ready);
    EXPECT_EQ(list.model.rowCount(), 120);
  }
}

TEST(PagedListView, NoWidgetPerRowKeyboardOpensRowsAndTheEndLeavesRoom) {
  for (const int rows : {3, 1'000'000}) {
    SCOPED_TRACE(rows);
    Listed list(rows);
    PagedListView view(new RowDelegate({}));
    view.setModel(&list.model);
    view.resize(420, 500);
    view.setBottomRoom(88);
    view.show();
    list.model.restart(readerOf(list.book));
    ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
    pump();
    const auto widgets = view.findChildren<QWidget*>().size();
    EXPECT_LE(widgets, 12) << "the view's own parts only";

    // Down, then Enter: the second row opens.
    QSignalSpy opened(&view, &PagedListView::rowActivated);
    view.setFocus();
    view.setCurrentIndex(list.model.index(0));
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().front().toModelIndex().row(), 1);

    // At the end, the last row ends above the room kept for a floating button.
    view.scrollToBottom();
    pump();
    ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(rows - 1) != nullptr; }));
    const QRect last = view.visualRect(list.model.index(rows - 1));
    EXPECT_LE(last.bottom(), view.viewport()->height() - 88);
    EXPECT_EQ(rowKeysInView(&view).last(), QStringLiteral("n.") + QString::number(rows - 1));
    EXPECT_EQ(view.findChildren<QWidget*>().size(), widgets);
  }
}

// A list of `rows` numbered rows that counts every question a view asks of it.
class CountingRows final : public QAbstractListModel {
 public:
  explicit CountingRows(int rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : rows_;
  }
  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override {
    ++asked;
    return QAbstractListModel::index(row, column, parent);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    ++asked;
    if (role == PagedListModel::PaintedRole) return QVariant::fromValue(numberRow(index.row()));
    if (role == Qt::DisplayRole) return numberRow(index.row()).spokenText();
    return {};
  }
  void grow(int rows) {
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
  mutable long asked = 0;

 private:
  int rows_;
};

TEST(PagedListView, PlacesRowsByArithmeticWithoutWalkingThem) {
  // What the view asks of its model when the count comes, on a jump and on a screen of scrolling
  // is bounded by the rows in view, not the list's length; with a header too (its own height).
  struct Case {
    const char* what;
    bool header;
  };
  for (const Case& c : {Case{"rows alone", false}, Case{"under a header", true}}) {
    SCOPED_TRACE(c.what);
    CountingRows rows(10);
    PagedListView view(new RowDelegate({}));
    view.setModel(&rows);
    view.resize(420, 500);
    if (c.header) {
      auto* header = new QWidget;
      header->setMinimumHeight(150);
      view.setHeader(header);
    }
    view.show();
    pump();
    const int rowHeight = view.rowDelegate()->rowHeight(&view);
    const int headerHeight = c.header ? view.rowDelegate()->headerHeight() : rowHeight;
    EXPECT_GE(headerHeight, c.header ? 150 : rowHeight);

    rows.asked = 0;
    rows.grow(1'000'000);
    pump();
    view.viewport()->repaint();
    EXPECT_LT(rows.asked, 500) << "the count came";
    EXPECT_EQ(view.verticalScrollBar()->maximum(),
              headerHeight + 999'999LL * rowHeight - view.viewport()->height());

    rows.asked = 0;
    view.goToRow(734'567);
    pump();
    view.viewport()->repaint();
    EXPECT_LT(rows.asked, 500) << "a jump";
    const QRect place = view.visualRect(rows.index(734'567));
    EXPECT_EQ(place.top(), 0);
    EXPECT_EQ(place.height(), rowHeight);
    EXPECT_EQ(view.indexAt(place.center()).row(), 734'567);
    EXPECT_EQ(view.indexAt(QPoint(place.center().x(), place.top() - 1)).row(), 734'566);
    EXPECT_EQ(view.rowsInView().first, 734'567);

    rows.asked = 0;
    QTest::keyClick(&view, Qt::Key_PageDown);
    pump();
    view.viewport()->repaint();
    EXPECT_LT(rows.asked, 500) << "a screen down";
    EXPECT_GT(view.currentIndex().row(), 734'567);

    // The first row is the header's when there is one; the rows under it start at its height.
    view.goToRow(1);
    view.verticalScrollBar()->setValue(0);
    pump();
    EXPECT_EQ(view.visualRect(rows.index(1)).top(), headerHeight);
    EXPECT_EQ(view.indexAt(QPoint(10, headerHeight - 1)).row(), 0);
    EXPECT_EQ(view.indexAt(QPoint(10, headerHeight)).row(), 1);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 999'999);
  }
}

TEST(PagedListView, ShapedTextsStayBoundedAndCutRowsShowTheirWholeText) {
  Listed list(5'000);
  PagedListView view(new RowDelegate({}));
  view.setModel(&list.model);
  view.resize(300, 600);
  view.show();
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  for (int row = 0; row < 2'000; row += 40) {
    ASSERT_TRUE(scrollToRow(&view, row));
    view.viewport()->repaint();
  }
  EXPECT_GT(view.rowDelegate()->layoutsKept(), 0);
  EXPECT_LE(view.rowDelegate()->layoutsKept(), RowDelegate::kLayoutsKept);

  // The subtitle does not fit 300 wide: the row's tooltip holds it whole.
  ASSERT_TRUE(scrollToRow(&view, 10));
  const QRect rect = view.visualRect(list.model.index(10));
  QHelpEvent help(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.rect = rect;
  option.widget = &view;
  EXPECT_TRUE(view.rowDelegate()->helpEvent(&help, &view, option, list.model.index(10)));
  EXPECT_TRUE(QToolTip::text().contains(numberRow(10).subtitle));
}

}  // namespace
}  // namespace quenvar::testing

#include "paged_list_test.moc"
