// DecimalCells: the item delegate of a table whose amount columns line up on their decimal marks
// (the server's report tables), as DecimalColumn does for a column of labels.
//
// In the columns given, every cell's text stands against the cell's right edge (amounts are
// isolated left-to-right runs whatever the interface language) with room on its right for what
// the column's widest tail has after its mark and this cell's text has not: the fraction, a
// closing bracket, a currency code. A cell's size hint counts that room, so a column sized to its
// contents cuts nothing. A text without a digit stands against the right edge.
//
// The widest tail of a column is measured once for the model's texts and the view's font, and
// measured again when the model or the view's font changes.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QAbstractItemView;

namespace quenvar {

class QUENVAR_APP_EXPORT DecimalCells final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // Delegate of `view` for `columns` (set on the view by the caller, column by column).
  DecimalCells(QAbstractItemView* view, QSet<int> columns);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The room right of the text of `index` (in its own font) that puts its mark under the others.
  int roomAfter(const QModelIndex& index) const;

 private:
  QFont fontOf(const QModelIndex& index) const;
  int widestTail(int column) const;
  void forget();

  QAbstractItemView* view_;
  QSet<int> columns_;
  mutable QHash<int, int> widest_;  // column: its widest tail
  mutable QFont measuredWith_;
  mutable QPointer<QAbstractItemModel> watched_;
};

}  // namespace quenvar
