/*
 * Lines up the texts of chosen columns by leaving room after those with a shorter tail, as
 * DecimalColumn measures it. Both sizeHint and paint take that room from roomAfter, which compares
 * a cell's tail with the widest in its column. The widest is measured over all rows once and kept
 * until the view's font or the model's data changes.
 */
#include "ui/lists/decimal_cells.h"

#include "ui/lists/decimal_column.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>

#include <algorithm>

namespace quenvar {

DecimalCells::DecimalCells(QAbstractItemView* view, QSet<int> columns)
    : QStyledItemDelegate(view), view_(view), columns_(std::move(columns)) {}

// What a cell's own font leaves unset is filled in from the view's font, so measuring uses a
// complete font.
QFont DecimalCells::fontOf(const QModelIndex& index) const {
  const QVariant own = index.data(Qt::FontRole);
  return own.isValid() ? own.value<QFont>().resolve(view_->font()) : view_->font();
}

void DecimalCells::forget() { widest_.clear(); }

int DecimalCells::widestTail(int column) const {
  QAbstractItemModel* model = view_->model();
  if (model == nullptr) return 0;
  if (measuredWith_ != view_->font()) {
    // Widths measured with the former font no longer hold for any column.
    widest_.clear();
    measuredWith_ = view_->font();
  }
  const auto kept = widest_.constFind(column);
  if (kept != widest_.cend()) return *kept;
  // Starting at 0 keeps negative tails out of the maximum.
  int widest = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, column);
    widest = std::max(
        widest, DecimalColumn::tailWidth(index.data(Qt::DisplayRole).toString(), fontOf(index)));
  }
  // A new or changed text is measured again with the others.
  if (watched_ != model) {
    if (watched_ != nullptr) disconnect(watched_, nullptr, this, nullptr);
    watched_ = model;
    connect(model, &QAbstractItemModel::dataChanged, this, &DecimalCells::forget);
    connect(model, &QAbstractItemModel::modelReset, this, &DecimalCells::forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DecimalCells::forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DecimalCells::forget);
  }
  widest_.insert(column, widest);
  return widest;
}

int DecimalCells::roomAfter(const QModelIndex& index) const {
  if (!columns_.contains(index.column())) return 0;
  const int tail = DecimalColumn::tailWidth(index.data(Qt::DisplayRole).toString(), fontOf(index));
  // A text with a negative tail keeps its full cell and takes no part in the alignment.
  if (tail < 0) return 0;
  // With a widest tail of 24 pixels and a tail of 10 here, the room is 14; the cell with the
  // widest tail gets 0.
  return std::max(0, widestTail(index.column()) - tail);
}

QSize DecimalCells::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // Widened by the same room that paint takes away, so the text still fits.
  size.rwidth() += roomAfter(index);
  return size;
}

void DecimalCells::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const int room = roomAfter(index);
  if (room == 0) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The text's box ends short of the cell's right edge by the room; the cell's own background is
  // the table's (no selection, no alternating colours), so the narrower box paints the same.
  QStyleOptionViewItem narrower = option;
  narrower.rect.setRight(option.rect.right() - room);
  QStyledItemDelegate::paint(painter, narrower, index);
}

}  // namespace quenvar
