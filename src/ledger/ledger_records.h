// The ledger records: the read side of the ledger. Every ledger view (party lists and statements,
// the transaction list and detail, open items, cash and bank accounts, categories, the item
// catalogue and sales by item) receives these values, whether the books live on the server or on
// this device: `fromJson` reads the server's JSON object, and the device-mode reader builds the
// same structs from local rows, so a view never knows where a record came from.
//
// Reading rules shared by every `fromJson` (keys not named here are ignored):
//   - required text: the key must hold a string; absent, null or another kind fails;
//   - optional text: absent or null gives none; another kind fails;
//   - decimal: absent or null reads as zero; a string or number is read as a decimal;
//   - optional decimal: absent or null gives none, else the decimal rule;
//   - date: a string holding an ISO-8601 date ("2024-03-01") or date-time
//     ("2024-03-01T10:15:00Z"), of which the calendar date as written is kept; absent or null
//     fails (an optional date gives none);
//   - boolean, integer: a JSON boolean or integer as each field says;
//   - lists: a JSON array of objects, read in order.
// Some keys are read and checked but not kept; they are part of the wire format all the same.
//
// A missing key or a value of the wrong kind throws json::JsonReadError; a string that is not a
// decimal or not a date throws RecordFormatError. Both name the key, prefixed with the path of
// the enclosing record ("lines[2]: missing key \"debit\""). Nothing is half read.
#pragma once

#include "ledger/ledger_types.h"
#include "platform/decimal.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

// A value of the right JSON kind that does not read: a text that is not a decimal or not a date.
class RecordFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

using Date = std::chrono::year_month_day;
using OptionalText = std::optional<std::string>;

// A customer or supplier record. Balances carry the party's own sign: for a customer what the
// customer owes the business, for a supplier what the business owes the supplier.
struct Party {
  std::string id;
  PartyKind kind = PartyKind::customer;  // supplier only for the exact text "Supplier"
  OptionalText linkedPartyId;            // the other record of the same person
  OptionalText linkedPartyName;
  OptionalText linkedPartyCurrencyCode;
  std::optional<Decimal> linkedBalance;  // key "linkedPartyBalance", in its own currency
  std::string code;
  std::string name;
  OptionalText phone;
  OptionalText email;
  OptionalText address;
  OptionalText notes;
  std::optional<Decimal> creditLimit;  // in party currency
  std::string currencyCode;            // the party currency
  bool isArchived = false;             // null or absent gives false
  Decimal balance;                     // in party currency
  Decimal baseBalance;                 // in base currency
  std::string rowVersion;              // empty for a record only this device holds

  // balance - linkedBalance when both are in the same currency; none otherwise.
  std::optional<Decimal> netBalance() const;

  static Party fromJson(const nlohmann::ordered_json& json);
  bool operator==(const Party&) const = default;
};

// One transaction as lists show it.
// Read and not kept: "reversedByTransactionId" (text or null).
struct TransactionSummary {
  std::string id;
  OptionalText saleKind;  // for a sale: see sale_kind
  OptionalText cashAccountId;
  std::string type;    // "Sale", "CustomerPayment", ...
  std::string status;  // "Posted", "Draft" or "Reversed"
  OptionalText number;
  Date date;
  OptionalText description;
  OptionalText reference;
  std::string currencyCode;
  Decimal exchangeRate;  // transaction currency to base currency
  Decimal amount;        // in transaction currency
  Decimal baseAmount;    // in base currency
  OptionalText customerId;
  OptionalText customerName;
  OptionalText supplierId;
  OptionalText supplierName;
  OptionalText categoryName;
  OptionalText cashAccountName;

  bool isReversed() const { return status == "Reversed"; }

  static TransactionSummary fromJson(const nlohmann::ordered_json& json);
  bool operator==(const TransactionSummary&) const = default;
};

// One line of a journal entry. Read and not kept: "currencyCode" (required text) and
// "foreignDebit" (decimal).
struct JournalLine {
  std::string accountCode;
  std::string accountName;
  Decimal debit;          // in base currency
  Decimal credit;         // in base currency
  Decimal foreignCredit;  // the credit in the line's own currency

  static JournalLine fromJson(const nlohmann::ordered_json& json);
  bool operator==(const JournalLine&) const = default;
};

// One allocation made by a payment.
struct AllocationInfo {
  std::string transactionId;  // the charge the amount went to
  OptionalText number;        // that charge's document number
  Decimal amount;             // in the charge's currency

  static AllocationInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const AllocationInfo&) const = default;
};

// A file attached to a transaction on the server. Read and not kept: "id" and "contentType"
// (required texts).
struct AttachmentInfo {
  std::string fileName;
  std::int64_t sizeBytes = 0;

  static AttachmentInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const AttachmentInfo&) const = default;
};

// One invoice line. Read and not kept: "lineNumber" (required integer), "itemId" and
// "supplierId" (text or null).
struct InvoiceLineInfo {
  std::string description;
  Decimal quantity;
  Decimal unitPrice;
  Decimal discount;
  Decimal amount;  // the line total after its discount
  Decimal cost;
  OptionalText unit;
  OptionalText supplierName;
  OptionalText passenger;
  OptionalText ticketNumber;
  std::optional<Date> travelDate;

  static InvoiceLineInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const InvoiceLineInfo&) const = default;
};

// The invoice part of a sale recorded as an invoice.
struct InvoiceInfo {
  Decimal subtotal;
  Decimal discount;
  Decimal taxRate;  // a percentage
  Decimal taxAmount;
  Decimal total;
  OptionalText walkInName;  // the buyer without a customer record
  std::vector<InvoiceLineInfo> lines;

  static InvoiceInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const InvoiceInfo&) const = default;
};

// One transaction with everything the detail view shows. The three lists are required; the
// invoice is read when "invoice" holds a value.
struct TransactionDetails {
  TransactionSummary summary;
  std::vector<JournalLine> lines;
  std::vector<AllocationInfo> allocations;
  std::vector<AttachmentInfo> attachments;
  std::optional<InvoiceInfo> invoice;

  static TransactionDetails fromJson(const nlohmann::ordered_json& json);
  bool operator==(const TransactionDetails&) const = default;
};

// A charge of a party that is not yet fully paid. Read and not kept: "description" (text or
// null) and "amount" (decimal).
struct OpenItem {
  std::string transactionId;
  OptionalText number;
  Date date;
  Decimal outstanding;  // still unpaid, in the charge's currency

  static OpenItem fromJson(const nlohmann::ordered_json& json);
  bool operator==(const OpenItem&) const = default;
};

// One transaction on a statement.
struct StatementLine {
  Date date;
  std::string transactionId;
  OptionalText number;
  std::string type;
  OptionalText description;
  Decimal debit;
  Decimal credit;
  Decimal balance;          // the running balance after this transaction
  bool isReversed = false;  // "status" is exactly "Reversed"

  static StatementLine fromJson(const nlohmann::ordered_json& json);
  bool operator==(const StatementLine&) const = default;
};

// A statement of a party or of a cash or bank account.
struct LedgerData {
  std::string currencyCode;
  Decimal openingBalance;
  std::vector<StatementLine> lines;  // oldest first
  Decimal closingBalance;

  static LedgerData fromJson(const nlohmann::ordered_json& json);
  bool operator==(const LedgerData&) const = default;
};

// Which page of a statement to read, newest line first.
struct StatementPageQuery {
  // The transaction whose statement line the page comes after (the last line of the page
  // before); none for the newest lines.
  std::optional<std::string> before{};
  int pageSize = 50;  // transactions; at least 1
  // The number of newest lines the page starts after, instead of `before`: a list that scrolls
  // to any line reads the page it reaches alone. A page asked for so also counts the statement's
  // lines (StatementPage::lineCount).
  std::optional<int> offset{};

  bool operator==(const StatementPageQuery&) const = default;
};

// A page of a statement, newest line first.
struct StatementPage {
  std::string currencyCode;
  Decimal closingBalance;            // of the whole statement
  std::vector<StatementLine> lines;  // newest first, each with its running balance
  bool hasOlder = false;             // lines older than the last one remain
  std::int64_t lineCount = 0;        // the statement's lines, given for a page asked by offset

  bool operator==(const StatementPage&) const = default;
};

// The page `query` asks for out of a whole statement, for a source that gives only whole
// statements. A `before` that is not one of the statement's transactions gives an empty page.
StatementPage pageOfStatement(const LedgerData& statement, const StatementPageQuery& query);

// Sales of one item in one currency over a period.
struct ItemSales {
  OptionalText itemId;  // none for invoice lines written without a catalogue item
  OptionalText unit;
  std::string name;
  std::string currencyCode;
  Decimal quantity;
  Decimal amount;
  Decimal cost;
  Decimal profit;

  static ItemSales fromJson(const nlohmann::ordered_json& json);
  bool operator==(const ItemSales&) const = default;
};

// An item of the catalogue.
struct ItemInfo {
  std::string id;
  std::string name;
  std::string rowVersion;  // null or absent gives the empty text
  bool isService = false;  // "kind" is exactly "Service"
  bool isActive = true;    // null or absent gives true
  OptionalText unit;
  OptionalText code;
  OptionalText priceCurrencyCode;
  OptionalText categoryId;  // the income category the item's sales go to
  OptionalText categoryName;
  OptionalText defaultSupplierId;
  OptionalText defaultSupplierName;
  std::optional<Decimal> salePrice;
  std::optional<Decimal> cost;

  static ItemInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const ItemInfo&) const = default;
};

// An income or expense category.
struct CategoryInfo {
  std::string id;
  std::string name;
  bool isIncome = false;  // "kind" is exactly "Income"
  bool isActive = true;   // required in JSON
  OptionalText ledgerAccountCode;
  std::string rowVersion;

  static CategoryInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const CategoryInfo&) const = default;
};

// A cash box or bank account with its balances.
struct CashAccountInfo {
  std::string id;
  std::string name;
  bool isBank = false;  // "kind" is exactly "Bank"
  std::string currencyCode;
  OptionalText bankName;
  OptionalText bankAccountReference;
  bool isActive = true;  // required in JSON
  std::string ledgerAccountCode;
  Decimal balance;      // in the account's currency
  Decimal baseBalance;  // in base currency
  std::string rowVersion;

  static CashAccountInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const CashAccountInfo&) const = default;
};

// Reads a JSON array of objects into records with T::fromJson, in order. A value that is not an
// array fails with json::JsonReadError; an element's failure names its index ("[3]: ...").
// Instantiated for every record type above.
template <typename T>
std::vector<T> recordsFromJson(const nlohmann::ordered_json& array);

// Spreads `amount` over the open items, oldest date first (items of the same date in the given
// order): each item takes the remaining amount up to its outstanding amount, and the map's order
// is the order of allocation. An amount above all outstanding amounts leaves the excess
// unallocated; an amount of zero or less gives an empty map. The caller's list is not changed.
AllocationMap allocateOldestFirst(const std::vector<OpenItem>& openItems, const Decimal& amount);

}  // namespace quenvar
