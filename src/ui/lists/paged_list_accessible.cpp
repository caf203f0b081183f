/*
 * Presents a PagedListView to screen readers as a list whose children are the shown header frame,
 * then the rows, then the shown Retry. A factory registered with QAccessible makes the list's
 * interface, which asks the view for a row's item; the view creates it on request and keeps its
 * QAccessible id. Row items store just the view and a row number and read the rest from the model
 * at each call. The index arithmetic in child(), indexOfChild() and pagedListChildOfRow() has to
 * follow the same child order.
 */
#include "ui/lists/paged_list_accessible.h"

#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/lists/row_delegate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace quenvar {

namespace {

// The widgets a screen reader reaches before the rows (the header's frame) and after them (the
// Retry of a failed page), when they show.
std::vector<QWidget*> before(const PagedListView* view) {
  // isHidden() looks at the widget's own flag, so the child count stays the same while the whole
  // window is hidden.
  if (view->headerFrame() != nullptr && !view->headerFrame()->isHidden())
    return {view->headerFrame()};
  return {};
}

std::vector<QWidget*> after(const PagedListView* view) {
  if (view->pageRetry() != nullptr && !view->pageRetry()->isHidden()) return {view->pageRetry()};
  return {};
}

int rowsOf(const PagedListView* view) {
  return view->model() == nullptr ? 0 : view->model()->rowCount();
}

PaintedRow paintedAt(const QModelIndex& index) {
  // A row whose page is not held has no painted value, and asking for it queues that page's read.
  const QVariant value = index.data(PagedListModel::PaintedRole);
  return value.isValid() ? value.value<PaintedRow>() : PaintedRow{};
}

}  // namespace

// The item of one row, which has no QObject behind it. The view is held by a QPointer because the
// item may outlast it; isValid() turns false then, and also when the row number falls past the end
// of a shortened list, and the calls that need a row return empty values.
class PagedRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PagedRowAccessible(PagedListView* view, int row) : view_(view), row_(row) {}

  bool isValid() const override { return view_ && row_ >= 0 && row_ < rowsOf(view_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return index().data(Qt::AccessibleTextRole).toString();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect place = view_->visualRect(index());
    return QRect(view_->viewport()->mapToGlobal(place.topLeft()), place.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.focusable = true;
    state.selectable = true;
    const QModelIndex at = index();
    state.selected = view_->selectionModel() != nullptr && view_->selectionModel()->isSelected(at);
    state.focused = view_->hasFocus() && view_->currentIndex() == at;
    const QRect place = view_->visualRect(at);
    state.offscreen = !view_->viewport()->rect().intersects(place);
    state.invisible = state.offscreen;
    state.disabled = !view_->isEnabled();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The action interface is the second base, at another address than the first, so the cast has
    // to come before the conversion to void*.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names{pressAction(), setFocusAction()};
    const PaintedRow row = paintedAt(index());
    if (row.menu || !row.action.isEmpty()) names << showMenuAction();
    if (!row.action.isEmpty()) names << row.action;
    return names;
  }
  QString localizedActionName(const QString& name) const override {
    // Qt translates its standard names; the row's own action is already the word the row shows.
    return name == pressAction() || name == setFocusAction() || name == showMenuAction()
               ? QAccessibleActionInterface::localizedActionName(name)
               : name;
  }
  QString localizedActionDescription(const QString& name) const override {
    return localizedActionName(name);
  }
  // The emitted signals are the view's own. Press and menu make the row current before emitting,
  // so a handler that reads the current index finds this row.
  void doAction(const QString& name) override {
    if (!isValid()) return;
    const QModelIndex at = index();
    if (name == setFocusAction()) {
      view_->setFocus(Qt::OtherFocusReason);
      view_->setCurrentIndex(at);
    } else if (name == pressAction()) {
      view_->setCurrentIndex(at);
      Q_EMIT view_->rowActivated(at);
    } else if (name == showMenuAction()) {
      view_->setCurrentIndex(at);
      // No pointer position exists here, so the menu is asked for at the row's centre.
      Q_EMIT view_->menuRequested(
          at, view_->viewport()->mapToGlobal(view_->visualRect(at).center()));
    } else if (!name.isEmpty() && name == paintedAt(at).action) {
      Q_EMIT view_->actionRequested(at);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  int row() const { return row_; }
  const PagedListView* view() const { return view_; }

 private:
  QModelIndex index() const { return view_->model()->index(row_, 0); }

  QPointer<PagedListView> view_;
  int row_;
};

class PagedListAccessible final : public QAccessibleWidget {
 public:
  explicit PagedListAccessible(PagedListView* view)
      : QAccessibleWidget(view, QAccessible::List), view_(view) {}

  int childCount() const override {
    return static_cast<int>(before(view_).size()) + rowsOf(view_) +
           static_cast<int>(after(view_).size());
  }
  // Walks the three sections, taking each one's length off the index: with a header, 200 rows and
  // a Retry, child 0 is the header, 1 to 200 are rows 0 to 199, and 201 is the Retry.
  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    const std::vector<QWidget*> first = before(view_);
    if (index < static_cast<int>(first.size()))
      return QAccessible::queryAccessibleInterface(first[static_cast<std::size_t>(index)]);
    index -= static_cast<int>(first.size());
    if (index < rowsOf(view_)) return view_->accessibleRow(index);
    index -= rowsOf(view_);
    const std::vector<QWidget*> last = after(view_);
    if (index < static_cast<int>(last.size()))
      return QAccessible::queryAccessibleInterface(last[static_cast<std::size_t>(index)]);
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->role() == QAccessible::ListItem && child->object() == nullptr) {
      const auto* row = static_cast<const PagedRowAccessible*>(child);
      return row->view() == view_ ? pagedListChildOfRow(view_, row->row()) : -1;
    }
    const std::vector<QWidget*> first = before(view_);
    for (std::size_t at = 0; at < first.size(); ++at)
      if (child->object() == first[at]) return static_cast<int>(at);
    const std::vector<QWidget*> last = after(view_);
    for (std::size_t at = 0; at < last.size(); ++at) {
      if (child->object() == last[at])
        return static_cast<int>(first.size()) + rowsOf(view_) + static_cast<int>(at);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint global(x, y);
    // The header and the Retry are tested first, in global coordinates, and win over a row beneath
    // them. For the rows the point is mapped to the viewport, whose coordinates indexAt() expects.
    for (const auto& widgets : {before(view_), after(view_)}) {
      for (QWidget* widget : widgets) {
        if (QRect(widget->mapToGlobal(QPoint()), widget->size()).contains(global))
          return QAccessible::queryAccessibleInterface(widget);
      }
    }
    const QModelIndex at = view_->indexAt(view_->viewport()->mapFromGlobal(global));
    return at.isValid() ? view_->accessibleRow(at.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    // Keyboard focus stays on the view, so its current row is reported as the focused child.
    if (view_->hasFocus() && view_->currentIndex().isValid())
      return view_->accessibleRow(view_->currentIndex().row());
    return QAccessibleWidget::focusChild();
  }

 private:
  PagedListView* view_;
};

namespace {

QAccessibleInterface* pagedListFactory(const QString& className, QObject* object) {
  // QAccessible tries an object's class name and then those of its base classes, so a subclass of
  // the view would get this interface too.
  if (className == QLatin1String(PagedListView::staticMetaObject.className())) {
    if (auto* view = qobject_cast<PagedListView*>(object)) return new PagedListAccessible(view);
  }
  return nullptr;
}

}  // namespace

void installPagedListAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(pagedListFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

int pagedListChildOfRow(const PagedListView* view, int row) {
  return static_cast<int>(before(view).size()) + row;
}

// Finds the row's item by its id, or makes and registers a new one. At 1024 kept items, a request
// for a row not among them deletes the lot, so a returned pointer must not be held across later
// calls.
QAccessibleInterface* PagedListView::accessibleRow(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  // Kept bounded: a screen reader asks for the rows near its place, not for every row.
  constexpr std::size_t kRowsKept = 1024;
  if (accessibleRows_.size() >= kRowsKept && accessibleRows_.count(row) == 0)
    forgetAccessibleRows();
  auto found = accessibleRows_.find(row);
  if (found != accessibleRows_.end()) {
    if (QAccessibleInterface* kept = QAccessible::accessibleInterface(found->second)) return kept;
    accessibleRows_.erase(found);
  }
  auto* item = new PagedRowAccessible(const_cast<PagedListView*>(this), row);
  // Registration hands the item to QAccessible, so it is deleted by id and not with delete.
  accessibleRows_[row] = QAccessible::registerAccessibleInterface(item);
  return item;
}

void PagedListView::forgetAccessibleRows() const {
  // The map is emptied before the items are deleted, so a call that comes back in meanwhile finds
  // no dying id.
  const std::map<int, unsigned> rows = std::exchange(accessibleRows_, {});
  for (const auto& [row, id] : rows) QAccessible::deleteAccessibleInterface(id);
}

}  // namespace quenvar
