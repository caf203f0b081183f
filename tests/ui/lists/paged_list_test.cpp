// The kit of long lists: a model over a reader's pages and the view that paints its rows.
//
// The model counts the whole list from the first page and reads a far row's page alone, keeps a
// bounded number of pages, drops answers of an earlier query, and tells a failed first page from
// a failed later one. The view makes no widget per row at any length, never walks the rows (a
// million cost what ten do, with a header above them too), opens a row from the keyboard, ends
// with room for a floating button and keeps its shaped texts bounded. Reading the list again, or a
// book that changes between two reads, keeps every row once and the chosen row chosen; a page
// that fails is asked for again only on the Retry. Screen readers reach the header's controls and
// every row with its texts and actions; letters typed go only over the rows read.
#include "support/event_counter.h"
#include "support/screens/list_rows.h"
#include "support/screens/screen_harness.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <map>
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
  bool failOddly = false;  // the failure is no std::exception
  bool newestFirst = false;  // row 0 holds the number rows - 1: a new row comes at the top
  Gate* gate = nullptr;    // reads wait for it when given
};

QCoro::Task<PagedListModel::Page> readNumbers(std::shared_ptr<Book> book, int first, int count) {
  book->asked.push_back(first);
  if (book->gate != nullptr) co_await qCoro(book->gate, &Gate::opened);
  if (first == book->failFirstRow) {
    if (book->failOddly) throw 42;
    throw std::runtime_error("the disk is gone");
  }
  PagedListModel::Page page;
  page.totalCount = book->rows;
  for (int row = first; row < std::min(first + count, book->rows); ++row)
    page.rows.emplace_back(book->newestFirst ? book->rows - 1 - row : row);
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
            QStringLiteral("Row 734567, A subtitle long enough to be cut in a narrow list, and "
                           "more, 1,250.00 AFN"));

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
    bool oddly;
  };
  for (const Case& c : {Case{"first page", 0, 0, PagedListModel::State::failed, false},
                        Case{"later page", 100, 110, PagedListModel::State::ready, false},
                        Case{"first page, no std::exception", 0, 0,
                             PagedListModel::State::failed, true},
                        Case{"later page, no std::exception", 100, 110,
                             PagedListModel::State::ready, true}}) {
    SCOPED_TRACE(c.what);
    auto book = std::make_shared<Book>();
    book->rows = 120;
    book->failFirstRow = c.failFirstRow;
    book->failOddly = c.oddly;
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
    EXPECT_EQ(list.model.hasFailedPages(), true);
    EXPECT_FALSE(list.model.reading());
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
  void changed(int first, int last) { Q_EMIT dataChanged(index(first), index(last)); }
  void shrink(int rows) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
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
    const int headerHeight = view.headerHeight();
    EXPECT_GE(headerHeight, c.header ? 150 : 0);

    rows.asked = 0;
    rows.grow(1'000'000);
    pump();
    view.viewport()->repaint();
    EXPECT_LT(rows.asked, 500) << "the count came";
    EXPECT_EQ(view.verticalScrollBar()->maximum(),
              headerHeight + 1'000'000LL * rowHeight - view.viewport()->height());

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

    // The rows start under the header, which is no row.
    view.goToRow(1);
    view.verticalScrollBar()->setValue(0);
    pump();
    EXPECT_EQ(view.visualRect(rows.index(0)).top(), headerHeight);
    EXPECT_FALSE(view.indexAt(QPoint(10, headerHeight - 1)).isValid());
    EXPECT_EQ(view.indexAt(QPoint(10, headerHeight)).row(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 999'999);
  }
}

TEST(PagedListView, AHeaderMadeInItsPlaceStaysWhereItWasMade) {
  // A header made as a child of headerParent() is not moved by setHeader (a widget moved once
  // styled is styled again, with everything under it); one made elsewhere is moved there. Either
  // way it is the header, in the view's header frame, laid out over the rows.
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "made in its place" : "made elsewhere");
    CountingRows rows(40);
    ScreenWindow window(AppLanguage::english, Brightness::light, {420, 500});
    auto* content = window.setContent(new QWidget);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new PagedListView(new RowDelegate({}), content);
    column->addWidget(list);
    PagedListView& view = *list;
    view.setModel(&rows);
    auto* header = new QWidget(inPlace ? view.headerParent() : nullptr);
    header->setMinimumHeight(120);
    auto* label = new QLabel(QStringLiteral("Statement"), header);
    label->ensurePolished();
    EventCounter moved(header, {QEvent::ParentChange, QEvent::StyleChange});
    EventCounter restyled(label, {QEvent::StyleChange});
    view.setHeader(header);
    pump();
    EXPECT_EQ(view.header(), header);
    EXPECT_EQ(header->parentWidget(), view.headerFrame());
    EXPECT_EQ(view.headerFrame(), view.headerParent());
    EXPECT_EQ(moved.count == 0, inPlace);
    EXPECT_EQ(restyled.count == 0, inPlace);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(view.headerHeight(), 120);
    EXPECT_EQ(header->width(), view.viewport()->width());
    EXPECT_EQ(view.visualRect(rows.index(0)).top(), 120);
  }
}

// A list of `count` rows under a header 120 high, shown at 420 by 500 and painted.
struct ShownUnderHeader {
  CountingRows rows;
  PagedListView view{new RowDelegate({})};
  QWidget* header = new QWidget;  // the view's
  explicit ShownUnderHeader(int count) : rows(count) {
    view.setModel(&rows);
    header->setMinimumHeight(120);
    view.setHeader(header);
    view.resize(420, 500);
    view.show();
    pump();
  }
};

TEST(PagedListView, RowsThatComeOrGoLayOutTheScrollBarAndTheHeaderAtOnce) {
  // Before the next paint: Qt's list lays itself out on a timer and shows its bar on a queued
  // call, so a paint in between would show the rows and the header at the width without the bar,
  // and the next one everything again at the other width.
  ShownUnderHeader list(2);
  CountingRows& rows = list.rows;
  PagedListView& view = list.view;
  QWidget* header = list.header;
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_FALSE(bar->isVisible());
  const int fullWidth = view.viewport()->width();

  rows.grow(400);  // no turn of the event loop after it
  EXPECT_TRUE(bar->isVisible());
  EXPECT_LT(view.viewport()->width(), fullWidth);
  EXPECT_EQ(header->width(), view.viewport()->width());
  EXPECT_EQ(bar->maximum(), view.headerHeight() + 400 * view.rowDelegate()->rowHeight(&view) -
                                view.viewport()->height());

  rows.shrink(2);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(view.viewport()->width(), fullWidth);
  EXPECT_EQ(header->width(), fullWidth);

  // Rows that came while the list was hidden (a page made with its data at hand): the bar is
  // there when it is shown, not on a call queued behind its first paint; and a list shown with
  // fewer rows than it has room for has none.
  for (const int count : {400, 2}) {
    view.hide();
    if (count == 400) {
      rows.grow(count);
    } else {
      rows.shrink(count);
    }
    view.show();  // no turn of the event loop after it
    EXPECT_EQ(bar->isVisible(), count == 400) << count;
    EXPECT_EQ(view.viewport()->width() < fullWidth, count == 400) << count;
    EXPECT_EQ(header->width(), view.viewport()->width()) << count;
    pump();
    EXPECT_EQ(bar->isVisible(), count == 400) << count;
  }
}

// Counts the paint events of the widgets it watches.
class PaintCount final : public QObject {
 public:
  explicit PaintCount(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
      counts_[widget] = 0;
      widget->installEventFilter(this);
    }
  }
  int of(QWidget* widget) const { return counts_.at(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[static_cast<QWidget*>(watched)];
    return false;
  }

 private:
  std::map<QWidget*, int> counts_;
};

TEST(PagedListView, RowsThatComeBeforeAPendingPaintArePaintedInItAlone) {
  // The rows come in a turn of the event loop whose paint was asked for before them (a page read
  // answered in that turn): that paint shows them and the scroll bar they bring, and nothing they
  // leave behind asks for another (Qt's list lays itself out again before its next paint after
  // data changes, and a bar just shown asks for its first paint on a posted event; either would
  // paint the rows once more).
  struct Case {
    const char* what;
    int rowsBefore;  // the list's rows before: with 2 the new rows bring the scroll bar
  };
  for (const Case& c :
       {Case{"new rows, which show the bar", 2}, Case{"the rows in view read again", 400}}) {
    SCOPED_TRACE(c.what);
    ShownUnderHeader list(c.rowsBefore);
    CountingRows& rows = list.rows;
    PagedListView& view = list.view;
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_EQ(bar->isVisible(), c.rowsBefore > 2);

    const PaintCount paints{view.viewport(), bar};
    QMetaObject::invokeMethod(
        &view,
        [&rows] {
          if (rows.rowCount() < 400) rows.grow(400);
          rows.changed(0, 49);
        },
        Qt::QueuedConnection);
    view.viewport()->update();  // the paint asked for before the rows come
    pump();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(paints.of(view.viewport()), 1);
    EXPECT_EQ(paints.of(bar), c.rowsBefore == 2 ? 1 : 0) << "painted when it came, and only then";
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


// A list opened again (a page visited a second time) paints its rows from the texts shaped the
// first time, in a view and delegate of its own; a larger text size shapes them anew.
TEST(PagedListView, RowsShapedOnceServeTheSameListOpenedAgain) {
  ScreenWindow window;
  Listed list(200);
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  const auto open = [&list] {
    PagedListView view(new RowDelegate({}));
    view.setModel(&list.model);
    view.resize(420, 500);
    view.show();
    pump();
    view.viewport()->repaint();
  };
  const long before = RowDelegate::rowsShaped();
  open();
  const long first = RowDelegate::rowsShaped();
  EXPECT_GT(first, before);
  open();
  EXPECT_EQ(RowDelegate::rowsShaped(), first);
  window.setTheme(Brightness::light, 1.3);
  open();
  EXPECT_GT(RowDelegate::rowsShaped(), first);
}

TEST(PagedListModel, PassesQtsModelTesterThroughReadsReloadsAndAChangingBook) {
  Listed list(120);
  list.book->newestFirst = true;
  QAbstractItemModelTester tester(&list.model,
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  list.model.index(110).data(PagedListModel::KeyRole);
  ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(110) != nullptr; }));
  // Rows come and go between reads, and the list is read again.
  list.book->rows = 130;
  list.model.index(60).data(PagedListModel::KeyRole);
  ASSERT_TRUE(waitUntil([&] { return list.model.rowCount() == 130 && !list.model.reading(); }));
  list.book->rows = 40;
  list.model.reload(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.rowCount() == 40 && !list.model.reading(); }));
  list.book->failFirstRow = 0;
  list.model.reload(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.hasFailedPages(); }));
  list.model.clear();
  EXPECT_EQ(list.model.rowCount(), 0);
}

// Every row of a newest-first list read page by page, while `change` alters the book after the
// first page came: each number shows once, in order.
TEST(PagedListModel, ABookChangingBetweenReadsShowsEveryRowOnce) {
  struct Case {
    const char* what;
    int rowsAfter;
  };
  for (const Case& c : {Case{"a row written at the top", 121}, Case{"a row deleted", 119},
                        Case{"three rows written", 123}}) {
    SCOPED_TRACE(c.what);
    Listed list(120);
    list.book->newestFirst = true;
    list.model.restart(readerOf(list.book));
    ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
    list.book->rows = c.rowsAfter;
    const auto allFresh = [&] {
      bool fresh = true;
      for (int row = 0; row < list.model.rowCount(); ++row) {
        list.model.index(row).data(PagedListModel::KeyRole);
        fresh = fresh && list.model.isFresh(row) && list.model.recordAt(row) != nullptr;
      }
      return fresh && !list.model.reading();
    };
    list.model.index(60).data(PagedListModel::KeyRole);
    ASSERT_TRUE(waitUntil(allFresh));
    ASSERT_EQ(list.model.rowCount(), c.rowsAfter);
    for (int row = 0; row < c.rowsAfter; ++row) {
      ASSERT_EQ(list.model.recordAt(row)->toInt(), c.rowsAfter - 1 - row) << row;
    }
  }
}

TEST(PagedListView, KeepsTheChosenRowByKeyAcrossAReload) {
  struct Case {
    const char* what;
    int rowsAfter;
    int rowAfter;
  };
  for (const Case& c : {Case{"nothing changed", 1000, 150}, Case{"a row came above", 1001, 151},
                        Case{"two rows went above", 998, 148}}) {
    SCOPED_TRACE(c.what);
    Listed list(1000);
    list.book->newestFirst = true;
    PagedListView view(new RowDelegate({}));
    view.setModel(&list.model);
    view.resize(420, 500);
    view.show();
    list.model.restart(readerOf(list.book));
    ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
    view.setFocus();
    view.goToRow(150);
    ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(150) != nullptr; }));
    view.selectionModel()->select(view.currentIndex(), QItemSelectionModel::ClearAndSelect);
    const QString key = view.currentIndex().data(PagedListModel::KeyRole).toString();
    const int top = view.visualRect(view.currentIndex()).top();

    list.book->rows = c.rowsAfter;
    list.model.reload(readerOf(list.book));
    EXPECT_EQ(list.model.rowCount(), 1000) << "the rows stay shown while they are read";
    EXPECT_EQ(view.currentIndex().row(), 150);
    ASSERT_TRUE(waitUntil([&] {
      return list.model.rowCount() == c.rowsAfter && list.model.isFresh(c.rowAfter) &&
             !list.model.reading();
    }));
    pump();
    EXPECT_EQ(view.currentIndex().row(), c.rowAfter);
    EXPECT_EQ(view.currentIndex().data(PagedListModel::KeyRole).toString(), key);
    EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex()));
    EXPECT_EQ(view.visualRect(view.currentIndex()).top(), top) << "in its place on the screen";
  }
}

TEST(PagedListView, AFailedPageIsAskedForAgainOnlyOnTheRetry) {
  Listed list(1000);
  list.book->failFirstRow = 500;
  list.book->failOddly = true;
  PagedListView view(new RowDelegate({}));
  view.setModel(&list.model);
  view.resize(420, 500);
  view.show();
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  const auto askedForFailed = [&] {
    return std::count(list.book->asked.begin(), list.book->asked.end(), 500);
  };
  view.goToRow(510);
  ASSERT_TRUE(waitUntil([&] { return list.model.hasFailedPages(); }));
  ASSERT_NE(view.pageRetry(), nullptr);
  EXPECT_TRUE(view.pageRetry()->isVisible());
  for (int step = 0; step < 5; ++step) {
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 3);
    view.viewport()->repaint();
    pump();
  }
  EXPECT_EQ(askedForFailed(), 1) << "moving the list asks nothing again";

  list.book->failFirstRow = -1;
  tap(find<QPushButton>("errorRetry.retry", &view));
  ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(510) != nullptr; }));
  EXPECT_EQ(askedForFailed(), 2);
  EXPECT_FALSE(view.pageRetry()->isVisible());
}

// The header's controls and every row reach a screen reader; the list counts its rows.
TEST(PagedListView, ScreenReadersReachTheHeaderAndEveryRowWithItsActions) {
  for (const bool header : {false, true}) {
    SCOPED_TRACE(header ? "with a header" : "rows alone");
    Listed list(1);
    list.model.setPresenter([](const QVariant& record) {
      PaintedRow row = numberRow(record);
      row.menu = true;
      row.action = QStringLiteral("Restore");
      return row;
    });
    PagedListView view(new RowDelegate({}));
    view.setModel(&list.model);
    QPushButton* move = nullptr;
    if (header) {
      auto* card = new QWidget;
      auto* column = new QVBoxLayout(card);
      move = new QPushButton(QStringLiteral("Move money"), card);
      column->addWidget(move);
      view.setHeader(card);
    }
    view.resize(420, 500);
    view.show();
    list.model.restart(readerOf(list.book));
    ASSERT_TRUE(waitUntil([&] { return list.model.recordAt(0) != nullptr; }));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    const int before = header ? 1 : 0;
    ASSERT_EQ(accessible->childCount(), before + 1) << "one line, one item";
    if (header) {
      // The button is in the tree under the list, and its way up leads back to the list.
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(move);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Move money"));
      QAccessibleInterface* up = button->parent();
      while (up != nullptr && up->object() != view.headerFrame()) up = up->parent();
      ASSERT_NE(up, nullptr);
      EXPECT_EQ(up->parent()->object(), &view);
      EXPECT_EQ(accessible->child(0)->object(), view.headerFrame());
      EXPECT_EQ(accessible->indexOfChild(up), 0);
    }
    QAccessibleInterface* item = accessible->child(before);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), list.model.index(0).data(Qt::AccessibleTextRole));
    EXPECT_TRUE(item->text(QAccessible::Name).contains(QStringLiteral("Row 0")));
    EXPECT_EQ(accessible->indexOfChild(item), before);
    EXPECT_EQ(item->parent(), accessible);
    EXPECT_EQ(accessible->child(before), item) << "the same item each time";
    const QPoint centre = item->rect().center();
    EXPECT_EQ(accessible->childAt(centre.x(), centre.y()), item);

    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Restore")));
    QSignalSpy opened(&view, &PagedListView::rowActivated);
    QSignalSpy menu(&view, &PagedListView::menuRequested);
    QSignalSpy action(&view, &PagedListView::actionRequested);
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    actions->doAction(QStringLiteral("Restore"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(menu.size(), 1);
    EXPECT_EQ(action.size(), 1);

    view.setFocus();
    view.setCurrentIndex(list.model.index(0));
    EXPECT_TRUE(item->state().focused);
    EXPECT_EQ(accessible->focusChild(), item);
  }
}

// Letters go to the next row whose title begins with them among the rows read; nothing else is
// asked of the reader, at any length.
TEST(PagedListView, TypeAheadGoesOnlyOverTheRowsRead) {
  Listed list(1'000'000);
  list.model.setPresenter([](const QVariant& record) {
    PaintedRow row = numberRow(record);
    const int n = record.toInt();
    row.title = QString(QChar(u'\u200F')) + QChar(u'A' + n % 5) + QStringLiteral(" party ") +
                QString::number(n);
    return row;
  });
  PagedListView view(new RowDelegate({}));
  view.setModel(&list.model);
  view.resize(420, 500);
  view.show();
  list.model.restart(readerOf(list.book));
  ASSERT_TRUE(waitUntil([&] { return list.model.settled(); }));
  view.setFocus();
  view.setCurrentIndex(list.model.index(0));
  const std::size_t asked = list.book->asked.size();

  QTest::keyClicks(&view, QStringLiteral("c"));
  EXPECT_EQ(view.currentIndex().row(), 2);
  QTest::keyClicks(&view, QStringLiteral("c"));
  EXPECT_EQ(view.currentIndex().row(), 7) << "the same letter again: the next such row";
  QTest::keyClick(&view, Qt::Key_Down);
  view.keyboardSearch({});  // the letters typed so far are forgotten
  const int before = view.currentIndex().row();
  view.keyboardSearch(QStringLiteral("z"));
  EXPECT_EQ(view.currentIndex().row(), before) << "no row read begins with it";
  EXPECT_EQ(list.book->asked.size(), asked) << "nothing more was read";
}

}  // namespace
}  // namespace quenvar::testing

#include "paged_list_test.moc"
