// What screen readers read of a long list (PagedListView): the list with its header's frame, one
// item per row and the Retry of a failed page as its children. A row's item is made when a screen
// reader asks for it and speaks the row's text (PagedListModel's Qt::AccessibleTextRole); its
// actions are the row's: open it (press), its menu (show menu) and its action button (the word it
// shows). Nothing here walks the rows: the list's count is its model's.
#pragma once

class QWidget;

namespace quenvar {

class PagedListView;

// Teaches QAccessible the interface of PagedListView (once; later calls do nothing).
void installPagedListAccessible();
// The index among the list's accessible children of `row`.
int pagedListChildOfRow(const PagedListView* view, int row);

}  // namespace quenvar
