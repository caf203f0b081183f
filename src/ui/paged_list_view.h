// PagedListView: the view of a long list (PagedListModel, painted by RowDelegate): one widget for
// the whole list, whatever its length; every row has the delegate's height, so the view places a
// row by arithmetic and paints only the rows in view.
//
// It keeps what the widget lists did: a click, Enter or Space on a row opens it (rowActivated);
// the keyboard moves between rows (arrows, Page Up/Down, Home, End); a row with a menu opens it
// from its three dots, from a right click or from the menu key (menuRequested, with where to put
// the menu); the rows read as one line at any width (the rows stand in a column of at most
// kMaxRowsWidth, centred); and the list ends with `bottomRoom` of space, so a floating button
// over its end never covers the last row. Screen readers get each row's text through the model.
// With a header (a page's card above a statement) the first row is the header's place: the
// header is a child of the view's viewport, so it scrolls with the rows.
#pragma once

#include "ui/app_export.h"

#include <QListView>
#include <QPoint>

#include <utility>

namespace quenvar {

class RowDelegate;

class QUENVAR_APP_EXPORT PagedListView final : public QListView {
  Q_OBJECT
 public:
  static constexpr int kMaxRowsWidth = 880;
  static constexpr int kSidePadding = 16;

  explicit PagedListView(RowDelegate* delegate, QWidget* parent = nullptr);

  RowDelegate* rowDelegate() const { return delegate_; }
  // Space under the last row (a floating button's height and margins).
  void setBottomRoom(int room);
  int bottomRoom() const { return bottomRoom_; }
  // A widget that scrolls with the rows above them (a page's header), in the place of the
  // model's one leading row (PagedListModel::setLeadingRows(1)); its height follows its content.
  void setHeader(QWidget* header);
  QWidget* header() const { return header_; }
  // Shows `row` in the view (at the top when it was out of view) and makes it current.
  void goToRow(int row);
  // The rows in view now, first and last (-1, -1 when none).
  std::pair<int, int> rowsInView() const;

 Q_SIGNALS:
  void rowActivated(const QModelIndex& index);
  void menuRequested(const QModelIndex& index, const QPoint& globalPos);

 protected:
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeColumn();
  void keepBottomRoom();
  void fitHeader();
  void placeHeader();
  bool hasMenu(const QModelIndex& index) const;

  RowDelegate* delegate_;
  int bottomRoom_ = 0;
  QWidget* header_ = nullptr;
  QPoint releasedAt_;  // where the last left click ended, in the viewport
};

}  // namespace quenvar
