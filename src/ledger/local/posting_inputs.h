// The requests of the device-mode postings that are not shared records of the ledger interface
// (those, such as InvoiceInput and ItemInput, live in ledger/ledger_inputs.h).
#pragma once

#include "platform/decimal.h"

#include <chrono>
#include <optional>
#include <string>

namespace quenvar {

// The request of the four simple operations: a sale, a purchase, income and an expense. The
// transaction currency is not chosen here: it is the customer's for a sale, the supplier's for a
// purchase and the cash account's for income and expense.
struct MoneyInput {
  std::chrono::year_month_day date;          // the business date of the transaction
  Decimal amount;                            // in the transaction currency
  std::optional<std::string> categoryId;     // goods and service sales, purchase, income, expense
  std::optional<std::string> cashAccountId;  // transfer and cash sales, income, expense
  std::optional<std::string> customerId;     // sale (required); income and expense (optional)
  std::optional<std::string> supplierId;     // purchase (required); sale, income, expense
  std::optional<Decimal> exchangeRate;       // used only outside the base currency
  std::optional<std::string> description;
  std::optional<std::string> reference;
  std::optional<std::string> clientRequestId;  // the idempotency key
  std::optional<std::string> saleKind;         // "Goods" (when none), "Service", "Transfer", "Cash"
  std::optional<Decimal> supplierShare;        // goods sale with a supplier
  std::optional<Decimal> fee;                  // transfer or cash sale

  bool operator==(const MoneyInput&) const = default;
};

}  // namespace quenvar
