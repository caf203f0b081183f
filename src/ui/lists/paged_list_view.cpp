#include "ui/lists/paged_list_view.h"

#include "ui/lists/paged_list_accessible.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/row_delegate.h"
#include "ui/navigation/page_frame.h"
#include "ui/theme/own_look.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <vector>

namespace quenvar {

namespace {

constexpr int kTopPadding = 16;

}  // namespace

PagedListView::PagedListView(RowDelegate* delegate, QWidget* parent)
    : QListView(parent), delegate_(delegate) {
  installPagedListAccessible();
  delegate_->setParent(this);
  setItemDelegate(delegate_);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  // The viewport and the scroll bars' boxes are plain boxes (own_look.h): the list's rule in the
  // style sheet is the view's, its background the view's, drawn for the viewport by the view.
  keepOwnLook(viewport());
  for (QWidget* box : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (box->objectName() == QLatin1String("qt_scrollarea_hcontainer") ||
        box->objectName() == QLatin1String("qt_scrollarea_vcontainer")) {
      keepOwnLook(box);
    }
  }
  setAutoFillBackground(false);
  setCursor(Qt::PointingHandCursor);
  // The list's own colours stay the page's (the rows paint their own hover and selection): the
  // application's style sheet has the rule for this class. A style sheet of the list's own would
  // make the styling of every widget under it (a page's header) dearer.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepBottomRoom(); });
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

PagedListView::~PagedListView() { forgetAccessibleRows(); }

void PagedListView::setHeader(QWidget* header) {
  header_ = header;
  if (header_->parentWidget() != headerParent()) header_->setParent(headerFrame_);
  header_->installEventFilter(this);
  header_->show();
  headerFrame_->show();
  fitHeader();
}

QWidget* PagedListView::headerParent() {
  if (headerFrame_ == nullptr) {
    // A child of the view, not of its viewport: the viewport's children are no part of the list
    // a screen reader reads.
    headerFrame_ = new QWidget(this);
    headerFrame_->setObjectName(QStringLiteral("pagedList.header"));
    keepOwnLook(headerFrame_);  // a plain box (own_look.h)
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now != nullptr && header_ != nullptr && header_->isAncestorOf(now) &&
          verticalOffset() > 0) {
        // A control of the header reached by Tab while scrolled away comes into view.
        verticalScrollBar()->setValue(std::max(0, now->mapTo(header_, QPoint()).y() - 8));
      }
    });
  }
  return headerFrame_;
}

void PagedListView::fitHeader() {
  if (header_ == nullptr) return;
  const int width = viewport()->width();
  const int height = std::max(header_->minimumHeight(), header_->hasHeightForWidth()
                                                            ? header_->heightForWidth(width)
                                                            : header_->sizeHint().height());
  if (std::max(height, 1) != headerHeight_) {
    headerHeight_ = std::max(height, 1);
    updateGeometries();
    viewport()->update();
  }
  placeHeader();
}

void PagedListView::placeHeader() {
  if (header_ == nullptr) return;
  // The frame covers what shows of the header in the viewport's place, so the rows under it
  // keep their clicks; the header moves up inside it as the list scrolls.
  const QRect area = viewport()->geometry();
  const int offset = std::min(verticalOffset(), headerHeight_);
  headerFrame_->setGeometry(area.x(), area.y(), area.width(),
                            std::min(headerHeight_ - offset, area.height()));
  header_->setGeometry(0, -offset, area.width(), headerHeight_);
}

int PagedListView::rowCount() const { return model() == nullptr ? 0 : model()->rowCount(); }

int PagedListView::rowHeightAt(int) const { return delegate_->rowHeight(this); }

qint64 PagedListView::rowTop(int row) const {
  return headerHeight_ + qint64(std::max(row, 0)) * delegate_->rowHeight(this);
}

int PagedListView::rowAtContent(qint64 y) const {
  const int count = rowCount();
  if (y < headerHeight_ || count == 0) return -1;
  const qint64 row = (y - headerHeight_) / std::max(1, delegate_->rowHeight(this));
  return row < count ? static_cast<int>(row) : -1;
}

int PagedListView::lastRowAtOrAbove(qint64 y) const {
  const int count = rowCount();
  if (y < headerHeight_ || count == 0) return -1;
  const qint64 row = (y - headerHeight_) / std::max(1, delegate_->rowHeight(this));
  return static_cast<int>(std::min<qint64>(row, count - 1));
}

qint64 PagedListView::contentHeight() const {
  return rowTop(rowCount()) + bottomRoom_;
}

int PagedListView::firstReachable() const { return rowCount() > 0 ? 0 : -1; }

QRect PagedListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.row() >= rowCount()) return {};
  const qint64 top = rowTop(index.row()) - verticalOffset();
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
  row = std::clamp(row, first, count - 1);
  return model()->index(row, 0, rootIndex());
}

void PagedListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (selectionModel() == nullptr || rowCount() == 0) return;
  const QRect area = rect.normalized();
  const int top =
      rowAtContent(std::max<qint64>(qint64(area.top()) + verticalOffset(), headerHeight_));
  const int bottom = lastRowAtOrAbove(qint64(area.bottom()) + verticalOffset());
  if (top < 0 || bottom < top) return;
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
    region += visualRect(model()->index(top, 0, rootIndex()))
                  .united(visualRect(model()->index(bottom, 0, rootIndex())));
  }
  return region;
}

void PagedListView::doItemsLayout() {
  // Nothing to lay out: rows are placed by arithmetic. The list view's own layout is not run.
  QAbstractItemView::doItemsLayout();
}

void PagedListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (!placing_) keptKey_.clear();  // the user moved: the place is theirs
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(pagedListChildOfRow(this, current.row()));
    QAccessible::updateAccessibility(&event);
  }
}

void PagedListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  if (QAccessible::isActive() && !selected.isEmpty()) {
    QAccessibleEvent event(this, QAccessible::Selection);
    event.setChild(pagedListChildOfRow(this, selected.first().top()));
    QAccessible::updateAccessibility(&event);
  }
}

void PagedListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QList<int>& roles) {
  // The rows' places do not depend on their data: the rows that changed are painted again, and
  // nothing is laid out. (QListView would lay itself out before its next paint, which then asks
  // for a second paint of the whole viewport.)
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void PagedListView::scrollContentsBy(int dx, int dy) {
  QAbstractItemView::scrollContentsBy(dx, dy);
  placeHeader();
}

bool PagedListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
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

void PagedListView::paintEvent(QPaintEvent* event) {
  if (model() == nullptr || rowCount() == 0) return;
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int first = rowAtContent(
      std::max<qint64>(qint64(std::max(area.top(), 0)) + verticalOffset(), headerHeight_));
  // An area that is all header (or all room under the last row) paints no row.
  const int last = lastRowAtOrAbove(qint64(area.bottom()) + verticalOffset());
  if (first < 0 || last < first) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  const QModelIndex hovered = hoverAt_.x() >= 0 ? indexAt(hoverAt_) : QModelIndex();
  const bool focused = hasFocus() || viewport()->hasFocus();
  const bool enabled = isEnabled();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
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
  const int first = rowAtContent(std::max<qint64>(verticalOffset() + 1, headerHeight_));
  const int last = lastRowAtOrAbove(qint64(verticalOffset()) + viewport()->height() - 1);
  if (first < 0 || last < first) return {-1, -1};
  return {first, last};
}

void PagedListView::updateGeometries() {
  QAbstractItemView::updateGeometries();
  keepBottomRoom();
  placeHeader();
  placePageRetry();
}

void PagedListView::keepBottomRoom() {
  // The content's length is a sum of two products; the scroll bar takes the room under the last
  // row with it.
  const int range = static_cast<int>(
      std::min<qint64>(std::max<qint64>(0, contentHeight() - viewport()->height()), INT_MAX));
  QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() != range || bar->minimum() != 0) {
    const bool wanted = range > 0;
    const bool had = bar->maximum() > 0;
    bar->setRange(0, range);
    // The scroll area shows or hides its bar on a queued call, which may come after the next
    // paint (the paint and a second layout and paint of everything at the other width). Setting
    // the policy again lays the bar and the viewport out now.
    if (wanted != had && isVisible()) placeScrollBar();
  }
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, delegate_->rowHeight(this) / 3));
}

void PagedListView::placeScrollBar() {
  if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return;
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A bar just shown marks its area for painting with a posted event, which could come after a
  // paint already asked for and have the rows painted again; its area joins that paint instead.
  QScrollBar* bar = verticalScrollBar();
  if (bar->isVisible()) {
    QCoreApplication::sendPostedEvents(bar->parentWidget(), QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(bar, QEvent::UpdateLater);
  }
}

void PagedListView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  // Rows that came while the list was hidden (a page made with its data at hand) are laid out on
  // a timer and the bar shown on a queued call, both after the first paint, which would shape the
  // rows at the width without the bar and the next paint everything again. Laid out now, the
  // rows are shaped once, at the width they keep.
  executeDelayedItemsLayout();
  if ((verticalScrollBar()->maximum() > 0) != verticalScrollBar()->isVisibleTo(this)) {
    placeScrollBar();
  }
}

void PagedListView::placeColumn() {
  const int side = std::max(kSidePadding, (width() - kMaxRowsWidth) / 2);
  setViewportMargins(side, kTopPadding, side, 0);
}

void PagedListView::resizeEvent(QResizeEvent* event) {
  placeColumn();
  QAbstractItemView::resizeEvent(event);
  fitHeader();
  placePageRetry();
}

void PagedListView::setModel(QAbstractItemModel* model) {
  if (this->model() != nullptr) disconnect(this->model(), nullptr, this, nullptr);
  forgetAccessibleRows();
  QListView::setModel(model);
  if (model == nullptr) return;
  const auto forget = [this] { forgetAccessibleRows(); };
  connect(model, &QAbstractItemModel::modelReset, this, forget);
  connect(model, &QAbstractItemModel::rowsInserted, this, forget);
  connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(model, &QAbstractItemModel::layoutChanged, this, forget);
  // Rows that come or go change the scroll bar's range and may show or hide it, which narrows
  // the rows and the header. Qt's list lays itself out on a timer, after the next paint: that
  // paint would show the page without its scroll bar and the next one everything again, the
  // rows shaped a second time at the narrower width. Laid out now, both land in one paint.
  const auto layOutNow = [this] {
    if (isVisible()) executeDelayedItemsLayout();
  };
  connect(model, &QAbstractItemModel::modelReset, this, layOutNow);
  connect(model, &QAbstractItemModel::rowsInserted, this, layOutNow);
  connect(model, &QAbstractItemModel::rowsRemoved, this, layOutNow);
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    keptKey_.clear();
    showPageRetry();
  });
  if (auto* rows = qobject_cast<PagedListModel*>(model)) {
    connect(rows, &PagedListModel::aboutToReread, this, &PagedListView::keepPlace);
    connect(rows, &PagedListModel::pageArrived, this, &PagedListView::findPlace);
    connect(rows, &PagedListModel::failedPagesChanged, this, &PagedListView::showPageRetry);
  }
}

void PagedListView::keepPlace() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  const QString key = current.data(PagedListModel::KeyRole).toString();
  if (key.isEmpty()) return;
  keptKey_ = key;
  keptRow_ = current.row();
}

void PagedListView::findPlace() {
  auto* rows = qobject_cast<PagedListModel*>(model());
  if (rows == nullptr || keptKey_.isEmpty()) return;
  const int found = rows->heldRowOfKey(keptKey_, keptRow_);
  if (found < 0) {
    // Rows came or went above it: it is looked for a page before and after where it was too.
    // Given up once those are read again without it (the row went): the current row stays at
    // its number.
    const int last = rowCount() - 1;
    bool read = true;
    for (const int row : {std::min(keptRow_, last), std::max(0, keptRow_ - rows->pageSize()),
                          std::min(keptRow_ + rows->pageSize(), last)}) {
      if (row >= 0 && !rows->isFresh(row)) {
        read = false;
        model()->index(row, 0).data(PagedListModel::KeyRole);  // asks for its page
      }
    }
    if (read) keptKey_.clear();
    return;
  }
  keptKey_.clear();
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.row() == found) return;
  // The row moved (rows came or went above it): it stays current and selected, at its place on
  // the screen.
  const int shift = current.isValid() ? found - current.row() : 0;
  placing_ = true;
  const bool scrolls = hasAutoScroll();
  setAutoScroll(false);
  selectionModel()->setCurrentIndex(model()->index(found, 0),
                                    QItemSelectionModel::ClearAndSelect);
  setAutoScroll(scrolls);
  placing_ = false;
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(static_cast<int>(std::clamp<qint64>(
      bar->value() + qint64(shift) * delegate_->rowHeight(this), bar->minimum(), bar->maximum())));
}

void PagedListView::showPageRetry() {
  auto* rows = qobject_cast<PagedListModel*>(model());
  const bool failed = rows != nullptr && rows->hasFailedPages() &&
                      rows->state() == PagedListModel::State::ready;
  if (!failed) {
    if (pageRetry_ != nullptr) pageRetry_->hide();
    return;
  }
  delete pageRetry_;
  // Asked again once, on the user's Retry.
  pageRetry_ = new ErrorRetry(rows->pageError(), [rows] { rows->retry(); }, this);
  pageRetry_->setObjectName(QStringLiteral("pagedList.retry"));
  pageRetry_->setAutoFillBackground(true);
  pageRetry_->show();
  placePageRetry();
}

void PagedListView::placePageRetry() {
  if (pageRetry_ == nullptr || pageRetry_->isHidden()) return;
  const QRect area = viewport()->geometry();
  const int height = std::min(pageRetry_->sizeHint().height(), area.height());
  pageRetry_->setGeometry(area.x(), area.bottom() + 1 - height, area.width(), height);
  pageRetry_->raise();
}

void PagedListView::keyboardSearch(const QString& search) {
  // The list's own type-ahead over the rows read: Qt's would ask every row of the list.
  auto* rows = qobject_cast<PagedListModel*>(model());
  if (search.isEmpty()) typed_.clear();
  if (rows == nullptr || search.isEmpty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - typedAt_ > QApplication::keyboardInputInterval()) typed_.clear();
  typedAt_ = now;
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  typed_ += search;
  // The same letter again steps to the next row with it; more letters narrow from the current row.
  const bool oneLetter = typed_.count(typed_.front()) == typed_.size();
  const QString wanted = oneLetter ? typed_.left(1) : typed_;
  const int found = rows->findHeld(wanted, oneLetter ? current : current - 1);
  if (found < 0) return;
  const QModelIndex index = model()->index(found, 0);
  setCurrentIndex(index);
  scrollTo(index);
}

void PagedListView::presentAgain() {
  delegate_->clearLayouts();
  if (auto* rows = qobject_cast<PagedListModel*>(model())) rows->refreshPresentation();
  viewport()->update();
}

void PagedListView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::LayoutDirectionChange) {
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
  const bool modified =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!modified && !event->text().isEmpty() && event->text().front().isPrint() &&
      !event->text().front().isSpace()) {
    keyboardSearch(event->text());
    event->accept();
    return;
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
