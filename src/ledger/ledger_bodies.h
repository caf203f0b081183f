// The request bodies of every ledger write, and the other plain data of the ledger endpoints
// (query parameters, attachment content types).
//
// The bodies are a stored format: the server client sends them, and the offline path stores the
// very same objects as the payloads of queued changes, which the sync engine sends later
// unchanged. Their keys, key order and null rules must therefore never change.
//
// Value forms used in every body and query:
//   - decimal text: plain notation, "." as the point, "-" when negative, no grouping, no exponent,
//     no trailing zeros after the point ("12.5", "100");
//   - date text: "YYYY-MM-DD", zero-padded; the time of day is never sent;
//   - blankText (`_blank`): the text without leading and trailing white space, or null when the
//     text is absent or nothing is left;
//   - money (`_money`): the decimal text, or null when absent;
//   - identifiers unchanged, null where absent; booleans as JSON booleans.
// Nothing is validated here: amounts, dates and identifiers go as given. A date that is not a
// calendar date (or not writable with four year digits) is a programming error and throws
// std::invalid_argument.
#pragma once

#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/decimal.h"
#include "platform/trim_text.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

// --- Value forms ---

// The trimmed text, or none when the text is absent or blank.
std::optional<std::string> blankText(const std::optional<std::string>& text);
std::string decimalText(const Decimal& value);
std::string dateText(std::chrono::year_month_day date);

// --- Bodies of postings (also the payloads of queued changes) ---

// An income, expense, sale or purchase. "saleKind", "supplierShare" and "fee" are left out when
// none; every other key is always present.
struct OperationBodyArgs {
  std::optional<std::string> saleKind;  // sale_kind
  std::optional<Decimal> supplierShare;
  std::optional<Decimal> fee;
  std::chrono::year_month_day date;
  Decimal amount;
  std::optional<std::string> categoryId;
  std::optional<std::string> cashAccountId;
  std::optional<std::string> customerId;
  std::optional<std::string> supplierId;
  std::optional<Decimal> exchangeRate;
  std::optional<std::string> description;
  std::optional<std::string> reference;
  std::string clientRequestId;
};
nlohmann::ordered_json operationBody(const OperationBodyArgs& args);

// A customer or supplier payment. Allocations of zero or less are left out; "exchangeRate" is
// always null.
struct PaymentBodyArgs {
  std::chrono::year_month_day date;
  Decimal amount;
  std::string cashAccountId;
  std::string partyId;
  std::optional<std::string> description;
  std::optional<std::string> reference;
  AllocationMap allocations;  // target transaction id -> amount, in this order
  std::string clientRequestId;
};
nlohmann::ordered_json paymentBody(const PaymentBodyArgs& args);

// An itemised sale; "exchangeRate" and "reference" are always null.
nlohmann::ordered_json invoiceBody(const InvoiceInput& input);

// An offset between a customer and the supplier record of the same person.
struct OffsetBodyArgs {
  std::string customerId;
  std::chrono::year_month_day date;
  Decimal amount;
  std::optional<std::string> description;
  std::string clientRequestId;
};
nlohmann::ordered_json offsetBody(const OffsetBodyArgs& args);

// A deposit, withdrawal, transfer or correction; "reference" is always null.
nlohmann::ordered_json cashMovementBody(const CashMovement& movement);

// A reversal: "date" is the date text, or null without a date (the server takes its own).
nlohmann::ordered_json reverseBody(const std::optional<std::string>& reason,
                                   std::optional<std::chrono::year_month_day> date = std::nullopt);

// --- Bodies of master data ---

// A new or edited customer or supplier. "openingBalanceDate" and "openingExchangeRate" are
// always null.
struct PartyBodyArgs {
  std::optional<std::string> code;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  std::optional<Decimal> creditLimit;
  std::string currencyCode;
  std::optional<Decimal> openingBalance;
  std::optional<std::string> rowVersion;
  std::optional<std::string> clientRequestId;
};
nlohmann::ordered_json partyBody(const PartyBodyArgs& args);

// A new or edited catalogue item: a new item carries its client request identifier, an edit the
// existing item's row version. "priceCurrencyCode" is null whenever there is no sale price.
nlohmann::ordered_json itemBody(const ItemInput& input,
                                const std::optional<std::string>& clientRequestId = std::nullopt,
                                const std::optional<std::string>& rowVersion = std::nullopt);

// Links a customer to a supplier record; a null supplier removes the link.
nlohmann::ordered_json linkBody(const std::optional<std::string>& supplierId);

// A new cash or bank account. "isActive" is always true and "openingBalanceDate" null.
struct NewCashAccountBodyArgs {
  std::string name;
  bool isBank = false;
  std::string currencyCode;
  std::optional<std::string> bankName;
  std::optional<std::string> reference;  // sent as "bankAccountReference"
  std::optional<Decimal> openingBalance;
  std::optional<Decimal> openingExchangeRate;
};
nlohmann::ordered_json newCashAccountBody(const NewCashAccountBodyArgs& args);

// An edit of a cash or bank account: its kind, currency and row version come from the account.
nlohmann::ordered_json cashAccountUpdateBody(const CashAccountInfo& account,
                                             const std::optional<std::string>& bankName,
                                             bool isActive, std::string_view name,
                                             const std::optional<std::string>& reference);

// A new or edited income or expense category.
nlohmann::ordered_json categoryBody(bool isIncome, std::string_view name, bool isActive,
                                    const std::optional<std::string>& rowVersion);

// --- Queries ---

// Query parameters in the order they are sent; names and values as plain text.
using LedgerQuery = std::vector<std::pair<std::string, std::string>>;

// A page of parties: "search" (only when not blank), "outstandingOnly"=true and
// "includeArchived"=true (only when set), "page"=1, "pageSize".
LedgerQuery partiesQuery(int pageSize, const std::optional<std::string>& search = std::nullopt,
                         bool outstandingOnly = false, bool archived = false);

// A page of transactions: "type", "from", "to" and "search" only when given (and the search not
// blank), then "page" and "pageSize".
// `after` is the id of the last transaction of the page before: a reader of the device's own
// tables continues the list after that row by its ordering keys instead of counting `page`
// pages from the top, so a later page costs what the first one does (and its totalCount only
// tells whether a further page exists; LocalLedgerReader::transactions). The server pages by
// number: `after` is not sent, and `page` must still name the page that follows it.
struct TransactionsQueryArgs {
  std::optional<std::string> type{};
  std::optional<std::chrono::year_month_day> from{};
  std::optional<std::chrono::year_month_day> to{};
  std::optional<std::string> search{};
  int page = 1;
  int pageSize = 50;
  std::optional<std::string> after{};
};
LedgerQuery transactionsQuery(const TransactionsQueryArgs& args = {});

// Sales by item over a period: "from", "to".
LedgerQuery itemSalesQuery(std::chrono::year_month_day from, std::chrono::year_month_day to);

// The content type of an attachment by its file name's ending, ignoring case: "application/pdf"
// for ".pdf", "image/png" for ".png", "image/jpeg" for anything else.
std::string_view attachmentContentType(std::string_view fileName);

}  // namespace quenvar
