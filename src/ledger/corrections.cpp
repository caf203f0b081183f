/*
 * Chooses the correction form by transaction type and party, then appends the transaction's id as
 * a query.
 */
#include "ledger/corrections.h"

#include <QUrl>

namespace quenvar {

namespace {
// Encodes reserved characters too, so "a/b" becomes "a%2Fb" and stays one segment. The encoded
// bytes are plain ASCII, which makes the Latin-1 conversion lossless.
std::string encoded(const std::string& id) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id))).toStdString();
}
}  // namespace

std::optional<std::string> correctionRoute(const TransactionDetails& details) {
  if (details.invoice) return std::nullopt;
  const TransactionSummary& s = details.summary;
  std::optional<std::string> path;
  // A sale without a customer matches no later branch either, so path stays empty and the result
  // is none.
  if (s.type == "Sale" && s.customerId) {
    path = "/customers/" + encoded(*s.customerId) + "/sale";
  } else if (s.type == "CustomerPayment" && s.customerId) {
    path = "/customers/" + encoded(*s.customerId) + "/payment";
  } else if (s.type == "Purchase" && s.supplierId) {
    path = "/suppliers/" + encoded(*s.supplierId) + "/purchase";
  } else if (s.type == "SupplierPayment" && s.supplierId) {
    path = "/suppliers/" + encoded(*s.supplierId) + "/payment";
  } else if (s.type == "Income") {
    path = "/transactions/new/income";
  } else if (s.type == "Expense") {
    path = "/transactions/new/expense";
  }
  if (!path) return std::nullopt;
  return *path + "?correct=" + encoded(s.id);
}

}  // namespace quenvar
