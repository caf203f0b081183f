#include "ui/paged_list_view.h"

#include "ui/paged_list_model.h"
#include "ui/row_delegate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace quenvar {

namespace {

constexpr int kTopPadding = 16;

}  // namespace

PagedListView::PagedListView(RowDelegate* delegate, QWidget* parent)
    : QListView(parent), delegate_(delegate) {
  delegate_->setParent(this);
  setItemDelegate(delegate_);
  setUniformItemSizes(true);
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
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepBottomRoom(); });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (hasMenu(index) &&
        delegate_->menuRect(visualRect(index), layoutDirection()).contains(releasedAt_)) {
      Q_EMIT menuRequested(index, viewport()->mapToGlobal(releasedAt_));
      return;
    }
    Q_EMIT rowActivated(index);
  });
}

void PagedListView::setHeader(QWidget* header) {
  header_ = header;
  header_->setParent(viewport());
  header_->installEventFilter(this);
  // Only the first row differs; the others keep the delegate's height.
  setUniformItemSizes(false);
  header_->show();
  fitHeader();
}

void PagedListView::fitHeader() {
  if (header_ == nullptr) return;
  const int width = viewport()->width();
  const int height =
      header_->hasHeightForWidth() ? header_->heightForWidth(width) : header_->sizeHint().height();
  if (height != delegate_->headerHeight()) {
    delegate_->setHeaderHeight(std::max(height, 1));
    scheduleDelayedItemsLayout();
  }
  placeHeader();
}

void PagedListView::placeHeader() {
  if (header_ == nullptr || model() == nullptr || model()->rowCount() == 0) return;
  const QRect place = visualRect(model()->index(0, 0));
  header_->setGeometry(0, place.top(), viewport()->width(), delegate_->headerHeight());
}

bool PagedListView::eventFilter(QObject* watched, QEvent* event) {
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
  setCurrentIndex(index);
  scrollTo(index, QAbstractItemView::PositionAtTop);
}

std::pair<int, int> PagedListView::rowsInView() const {
  if (model() == nullptr || model()->rowCount() == 0) return {-1, -1};
  const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, 1));
  QModelIndex last = indexAt(QPoint(viewport()->width() / 2, viewport()->height() - 1));
  if (!last.isValid()) last = model()->index(model()->rowCount() - 1, 0);
  return {first.isValid() ? first.row() : 0, last.row()};
}

void PagedListView::updateGeometries() {
  QListView::updateGeometries();
  keepBottomRoom();
  placeHeader();
}

void PagedListView::keepBottomRoom() {
  if (model() == nullptr) return;
  // Every row has the delegate's height: the content's length is a product, and the scroll bar
  // takes the room under the last row. The list view sets its own range at times of its own
  // choosing; this follows each change.
  qint64 content = qint64(model()->rowCount()) * delegate_->rowHeight(this) + bottomRoom_;
  if (header_ != nullptr && model()->rowCount() > 0) {
    content += delegate_->headerHeight() - delegate_->rowHeight(this);
  }
  const int range = static_cast<int>(
      std::min<qint64>(std::max<qint64>(0, content - viewport()->height()), INT_MAX));
  QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() != range || bar->minimum() != 0) bar->setRange(0, range);
}

void PagedListView::placeColumn() {
  const int side = std::max(kSidePadding, (width() - kMaxRowsWidth) / 2);
  setViewportMargins(side, kTopPadding, side, 0);
}

void PagedListView::resizeEvent(QResizeEvent* event) {
  placeColumn();
  QListView::resizeEvent(event);
  fitHeader();
}

void PagedListView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    delegate_->clearLayouts();
    scheduleDelayedItemsLayout();
    fitHeader();
  }
}

bool PagedListView::hasMenu(const QModelIndex& index) const {
  const QVariant value = index.data(PagedListModel::PaintedRole);
  return value.isValid() && value.value<PaintedRow>().menu;
}

void PagedListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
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
  releasedAt_ = event->position().toPoint();
  QListView::mouseReleaseEvent(event);
}

void PagedListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid() && hasMenu(index)) {
    setCurrentIndex(index);
    Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
    return;
  }
  QListView::contextMenuEvent(event);
}

}  // namespace quenvar
