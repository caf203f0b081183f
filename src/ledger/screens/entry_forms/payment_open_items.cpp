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

void PaymentOpenItems::setItems(const std::vector<OpenItem>& items, std::string currency) {
  std::map<std::string, QString> typed;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    typed[items_[row].transactionId] = rows_[row].allocation;
  }
  beginResetModel();
  items_ = items;
  currency_ = std::move(currency);
  rows_.assign(items_.size(), Row{});
  for (std::size_t row = 0; row < items_.size(); ++row) {
    if (const auto kept = typed.find(items_[row].transactionId); kept != typed.end()) {
      rows_[row].allocation = kept->second;
    }
  }
  endResetModel();
}

QString PaymentOpenItems::allocation(int row) const {
  return row >= 0 && row < rowCount() ? rows_[row].allocation : QString();
}

QString PaymentOpenItems::error(int row) const {
  return row >= 0 && row < rowCount() ? rows_[row].error : QString();
}

void PaymentOpenItems::setAllocation(int row, const QString& text) {
  if (row < 0 || row >= rowCount()) return;
  Row& shown = rows_[row];
  if (shown.allocation == text && shown.error.isEmpty()) return;
  shown.allocation = text;
  shown.error.clear();
  Q_EMIT dataChanged(index(row), index(row));
}

void PaymentOpenItems::setAllocations(const std::vector<QString>& texts) {
  if (rows_.empty()) return;
  for (std::size_t row = 0; row < rows_.size() && row < texts.size(); ++row) {
    rows_[row].allocation = texts[row];
    rows_[row].error.clear();
  }
  Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void PaymentOpenItems::setErrors(const std::vector<QString>& errors) {
  if (rows_.empty()) return;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    rows_[row].error = row < errors.size() ? errors[row] : QString();
  }
  Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int PaymentOpenItems::rowOfKey(const QString& key) const {
  for (std::size_t row = 0; row < items_.size(); ++row) {
    if (keyOf(items_[row]) == key) return static_cast<int>(row);
  }
  return -1;
}

void PaymentOpenItems::presentAgain() {
  for (Row& row : rows_) row.presented.reset();
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int PaymentOpenItems::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

const PaintedRow& PaymentOpenItems::presented(int row) const {
  std::optional<PaintedRow>& kept = rows_[row].presented;
  if (kept) return *kept;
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
  kept = std::move(painted);
  return *kept;
}

QVariant PaymentOpenItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || context_ == nullptr) return {};
  const int row = index.row();
  switch (role) {
    case PagedListModel::PaintedRole: {
      PaintedRow painted = presented(row);
      painted.boxText = isolateLtr(rows_[row].allocation);
      painted.chip = rows_[row].error;
      painted.boxError = !rows_[row].error.isEmpty();
      return QVariant::fromValue(painted);
    }
    case PagedListModel::KeyRole:
      return presented(row).key;
    case Qt::EditRole:
      return rows_[row].allocation;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      const PaintedRow& painted = presented(row);
      QStringList parts{painted.title, painted.subtitle};
      const QString& allocation = rows_[row].allocation;
      parts << textFor(context_, pf::allocation) + QStringLiteral(": ") +
                   (allocation.isEmpty() ? QString() : isolateLtr(allocation));
      if (!rows_[row].error.isEmpty()) parts << rows_[row].error;
      return parts.join(QStringLiteral(", "));
    }
    default:
      return {};
  }
}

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
