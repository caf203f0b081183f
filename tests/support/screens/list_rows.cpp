/*
 * Finds and works the rows of a painted list through its model, since the rows have no widgets to
 * look up. The lookups read what the model holds at that moment, while rowKeysInView() and
 * scrollToRow() ask for rows and wait for them. The tapping helpers go through scrollToRow()
 * first, so the row is loaded and laid out before its rectangle is taken.
 */
#include "support/screens/list_rows.h"

#include "support/screens/screen_harness.h"
#include "ui/lists/row_delegate.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace quenvar::testing {

PagedListModel* pagedModel(PagedListView* view) {
  return view == nullptr ? nullptr : qobject_cast<PagedListModel*>(view->model());
}

QStringList rowKeys(PagedListView* view) {
  QStringList keys;
  PagedListModel* model = pagedModel(view);
  if (model == nullptr) return keys;
  for (int row = 0; row < model->rowCount(); ++row) {
    // A row can still have a record and yet wait to be read again; its key is left out here,
    // though rowOf() would accept it.
    if (model->recordAt(row) == nullptr || !model->isFresh(row)) continue;
    keys << model->index(row).data(PagedListModel::KeyRole).toString();
  }
  return keys;
}

QStringList rowKeysInView(PagedListView* view) {
  QStringList keys;
  PagedListModel* model = pagedModel(view);
  if (model == nullptr) return keys;
  const auto [first, last] = view->rowsInView();
  if (first < 0 || first > last) return keys;
  // The results are dropped: asking for the key is what makes the model read a row that is not
  // there yet.
  for (int row = first; row <= last; ++row) model->index(row).data(PagedListModel::KeyRole);
  waitUntil([&] {
    for (int row = first; row <= last; ++row) {
      if (model->recordAt(row) == nullptr || !model->isFresh(row)) return false;
    }
    return true;
  });
  // The outcome of the wait is not looked at, so the list has one entry for each row in view even
  // after a timeout: rows 3 to 7 give five.
  for (int row = first; row <= last; ++row) {
    keys << model->index(row).data(PagedListModel::KeyRole).toString();
  }
  return keys;
}

int rowOf(PagedListView* view, const QString& key) {
  PagedListModel* model = pagedModel(view);
  if (model == nullptr) return -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->recordAt(row) != nullptr &&
        model->index(row).data(PagedListModel::KeyRole).toString() == key) {
      return row;
    }
  }
  return -1;
}

bool scrollToRow(PagedListView* view, int row) {
  PagedListModel* model = pagedModel(view);
  if (model == nullptr || row < 0 || row >= model->rowCount()) return false;
  view->goToRow(row);
  pump();
  // Asks for the row's data so that its page is requested even if the view has not painted it yet.
  model->index(row).data(PagedListModel::KeyRole);
  return waitUntil([&] { return model->recordAt(row) != nullptr; });
}

void tapRow(PagedListView* view, int row) {
  if (!scrollToRow(view, row)) {
    ADD_FAILURE() << "no row " << row << " to tap";
    return;
  }
  // Taken after the scroll, because the rectangle is in viewport coordinates and moves with it.
  // The click goes to the viewport for the same reason.
  const QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  pump();
}

int rowWhere(PagedListView* view, const std::function<bool(const QVariant&)>& test) {
  PagedListModel* model = pagedModel(view);
  if (model == nullptr) return -1;
  for (int row = 0; row < model->rowCount(); ++row) {
    // Rows without a record are passed over, so the test never gets a null.
    const QVariant* record = model->recordAt(row);
    if (record != nullptr && test(*record)) return row;
  }
  return -1;
}

std::optional<PaintedRow> paintedRow(PagedListView* view, int row) {
  PagedListModel* model = pagedModel(view);
  if (model == nullptr || row < 0 || model->recordAt(row) == nullptr) return std::nullopt;
  return model->index(row).data(PagedListModel::PaintedRole).value<PaintedRow>();
}

QMenu* openRowMenu(PagedListView* view, int row) {
  if (!scrollToRow(view, row)) return nullptr;
  view->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(view, Qt::Key_Menu);
  pump();
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool tapRowAction(PagedListView* view, int row) {
  if (!scrollToRow(view, row)) return false;
  const std::optional<PaintedRow> painted = paintedRow(view, row);
  if (!painted || painted->action.isEmpty()) return false;
  // The delegate works out the button's place from the row's rectangle, the layout direction and
  // the painted content, so the click also lands right in a right-to-left layout.
  const QRect button = view->rowDelegate()->actionRect(
      view->visualRect(view->model()->index(row, 0)), view->layoutDirection(), *painted, view);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
  pump();
  return true;
}

}  // namespace quenvar::testing
