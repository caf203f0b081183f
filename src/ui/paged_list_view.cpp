/*
 * Lays out, paints and drives a long list by arithmetic on row heights. Content coordinates start
 * at the top of row 0, and the scroll bar's value is the pixel offset between them and the
 * viewport; rowTop() and rowAtContent() convert each way, and painting, hit tests, selection and
 * scrolling build on them. Row 0 may take the header's height, while the others share the
 * delegate's. Changes of size, font, header height or bottom room reach updateGeometries(), which
 * sets the scroll range before it places the header.
 */
#include "ui/paged_list_view.h"

#include "ui/paged_list_model.h"
#include "ui/row_delegate.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace quenvar {

namespace {

constexpr int kTopPadding = 16;

}  // namespace

PagedListView::PagedListView(RowDelegate* delegate, QWidget* parent)
    : QListView(parent), delegate_(delegate) {
  // The view becomes the delegate's parent and so deletes it; the delegate must not be null, nor
  // be shared with a view that may outlive this one.
  delegate_->setParent(this);
  setItemDelegate(delegate_);
  // verticalOffset() reads the scroll bar as pixels, so scrolling by item would break the placing
  // of rows.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setCursor(Qt::PointingHandCursor);
  // The list's own colours stay the page's: the rows paint their own hover and selection.
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  // Whatever else sets the range, the view's own range, bottom room included, is put back.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepBottomRoom(); });
  // One click means one request: the action is tested first, then the menu dots, and the rest of
  // the row opens it. The hit areas come from the delegate, so they have to match what it paints.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    const QVariant painted = index.data(PagedListModel::PaintedRole);
    const PaintedRow row = painted.isValid() ? painted.value<PaintedRow>() : PaintedRow{};
    if (!row.action.isEmpty() &&
        delegate_->actionRect(visualRect(index), layoutDirection(), row, this)
            .contains(releasedAt_)) {
      Q_EMIT actionRequested(index);
      return;
    }
    if (row.menu &&
        delegate_->menuRect(visualRect(index), layoutDirection()).contains(releasedAt_)) {
      Q_EMIT menuRequested(index, viewport()->mapToGlobal(releasedAt_));
      return;
    }
    Q_EMIT rowActivated(index);
  });
}

// The header lives in the viewport to be clipped and moved with the rows; the event filter lets
// fitHeader() follow later changes of its content.
void PagedListView::setHeader(QWidget* header) {
  header_ = header;
  header_->setParent(viewport());
  header_->installEventFilter(this);
  header_->show();
  fitHeader();
}

void PagedListView::fitHeader() {
  if (header_ == nullptr) return;
  const int width = viewport()->width();
  // A header whose height depends on its width, such as one with wrapped text, is measured at the
  // viewport's width; others give their size hint. The minimum height is the floor in both cases.
  const int height = std::max(header_->minimumHeight(), header_->hasHeightForWidth()
                                                            ? header_->heightForWidth(width)
                                                            : header_->sizeHint().height());
  if (height != delegate_->headerHeight()) {
    // The delegate holds the header's height, which rowHeightAt() reads back for row 0, so every
    // later row moves. The scroll range must be computed again before the header is placed.
    delegate_->setHeaderHeight(std::max(height, 1));
    updateGeometries();
    viewport()->update();
  }
  placeHeader();
}

// An empty model has no row 0 to stand in, so the header then keeps its last geometry.
void PagedListView::placeHeader() {
  if (header_ == nullptr || rowCount() == 0) return;
  header_->setGeometry(0, -verticalOffset(), viewport()->width(), delegate_->headerHeight());
}

int PagedListView::rowCount() const { return model() == nullptr ? 0 : model()->rowCount(); }

int PagedListView::rowHeightAt(int row) const {
  if (row == 0 && header_ != nullptr && delegate_->headerHeight() > 0)
    return delegate_->headerHeight();
  return delegate_->rowHeight(this);
}

// The sum is done in 64 bits because a long list can pass the range of int. With a header of 200
// and rows of 60, row 3 starts at 200 + 2 * 60 = 320.
qint64 PagedListView::rowTop(int row) const {
  if (row <= 0) return 0;
  return rowHeightAt(0) + qint64(row - 1) * delegate_->rowHeight(this);
}

// The inverse of rowTop(): with a header of 200 and rows of 60, y = 330 gives 1 + 130 / 60 = row
// 3. Above the content, below the last row or in an empty list the result is -1, so the bottom
// room belongs to no row.
int PagedListView::rowAtContent(qint64 y) const {
  const int count = rowCount();
  if (y < 0 || count == 0) return -1;
  const int first = rowHeightAt(0);
  if (y < first) return 0;
  const qint64 row = 1 + (y - first) / std::max(1, delegate_->rowHeight(this));
  return row < count ? static_cast<int>(row) : -1;
}

qint64 PagedListView::contentHeight() const {
  const int count = rowCount();
  return (count == 0 ? 0 : rowTop(count - 1) + rowHeightAt(count - 1)) + bottomRoom_;
}

// Finds the first selectable row, skipping a leading row that is not, such as a header's place; -1
// when there is none.
int PagedListView::firstReachable() const {
  const int count = rowCount();
  for (int row = 0; row < count; ++row) {
    if (model()->flags(model()->index(row, 0)).testFlag(Qt::ItemIsSelectable)) return row;
  }
  return -1;
}

QRect PagedListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.row() >= rowCount()) return {};
  const qint64 top = rowTop(index.row()) - verticalOffset();
  // Widget coordinates are int. A row this far from the viewport gets an empty rectangle rather
  // than a wrapped position.
  if (top > INT_MAX / 2 || top < INT_MIN / 2) return {};
  return {0, static_cast<int>(top), viewport()->width(), rowHeightAt(index.row())};
}

QModelIndex PagedListView::indexAt(const QPoint& point) const {
  if (model() == nullptr || point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = rowAtContent(qint64(point.y()) + verticalOffset());
  return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

int PagedListView::horizontalOffset() const { return 0; }

int PagedListView::verticalOffset() const { return verticalScrollBar()->value(); }

// Works out the wanted offset in content coordinates, then clamps it to the scroll range, so rows
// near either end may not reach the asked position. Centring a 60 high row at 1000 in a viewport
// of 600 gives 1000 - 540 / 2 = 730.
void PagedListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model()) return;
  const qint64 top = rowTop(index.row());
  const qint64 bottom = top + rowHeightAt(index.row());
  const qint64 height = viewport()->height();
  const qint64 now = verticalOffset();
  qint64 to = now;
  switch (hint) {
    case PositionAtTop:
      to = top;
      break;
    case PositionAtBottom:
      to = bottom - height;
      break;
    case PositionAtCenter:
      to = top - (height - (bottom - top)) / 2;
      break;
    // Moves as little as possible: a row already fully in view leaves the offset alone.
    case EnsureVisible:
      if (top < now) {
        to = top;
      } else if (bottom > now + height) {
        to = bottom - height;
      }
      break;
  }
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(static_cast<int>(std::clamp<qint64>(to, bar->minimum(), bar->maximum())));
}

QModelIndex PagedListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int count = rowCount();
  const int first = firstReachable();
  if (first < 0) return {};
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  // A page is the number of whole rows that fit, at least one: a viewport of 600 with rows of 60
  // moves by 10.
  const int step = std::max(1, viewport()->height() / std::max(1, delegate_->rowHeight(this)));
  int row = current;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row = current < 0 ? first : current - 1;
      break;
    case MoveDown:
    case MoveNext:
      row = current < 0 ? first : current + 1;
      break;
    case MovePageUp:
      row = current < 0 ? first : current - step;
      break;
    case MovePageDown:
      row = current < 0 ? first : current + step;
      break;
    case MoveHome:
      row = first;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    case MoveLeft:
    case MoveRight:
      return currentIndex();
  }
  // Moves past either end stop at the first selectable row or the last row, so Up never lands on a
  // leading row that cannot be selected.
  row = std::clamp(row, first, count - 1);
  return model()->index(row, 0, rootIndex());
}

// The rectangle is in viewport coordinates. When its lower edge falls below the last row the
// selection runs to that row; when its upper edge is on no row, nothing changes.
void PagedListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (selectionModel() == nullptr || rowCount() == 0) return;
  const QRect area = rect.normalized();
  int top = rowAtContent(qint64(area.top()) + verticalOffset());
  int bottom = rowAtContent(qint64(area.bottom()) + verticalOffset());
  if (top < 0) return;
  if (bottom < 0) bottom = rowCount() - 1;
  const QItemSelection rows(model()->index(top, 0, rootIndex()),
                            model()->index(bottom, 0, rootIndex()));
  selectionModel()->select(rows, command);
}

QRegion PagedListView::visualRegionForSelection(const QItemSelection& selection) const {
  // Only the rows in view count; a selection far down the list is not walked.
  const auto [firstShown, lastShown] = rowsInView();
  QRegion region;
  if (firstShown < 0) return region;
  for (const QItemSelectionRange& range : selection) {
    const int top = std::max(range.top(), firstShown);
    const int bottom = std::min(range.bottom(), lastShown);
    if (top > bottom) continue;
    // The rows between the two ends touch, so uniting the first and last rectangles covers them
    // all.
    region += visualRect(model()->index(top, 0, rootIndex()))
                  .united(visualRect(model()->index(bottom, 0, rootIndex())));
  }
  return region;
}

void PagedListView::doItemsLayout() {
  // Nothing to lay out: rows are placed by arithmetic. The list view's own layout is not run.
  QAbstractItemView::doItemsLayout();
}

// Reports the row number as the focused child, and only while accessibility is active and the view
// has focus.
void PagedListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
  }
}

void PagedListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  if (QAccessible::isActive() && !selected.isEmpty()) {
    QAccessibleEvent event(this, QAccessible::Selection);
    event.setChild(selected.first().top());
    QAccessible::updateAccessibility(&event);
  }
}

void PagedListView::scrollContentsBy(int dx, int dy) {
  QAbstractItemView::scrollContentsBy(dx, dy);
  // The header is a real widget, not painted content, so it has to be moved to the new offset on
  // each scroll.
  placeHeader();
}

bool PagedListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      // The pointer's position is kept rather than its row: paintEvent() looks the row up again,
      // so the highlight is right after the rows scroll under a still pointer. A negative x stands
      // for no pointer.
      hoverAt_ = static_cast<QHoverEvent*>(event)->position().toPoint();
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      hoverAt_ = QPoint(-1, -1);
      break;
    default:
      break;
  }
  return QListView::viewportEvent(event);
}

// Paints only the rows that meet the exposed area. An area that starts below the last row paints
// nothing; one that merely ends there stops at the last row.
void PagedListView::paintEvent(QPaintEvent* event) {
  if (model() == nullptr || rowCount() == 0) return;
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int first = rowAtContent(qint64(std::max(area.top(), 0)) + verticalOffset());
  if (first < 0) return;
  int last = rowAtContent(qint64(area.bottom()) + verticalOffset());
  if (last < 0) last = rowCount() - 1;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  const QModelIndex hovered = hoverAt_.x() >= 0 ? indexAt(hoverAt_) : QModelIndex();
  const bool focused = hasFocus() || viewport()->hasFocus();
  const bool enabled = isEnabled();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // Each row starts from a fresh copy of the shared option, so one row's state flags do not
    // reach the next.
    QStyleOptionViewItem rowOption = option;
    rowOption.rect = visualRect(index);
    rowOption.index = index;
    rowOption.state.setFlag(QStyle::State_Enabled, enabled);
    rowOption.state.setFlag(QStyle::State_Selected,
                            selectionModel() != nullptr && selectionModel()->isSelected(index));
    rowOption.state.setFlag(QStyle::State_MouseOver, index == hovered);
    rowOption.state.setFlag(QStyle::State_HasFocus, focused && index == current);
    delegate_->paint(&painter, rowOption, index);
  }
}

bool PagedListView::eventFilter(QObject* watched, QEvent* event) {
  // A layout request means the header's content may need another height. The event is not
  // consumed, so the header still handles it.
  if (watched == header_ && event->type() == QEvent::LayoutRequest) fitHeader();
  return QListView::eventFilter(watched, event);
}

void PagedListView::setBottomRoom(int room) {
  bottomRoom_ = std::max(room, 0);
  updateGeometries();
}

void PagedListView::goToRow(int row) {
  if (model() == nullptr || row < 0 || row >= model()->rowCount()) return;
  const QModelIndex index = model()->index(row, 0);
  // Changing the current row may scroll by itself, so the call that puts the row at the top comes
  // after it.
  setCurrentIndex(index);
  scrollTo(index, QAbstractItemView::PositionAtTop);
}

std::pair<int, int> PagedListView::rowsInView() const {
  if (model() == nullptr || model()->rowCount() == 0) return {-1, -1};
  const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, 1));
  QModelIndex last = indexAt(QPoint(viewport()->width() / 2, viewport()->height() - 1));
  // No row at the bottom edge means the list ends above it, so the last row is the last in view.
  if (!last.isValid()) last = model()->index(model()->rowCount() - 1, 0);
  return {first.isValid() ? first.row() : 0, last.row()};
}

void PagedListView::updateGeometries() {
  QAbstractItemView::updateGeometries();
  keepBottomRoom();
  placeHeader();
}

void PagedListView::keepBottomRoom() {
  // The content's length is a sum of two products; the scroll bar takes the room under the last
  // row with it.
  const int range = static_cast<int>(
      std::min<qint64>(std::max<qint64>(0, contentHeight() - viewport()->height()), INT_MAX));
  QScrollBar* bar = verticalScrollBar();
  // setRange() signals rangeChanged, which leads back here; the second pass finds the range
  // already set and stops. Content of 820, room included, in a viewport of 600 gives a range of 0
  // to 220.
  if (bar->maximum() != range || bar->minimum() != 0) bar->setRange(0, range);
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, delegate_->rowHeight(this) / 3));
}

void PagedListView::placeColumn() {
  // Measured from the view's own width, which the margins do not alter, so repeated calls settle.
  // A width of 1200 gives sides of 160 and a column of 880; a width of 500 gives the least side,
  // 16.
  const int side = std::max(kSidePadding, (width() - kMaxRowsWidth) / 2);
  setViewportMargins(side, kTopPadding, side, 0);
}

void PagedListView::resizeEvent(QResizeEvent* event) {
  // The margins decide the viewport's width, so they come before the header is measured against
  // it.
  placeColumn();
  QAbstractItemView::resizeEvent(event);
  fitHeader();
}

void PagedListView::presentAgain() {
  // Cached layouts go first, so that the refreshed rows are not drawn from old ones. Another kind
  // of model is only repainted.
  delegate_->clearLayouts();
  if (auto* rows = qobject_cast<PagedListModel*>(model())) rows->refreshPresentation();
  viewport()->update();
}

void PagedListView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    // Layouts made with the old font, style or direction no longer fit, and the row height may
    // differ, so the range and the header follow.
    delegate_->clearLayouts();
    updateGeometries();
    viewport()->update();
    fitHeader();
  }
}

bool PagedListView::hasMenu(const QModelIndex& index) const {
  const QVariant value = index.data(PagedListModel::PaintedRole);
  if (!value.isValid()) return false;
  const PaintedRow row = value.value<PaintedRow>();
  // A row's action is in its menu too: the keyboard's way to it.
  return row.menu || !row.action.isEmpty();
}

void PagedListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // Returning here keeps these keys from the base class, so a press gives one activation.
        Q_EMIT rowActivated(current);
        return;
      case Qt::Key_Menu:
        if (hasMenu(current)) {
          Q_EMIT menuRequested(current, viewport()->mapToGlobal(visualRect(current).center()));
          return;
        }
        break;
      default:
        break;
    }
  }
  QListView::keyPressEvent(event);
}

void PagedListView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button opens a row; the right one is the context menu's.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  // Must be stored before the base call: that call emits clicked, whose handler reads this point
  // to tell which part of the row was hit.
  releasedAt_ = event->position().toPoint();
  QListView::mouseReleaseEvent(event);
}

void PagedListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid() && hasMenu(index)) {
    // The row becomes current before the request, so the selection shows which row the menu is
    // for.
    setCurrentIndex(index);
    Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
    return;
  }
  QListView::contextMenuEvent(event);
}

}  // namespace quenvar
