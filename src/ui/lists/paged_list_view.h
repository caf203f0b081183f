// PagedListView: the view of a long list (PagedListModel, painted by RowDelegate): one widget for
// the whole list, whatever its length; every row has the delegate's height (the header's place,
// when there is one, its own), so the view places a row by arithmetic and paints only the rows in
// view. Nothing it does walks the rows: a million rows cost what ten do. It is a QListView only
// for what Qt gives a list by that name (screen readers read it as a list of rows); the list
// view's own layout, which takes every row once whenever the count changes, is never run.
//
// It keeps what the widget lists did: a click, Enter or Space on a row opens it (rowActivated);
// the keyboard moves between rows (arrows, Page Up/Down, Home, End); a row with a menu opens it
// from its three dots, from a right click or from the menu key (menuRequested, with where to put
// the menu); the rows read as one line at any width (the rows stand in a column of at most
// kMaxRowsWidth, centred); and the list ends with `bottomRoom` of space, so a floating button
// over its end never covers the last row.
//
// With a header (a page's card above a statement) the rows start under it and it scrolls with
// them; it is no row of the model. For screen readers the view is a list whose children are the
// header (its controls reachable like any widget's), then one item per row, which speaks the
// row's texts and offers its actions (open, its menu, its action button), then the Retry of a
// failed page when one shows; the list's count is the rows'. A header's control that takes the
// focus while scrolled away brings the header into view.
//
// The view keeps its place when its PagedListModel reads the list again (`reload`, or the book
// changed between two reads): the current row is found again by its key among the pages read and
// stays current and selected where it moved to. Letters typed on the list go to the next row whose
// title begins with them among the rows read (the list's own bounded type-ahead; Qt's own one,
// which asks every row, never runs). A later page that could not be read shows a Retry at the
// list's foot; the page is asked for again only then.
#pragma once

#include "ui/app_export.h"

#include <QListView>
#include <QPoint>

#include <map>

class QAccessibleInterface;

#include <utility>

namespace quenvar {

class RowDelegate;

class QUENVAR_APP_EXPORT PagedListView final : public QListView {
  Q_OBJECT
 public:
  static constexpr int kMaxRowsWidth = 880;
  static constexpr int kSidePadding = 16;

  explicit PagedListView(RowDelegate* delegate, QWidget* parent = nullptr);
  ~PagedListView() override;

  RowDelegate* rowDelegate() const { return delegate_; }
  // Presents and shapes every held row again (the language, digits, calendar or colours changed):
  // the delegate forgets its shaped texts and a PagedListModel presents its rows anew.
  void presentAgain();
  // Space under the last row (a floating button's height and margins).
  void setBottomRoom(int room);
  int bottomRoom() const { return bottomRoom_; }
  // A widget that scrolls with the rows above them (a page's header); its height follows its
  // content.
  void setHeader(QWidget* header);
  // The parent that setHeader gives the header. A header made as its child from the start is not
  // put into another parent: a widget moved once styled is styled again, with everything under
  // it.
  QWidget* headerParent();
  QWidget* header() const { return header_; }
  int headerHeight() const { return headerHeight_; }
  // The widgets of the view that screen readers reach besides the rows: before them (the header's
  // frame) and after them (the Retry of a failed page, when shown).
  QWidget* headerFrame() const { return headerFrame_; }
  QWidget* pageRetry() const { return pageRetry_; }
  // Shows `row` in the view (at the top when it was out of view) and makes it current.
  void goToRow(int row);
  // The rows in view now, first and last (-1, -1 when none).
  std::pair<int, int> rowsInView() const;
  // The places of rows, by arithmetic.
  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;
  void setModel(QAbstractItemModel* model) override;
  void keyboardSearch(const QString& search) override;

 Q_SIGNALS:
  void rowActivated(const QModelIndex& index);
  void menuRequested(const QModelIndex& index, const QPoint& globalPos);
  // A click on the row's action button (PaintedRow::action); its menu (menuRequested, from the
  // menu key or a right click) is the keyboard's way to the same action.
  void actionRequested(const QModelIndex& index);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  // Screen readers hear of the current and the selected row by its row number.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class PagedListAccessible;
  friend class PagedRowAccessible;
  // The top of `row` in the content (the list from its first row, unscrolled).
  qint64 rowTop(int row) const;
  int rowHeightAt(int row) const;
  // The row at `y` of the content, or -1 past the last one.
  int rowAtContent(qint64 y) const;
  // The last row that begins at or above `y` of the content (the last row past the end), or -1
  // when `y` is above the rows (in the header).
  int lastRowAtOrAbove(qint64 y) const;
  qint64 contentHeight() const;
  int rowCount() const;
  // The first and the last row that may be reached by the keyboard (not a leading row).
  int firstReachable() const;
  void placeColumn();
  // Shows or hides the vertical bar for its range now, with the viewport's new width.
  void placeScrollBar();
  void keepBottomRoom();
  void fitHeader();
  void placeHeader();
  bool hasMenu(const QModelIndex& index) const;
  void keepPlace();
  void findPlace();
  void showPageRetry();
  void placePageRetry();
  // The screen reader's item of `row`, made once and kept until the rows change.
  QAccessibleInterface* accessibleRow(int row) const;
  void forgetAccessibleRows() const;

  RowDelegate* delegate_;
  int bottomRoom_ = 0;
  int headerHeight_ = 0;
  QWidget* header_ = nullptr;
  QWidget* headerFrame_ = nullptr;  // clips the header to the viewport's place
  QWidget* pageRetry_ = nullptr;
  // The current row's key while the list is read again, and where it was.
  QString keptKey_;
  int keptRow_ = -1;
  bool placing_ = false;
  QString typed_;  // the letters of the type-ahead
  qint64 typedAt_ = 0;
  mutable std::map<int, unsigned> accessibleRows_;
  QPoint releasedAt_;  // where the last left click ended, in the viewport
  QPoint hoverAt_{-1, -1};  // where the pointer is over the viewport; (-1, -1) when away
};

}  // namespace quenvar
