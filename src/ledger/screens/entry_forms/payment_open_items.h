// PaymentOpenItems: the payment form's open items as a list model, one row per item in the order
// the ledger gave them, each with the text of its allocation (as typed, or as the automatic
// allocation wrote it) and the message of its check when it failed.
//
// A row is painted (RowDelegate) as the item's title "<number> · <date>" (the date in the
// display calendar), "Outstanding: <money>" under it and the allocation in an input box at the
// reading end; a failed check outlines the box in the error colour and shows its message after
// the title. Roles: PagedListModel's PaintedRole and KeyRole ("pay.alloc.<number>", the
// transaction id for an item without a number), Qt::EditRole the allocation's text (settable),
// Qt::DisplayRole and Qt::AccessibleTextRole what a screen reader says: the title, the
// outstanding amount, the allocation with its label and the message.
//
// Texts are formatted for the widget given (its language, digits and calendar) when a row is first
// asked for, and kept for the last rows asked (kPresentedKept) until presentAgain: what setting
// the items and painting the rows in view cost does not grow with the number of items.
#pragma once

#include "ledger/ledger_records.h"
#include "ui/app_export.h"
#include "ui/lists/row_delegate.h"

#include <QAbstractListModel>
#include <QPointer>

#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

namespace quenvar {

class QUENVAR_APP_EXPORT PaymentOpenItems final : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kBoxWidth = 130;
  // Rows whose texts are kept formatted (many times the rows a screen shows).
  static constexpr std::size_t kPresentedKept = 256;

  explicit PaymentOpenItems(QWidget* context);

  static QString keyOf(const OpenItem& item);

  // Shows `items` with amounts in `currency`; an item shown before keeps its allocation's text.
  void setItems(std::vector<OpenItem> items, std::string currency);
  const std::vector<OpenItem>& items() const { return items_; }
  QString allocation(int row) const;
  // Sets one row's allocation text; its message goes.
  void setAllocation(int row, const QString& text);
  // Sets every row's allocation text at once (one per row, in row order); the messages go.
  void setAllocations(const std::vector<QString>& texts);
  // Sets every row's message (one per row; empty: none).
  void setErrors(const std::vector<QString>& errors);
  QString error(int row) const;
  int rowOfKey(const QString& key) const;
  // Formats every row again (the language, digits or calendar changed), with amounts in
  // `currency`.
  void presentAgain(std::string currency);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The key, title and subtitle of `row`, made when first asked and kept a while.
  const PaintedRow& presented(int row) const;

  QPointer<QWidget> context_;
  std::vector<OpenItem> items_;
  std::string currency_;
  std::vector<QString> allocations_;  // one per item
  std::vector<QString> errors_;       // one per item; empty: none
  mutable std::unordered_map<int, PaintedRow> presented_;
};

}  // namespace quenvar
