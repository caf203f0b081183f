/*
 * Turns ledger input into ordered JSON bodies, query parameter lists and an attachment content
 * type. Each body builder starts an empty object and assigns its keys one after another; the order
 * of those assignments is the order in the output, because ordered_json keeps insertion order.
 * Values pass through a few small helpers that settle both the text form and whether an absent
 * value becomes null. The builders share no state and can be called in any order. The one
 * exception thrown explicitly here comes from the date helper, and it ends the whole builder call.
 */
#include "ledger/ledger_bodies.h"

#include "platform/clock.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

// Only an absent text becomes null; a present but empty one stays an empty string. Used for
// identifiers, which must not be trimmed.
Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A present zero is written as text, so it stays distinct from an absent amount. Amounts are JSON
// strings rather than numbers, which keeps binary floating point out of them.
Json money(const std::optional<Decimal>& value) {
  return value ? Json(decimalText(*value)) : Json(nullptr);
}

// For free text: "  " becomes null and " A1 " becomes "A1", where nullable would pass both on as
// they are.
Json blank(const std::optional<std::string>& text) { return nullable(blankText(text)); }

Json lineObject(const InvoiceLineInput& line) {
  Json object = Json::object();
  object["itemId"] = nullable(line.itemId);
  // Trimmed but not turned into null: a description of white space alone gives an empty string,
  // unlike the unit below.
  object["description"] = trimText(line.description);
  object["quantity"] = decimalText(line.quantity);
  object["unit"] = blank(line.unit);
  object["unitPrice"] = decimalText(line.unitPrice);
  object["discount"] = money(line.discount);
  object["categoryId"] = nullable(line.categoryId);
  object["supplierId"] = nullable(line.supplierId);
  object["cost"] = money(line.cost);
  object["passenger"] = blank(line.passenger);
  object["ticketNumber"] = blank(line.ticketNumber);
  // A travel date that is present but invalid throws here and so abandons the whole invoiceBody
  // call.
  object["travelDate"] = line.travelDate ? Json(dateText(*line.travelDate)) : Json(nullptr);
  return object;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test has to come first: for a text shorter than the suffix the unsigned subtraction
  // would wrap around and substr would throw std::out_of_range.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> blankText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = trimText(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string decimalText(const Decimal& value) { return value.toString(); }

std::string dateText(std::chrono::year_month_day date) {
  const int year = static_cast<int>(date.year());
  // ok() rejects days such as 30 February but accepts years outside four digits, so the range is
  // tested separately: 12024-01-01 passes ok() and fails here. Year 0 is accepted.
  if (!date.ok() || year < 0 || year > 9999) {
    throw std::invalid_argument("not a calendar date with a four-digit year");
  }
  return toIsoDate(date);
}

Json operationBody(const OperationBodyArgs& args) {
  Json body = Json::object();
  // These three tests ask whether a value is present, not whether it is zero, so a fee of 0 is
  // still sent. When none is present the object begins with "date".
  if (args.saleKind) body["saleKind"] = *args.saleKind;
  if (args.supplierShare) body["supplierShare"] = decimalText(*args.supplierShare);
  if (args.fee) body["fee"] = decimalText(*args.fee);
  body["date"] = dateText(args.date);
  body["amount"] = decimalText(args.amount);
  body["categoryId"] = nullable(args.categoryId);
  body["cashAccountId"] = nullable(args.cashAccountId);
  body["customerId"] = nullable(args.customerId);
  body["supplierId"] = nullable(args.supplierId);
  body["exchangeRate"] = money(args.exchangeRate);
  body["description"] = blank(args.description);
  body["reference"] = blank(args.reference);
  body["clientRequestId"] = args.clientRequestId;
  return body;
}

Json paymentBody(const PaymentBodyArgs& args) {
  // Created explicitly as an array so that a payment without allocations sends [] instead of null.
  Json allocations = Json::array();
  for (const auto& [transactionId, amount] : args.allocations) {
    // Amounts of 5, 0 and -2 leave one entry. The remaining entries are not compared with the
    // payment amount.
    if (amount.sign() <= 0) continue;
    Json allocation = Json::object();
    allocation["transactionId"] = transactionId;
    allocation["amount"] = decimalText(amount);
    allocations.push_back(std::move(allocation));
  }
  Json body = Json::object();
  body["date"] = dateText(args.date);
  body["amount"] = decimalText(args.amount);
  body["cashAccountId"] = args.cashAccountId;
  body["partyId"] = args.partyId;
  body["exchangeRate"] = nullptr;
  body["description"] = blank(args.description);
  body["reference"] = blank(args.reference);
  body["allocations"] = std::move(allocations);
  body["clientRequestId"] = args.clientRequestId;
  return body;
}

Json invoiceBody(const InvoiceInput& input) {
  // As an explicit array it stays [] when the invoice has no lines; the loop keeps the order of
  // the input.
  Json lines = Json::array();
  for (const InvoiceLineInput& line : input.lines) lines.push_back(lineObject(line));
  Json body = Json::object();
  body["date"] = dateText(input.date);
  body["customerId"] = nullable(input.customerId);
  body["lines"] = std::move(lines);
  body["discount"] = money(input.discount);
  body["taxRate"] = money(input.taxRate);
  body["cashAccountId"] = nullable(input.cashAccountId);
  body["paidAmount"] = money(input.paidAmount);
  // Separate from "clientRequestId" below: both identifiers come from the caller, none is
  // generated here, and each is null on its own when absent.
  body["paymentRequestId"] = nullable(input.paymentRequestId);
  body["walkInName"] = blank(input.walkInName);
  body["exchangeRate"] = nullptr;
  body["description"] = blank(input.description);
  body["reference"] = nullptr;
  body["clientRequestId"] = nullable(input.clientRequestId);
  return body;
}

Json offsetBody(const OffsetBodyArgs& args) {
  Json body = Json::object();
  body["customerId"] = args.customerId;
  body["date"] = dateText(args.date);
  body["amount"] = decimalText(args.amount);
  body["description"] = blank(args.description);
  body["clientRequestId"] = args.clientRequestId;
  return body;
}

// The kind is not examined, so "toCashAccountId" and "increase" are written for every movement,
// whatever its kind.
Json cashMovementBody(const CashMovement& movement) {
  Json body = Json::object();
  body["kind"] = movement.kind;
  body["cashAccountId"] = movement.cashAccountId;
  body["date"] = dateText(movement.date);
  body["amount"] = decimalText(movement.amount);
  body["toCashAccountId"] = nullable(movement.toCashAccountId);
  body["increase"] = movement.increase;
  // Passed on untrimmed, unlike the free-text reason in reverseBody.
  body["reason"] = nullable(movement.reason);
  body["exchangeRate"] = money(movement.exchangeRate);
  body["description"] = blank(movement.description);
  body["reference"] = nullptr;
  body["clientRequestId"] = movement.clientRequestId;
  return body;
}

Json reverseBody(const std::optional<std::string>& reason,
                 std::optional<std::chrono::year_month_day> date) {
  Json body = Json::object();
  body["date"] = date ? Json(dateText(*date)) : Json(nullptr);
  body["reason"] = blank(reason);
  return body;
}

Json partyBody(const PartyBodyArgs& args) {
  Json body = Json::object();
  body["code"] = blank(args.code);
  // A name of white space alone becomes an empty string, not null, since only blank makes that
  // change.
  body["name"] = trimText(args.name);
  body["phone"] = blank(args.phone);
  body["email"] = blank(args.email);
  body["address"] = blank(args.address);
  body["notes"] = blank(args.notes);
  body["creditLimit"] = money(args.creditLimit);
  body["currencyCode"] = args.currencyCode;
  body["openingBalance"] = money(args.openingBalance);
  body["openingBalanceDate"] = nullptr;
  body["openingExchangeRate"] = nullptr;
  body["rowVersion"] = nullable(args.rowVersion);
  body["clientRequestId"] = nullable(args.clientRequestId);
  return body;
}

// The two optional arguments have the same type, so swapping them would compile unnoticed. The
// identifier comes first in the call, while the body writes the row version first.
Json itemBody(const ItemInput& input, const std::optional<std::string>& clientRequestId,
              const std::optional<std::string>& rowVersion) {
  Json body = Json::object();
  body["name"] = trimText(input.name);
  body["kind"] = input.kind;
  body["unit"] = blank(input.unit);
  body["code"] = blank(input.code);
  body["salePrice"] = money(input.salePrice);
  // Depends on whether a price is present, not on its size: a price of 0 keeps its currency, while
  // a currency given without a price is dropped.
  body["priceCurrencyCode"] = input.salePrice ? nullable(input.priceCurrencyCode) : Json(nullptr);
  body["categoryId"] = nullable(input.categoryId);
  body["defaultSupplierId"] = nullable(input.defaultSupplierId);
  body["cost"] = money(input.cost);
  body["isActive"] = input.isActive;
  body["rowVersion"] = nullable(rowVersion);
  body["clientRequestId"] = nullable(clientRequestId);
  return body;
}

Json linkBody(const std::optional<std::string>& supplierId) {
  Json body = Json::object();
  // The key is written even without a supplier, giving {"supplierId": null} rather than an empty
  // object.
  body["supplierId"] = nullable(supplierId);
  return body;
}

Json newCashAccountBody(const NewCashAccountBodyArgs& args) {
  Json body = Json::object();
  body["name"] = trimText(args.name);
  body["kind"] = args.isBank ? "Bank" : "Cash";
  body["currencyCode"] = args.currencyCode;
  // Not tied to isBank: a bank name given for a cash account is sent as well.
  body["bankName"] = blank(args.bankName);
  body["bankAccountReference"] = blank(args.reference);
  body["isActive"] = true;
  body["openingBalance"] = money(args.openingBalance);
  body["openingBalanceDate"] = nullptr;
  body["openingExchangeRate"] = money(args.openingExchangeRate);
  return body;
}

// Unlike newCashAccountBody this writes no opening figures. The row version sent is the one held
// by the account passed in, so that record decides which version the edit refers to.
Json cashAccountUpdateBody(const CashAccountInfo& account,
                           const std::optional<std::string>& bankName, bool isActive,
                           std::string_view name, const std::optional<std::string>& reference) {
  Json body = Json::object();
  body["name"] = trimText(name);
  body["kind"] = account.isBank ? "Bank" : "Cash";
  body["currencyCode"] = account.currencyCode;
  body["bankName"] = blank(bankName);
  body["bankAccountReference"] = blank(reference);
  body["isActive"] = isActive;
  body["rowVersion"] = account.rowVersion;
  return body;
}

Json categoryBody(bool isIncome, std::string_view name, bool isActive,
                  const std::optional<std::string>& rowVersion) {
  Json body = Json::object();
  body["name"] = trimText(name);
  body["kind"] = isIncome ? "Income" : "Expense";
  body["isActive"] = isActive;
  // Null when the caller has no row version; the key itself stays.
  body["rowVersion"] = nullable(rowVersion);
  return body;
}

LedgerQuery partiesQuery(int pageSize, const std::optional<std::string>& search,
                         bool outstandingOnly, bool archived) {
  LedgerQuery query;
  // A search of " rent " with a page size of 20 and no flags gives search=rent, page=1,
  // pageSize=20. A flag that is off adds no parameter instead of sending "false".
  if (auto text = blankText(search)) query.emplace_back("search", std::move(*text));
  if (outstandingOnly) query.emplace_back("outstandingOnly", "true");
  if (archived) query.emplace_back("includeArchived", "true");
  query.emplace_back("page", "1");
  query.emplace_back("pageSize", std::to_string(pageSize));
  return query;
}

LedgerQuery transactionsQuery(const TransactionsQueryArgs& args) {
  LedgerQuery query;
  if (args.type) query.emplace_back("type", *args.type);
  // Each bound is checked on its own by dateText; a start later than the end is passed on as
  // given.
  if (args.from) query.emplace_back("from", dateText(*args.from));
  if (args.to) query.emplace_back("to", dateText(*args.to));
  if (auto text = blankText(args.search)) query.emplace_back("search", std::move(*text));
  query.emplace_back("page", std::to_string(args.page));
  query.emplace_back("pageSize", std::to_string(args.pageSize));
  return query;
}

LedgerQuery itemSalesQuery(std::chrono::year_month_day from, std::chrono::year_month_day to) {
  return {{"from", dateText(from)}, {"to", dateText(to)}};
}

// The returned views refer to string literals, so they outlive the local lowercase copy.
std::string_view attachmentContentType(std::string_view fileName) {
  std::string lower(fileName);
  for (char& c : lower) {
    // Changes only A to Z, independent of the locale, and leaves other bytes alone: "SCAN.PDF" is
    // compared as "scan.pdf".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Only the end of the name counts, so "a.pdf.png" is a PNG.
  if (endsWith(lower, ".pdf")) return "application/pdf";
  if (endsWith(lower, ".png")) return "image/png";
  return "image/jpeg";
}

}  // namespace quenvar
