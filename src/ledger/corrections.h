// correctionRoute: the location of the form that corrects a recorded transaction, or none when
// no form can correct it (then it can only be deleted and recorded again).
//
//   a transaction with an invoice          none
//   "Sale" with a customer                 /customers/<customerId>/sale?correct=<id>
//   "CustomerPayment" with a customer      /customers/<customerId>/payment?correct=<id>
//   "Purchase" with a supplier             /suppliers/<supplierId>/purchase?correct=<id>
//   "SupplierPayment" with a supplier      /suppliers/<supplierId>/payment?correct=<id>
//   "Income"                               /transactions/new/income?correct=<id>
//   "Expense"                              /transactions/new/expense?correct=<id>
//   any other type                         none
// Ids go in as one percent-encoded path segment or query value each.
#pragma once

#include "ledger/ledger_records.h"

#include <optional>
#include <string>

namespace quenvar {

std::optional<std::string> correctionRoute(const TransactionDetails& details);

}  // namespace quenvar
