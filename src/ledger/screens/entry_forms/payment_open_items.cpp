/*
 * Keeps a payment's open items as a list model, with each item's allocation text and error in
 * vectors that run parallel to the items. The formatted parts of a row are built when first asked
 * for and cached by row number; data() adds the allocation and error afterwards, so an edit leaves
 * the cache valid. New items or another currency empty the cache. Views learn of changes through a
 * model reset or dataChanged. Allocation texts are stored as given: nothing here parses them or
 * checks their range.
 */
#include "ledger/screens/entry_forms/payment_open_items.h"

#include "ledger/ledger_display.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_forms_texts.h"
#include "ui/lists/paged_list_model.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"

#include <map>

namespace quenvar {

namespace pf = texts::paymentForm;

PaymentOpenItems::PaymentOpenItems(QWidget* context)
    : QAbstractListModel(context), context_(context) {}

QString PaymentOpenItems::keyOf(const OpenItem& item) {
  return QStringLiteral("pay.alloc.") + qs(item.number.value_or(item.transactionId));
}

// Typed texts follow their transaction id, not their row. With "12" on A in row 0 and new items B,
// A, the "12" moves to row 1. The text of an item no longer listed is dropped, and errors start
// empty.
void PaymentOpenItems::setItems(std::vector<OpenItem> items, std::string currency) {
  // Collected before items_ is replaced, since the old rows are what link a text to its id.
  std::map<std::string, QString> typed;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    if (!allocations_[row].isEmpty()) typed[items_[row].transactionId] = allocations_[row];
  }
  beginResetModel();
  items_ = std::move(items);
  currency_ = std::move(currency);
  allocations_.assign(items_.size(), QString());
  errors_.assign(items_.size(), QString());
  presented_.clear();
  for (std::size_t row = 0; row < items_.size() && !typed.empty(); ++row) {
    if (const auto kept = typed.find(items_[row].transactionId); kept != typed.end()) {
      allocations_[row] = kept->second;
    }
  }
  endResetModel();
}

QString PaymentOpenItems::allocation(int row) const {
  return row >= 0 && row < rowCount() ? allocations_[row] : QString();
}

QString PaymentOpenItems::error(int row) const {
  return row >= 0 && row < rowCount() ? errors_[row] : QString();
}

void PaymentOpenItems::setAllocation(int row, const QString& text) {
  if (row < 0 || row >= rowCount()) return;
  // An unchanged text still goes through when the row has an error, so that setting it again
  // clears the error.
  if (allocations_[row] == text && errors_[row].isEmpty()) return;
  allocations_[row] = text;
  errors_[row].clear();
  Q_EMIT dataChanged(index(row), index(row));
}

void PaymentOpenItems::setAllocations(const std::vector<QString>& texts) {
  if (items_.empty()) return;
  // Rows beyond the end of a shorter list keep their text and error; setErrors instead clears the
  // errors of such rows.
  for (std::size_t row = 0; row < items_.size() && row < texts.size(); ++row) {
    allocations_[row] = texts[row];
    errors_[row].clear();
  }
  Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void PaymentOpenItems::setErrors(const std::vector<QString>& errors) {
  if (items_.empty()) return;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    errors_[row] = row < errors.size() ? errors[row] : QString();
  }
  Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// Returns the first row with the key, or -1 when none has it.
int PaymentOpenItems::rowOfKey(const QString& key) const {
  for (std::size_t row = 0; row < items_.size(); ++row) {
    if (keyOf(items_[row]) == key) return static_cast<int>(row);
  }
  return -1;
}

void PaymentOpenItems::presentAgain(std::string currency) {
  currency_ = std::move(currency);
  presented_.clear();
  if (!items_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int PaymentOpenItems::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

// The reference points into the cache: a later call for another row may empty it, so use or copy
// the result first.
const PaintedRow& PaymentOpenItems::presented(int row) const {
  if (const auto kept = presented_.find(row); kept != presented_.end()) return kept->second;
  // A full cache is dropped whole. The lookup comes first, so a row already cached never causes
  // this.
  if (presented_.size() >= kPresentedKept) presented_.clear();
  const OpenItem& item = items_[row];
  const QWidget* context = context_.data();
  PaintedRow painted;
  painted.key = keyOf(item);
  painted.title = isolateLtr(qs(item.number.value_or(""))) + partSeparator(context) +
                  formatDate(context, item.date);
  const std::string outstanding =
      isolateLtr(formatMoney(context, item.outstanding, currency_)).toStdString();
  painted.subtitle = textFor(context, pf::outstanding, {{"amount", outstanding}});
  painted.boxWidth = kBoxWidth;
  return presented_.emplace(row, std::move(painted)).first->second;
}

QVariant PaymentOpenItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || context_ == nullptr) return {};
  const int row = index.row();
  switch (role) {
    case PagedListModel::PaintedRole: {
      // A copy, so that the allocation and error set below stay out of the cached row.
      PaintedRow painted = presented(row);
      painted.boxText = isolateLtr(allocations_[row]);
      painted.chip = errors_[row];
      painted.boxError = !errors_[row].isEmpty();
      return QVariant::fromValue(painted);
    }
    case PagedListModel::KeyRole:
      return keyOf(items_[row]);
    case Qt::EditRole:
      // The stored text without the isolation used for display, so an editor can hand it back
      // through setData unchanged.
      return allocations_[row];
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      const PaintedRow& painted = presented(row);
      QStringList parts{painted.title, painted.subtitle};
      const QString& allocation = allocations_[row];
      parts << textFor(context_, pf::allocation) + QStringLiteral(": ") +
                   (allocation.isEmpty() ? QString() : isolateLtr(allocation));
      if (!errors_[row].isEmpty()) parts << errors_[row];
      return parts.join(QStringLiteral(", "));
    }
    default:
      return {};
  }
}

// Returns true for any valid row in the edit role, even when the text stays the same.
bool PaymentOpenItems::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::EditRole) return false;
  setAllocation(index.row(), value.toString());
  return true;
}

Qt::ItemFlags PaymentOpenItems::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

}  // namespace quenvar
