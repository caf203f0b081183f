// The inputs of the ledger writes that travel as whole records: a cash movement, an invoice with
// its lines, and a catalogue item. Forms and dialogs build them; the request bodies
// (ledger_bodies.h) turn them into JSON for the server and the outgoing queue, and the device-mode
// engine posts them. Nothing here validates: the forms check their fields, the engine and the
// server refuse what they cannot post.
#pragma once

#include "platform/decimal.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// One movement of money that the cash-movement dialog records.
struct CashMovement {
  std::string kind;  // cash_movement_kind: "Deposit", "Withdrawal", "Transfer" or "Correction"
  std::string cashAccountId;
  std::string clientRequestId;  // made when the dialog opened
  std::chrono::year_month_day date;
  Decimal amount;  // positive; for a correction the size of the difference
  std::optional<std::string> toCashAccountId;  // the receiving account of a transfer
  std::optional<std::string> reason;           // correction_reason, for a correction
  std::optional<std::string> description;
  std::optional<std::string> reference;
  bool increase = false;  // for a correction: the counted balance is above the recorded one
  std::optional<Decimal> exchangeRate;  // when the account's currency is not the base currency

  bool operator==(const CashMovement&) const = default;
};

// One line of an invoice.
struct InvoiceLineInput {
  std::string description;  // what was sold
  Decimal quantity;
  Decimal unitPrice;
  std::optional<std::string> itemId;  // the catalogue item, if any
  std::optional<std::string> unit;
  std::optional<std::string> categoryId;  // income category; none takes the item's
  std::optional<std::string> supplierId;  // owed the cost
  std::optional<std::string> passenger;
  std::optional<std::string> ticketNumber;
  std::optional<Decimal> discount;  // line discount in money
  std::optional<Decimal> cost;      // cost owed to the supplier
  std::optional<std::chrono::year_month_day> travelDate;

  bool operator==(const InvoiceLineInput&) const = default;
};

// An itemised sale: on a customer's account (with an optional payment now), or a walk-in sale
// when there is no customer.
struct InvoiceInput {
  std::chrono::year_month_day date;
  std::vector<InvoiceLineInput> lines;
  std::optional<std::string> customerId;        // none makes a walk-in sale
  std::optional<std::string> cashAccountId;     // where money received now goes
  std::optional<std::string> paymentRequestId;  // idempotency key of the payment now
  std::optional<std::string> walkInName;
  std::optional<std::string> description;
  std::optional<std::string> clientRequestId;  // idempotency key of the sale
  std::optional<Decimal> discount;             // invoice discount in money; none means 0
  std::optional<Decimal> taxRate;              // percent; none means 0
  std::optional<Decimal> paidAmount;           // received now from a customer; none means 0

  bool operator==(const InvoiceInput&) const = default;
};

// A catalogue item as written.
struct ItemInput {
  std::string name;
  std::string kind;  // item_kind: "Goods" or "Service"
  std::optional<std::string> unit;
  std::optional<std::string> code;
  std::optional<std::string> priceCurrencyCode;  // the currency of the sale price
  std::optional<std::string> categoryId;         // the income category of the item's sales
  std::optional<std::string> defaultSupplierId;
  std::optional<Decimal> salePrice;  // in major units
  std::optional<Decimal> cost;       // in major units
  bool isActive = true;

  bool operator==(const ItemInput&) const = default;
};

}  // namespace quenvar
