#include "ledger/ledger_bodies.h"

#include "platform/clock.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

// The code point of the UTF-8 sequence at text[i] and its length; a malformed sequence reads as
// one byte that is no white space.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (i + length > text.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length]) return {0xFFFD, 1};  // an overlong form
  return {code, length};
}

// White space as text fields trim it: the Unicode space separators, the line and paragraph
// separators, the ASCII controls TAB to CR, NEL and the byte-order mark.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

Json nullable(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json money(const std::optional<Decimal>& value) {
  return value ? Json(decimalText(*value)) : Json(nullptr);
}

Json blank(const std::optional<std::string>& text) { return nullable(blankText(text)); }

Json lineObject(const InvoiceLineInput& line) {
  Json object = Json::object();
  object["itemId"] = nullable(line.itemId);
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
  object["travelDate"] = line.travelDate ? Json(dateText(*line.travelDate)) : Json(nullptr);
  return object;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string trimText(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [code, length] = decodeAt(text, begin);
    if (!isWhiteSpace(code)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto [code, length] = decodeAt(text, start);
    if (start + length != end || !isWhiteSpace(code)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> blankText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = trimText(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string decimalText(const Decimal& value) { return value.toString(); }

std::string dateText(std::chrono::year_month_day date) {
  const int year = static_cast<int>(date.year());
  if (!date.ok() || year < 0 || year > 9999) {
    throw std::invalid_argument("not a calendar date with a four-digit year");
  }
  return toIsoDate(date);
}

Json operationBody(const OperationBodyArgs& args) {
  Json body = Json::object();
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
  Json allocations = Json::array();
  for (const auto& [transactionId, amount] : args.allocations) {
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

Json cashMovementBody(const CashMovement& movement) {
  Json body = Json::object();
  body["kind"] = movement.kind;
  body["cashAccountId"] = movement.cashAccountId;
  body["date"] = dateText(movement.date);
  body["amount"] = decimalText(movement.amount);
  body["toCashAccountId"] = nullable(movement.toCashAccountId);
  body["increase"] = movement.increase;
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

Json itemBody(const ItemInput& input, const std::optional<std::string>& clientRequestId,
              const std::optional<std::string>& rowVersion) {
  Json body = Json::object();
  body["name"] = trimText(input.name);
  body["kind"] = input.kind;
  body["unit"] = blank(input.unit);
  body["code"] = blank(input.code);
  body["salePrice"] = money(input.salePrice);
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
  body["supplierId"] = nullable(supplierId);
  return body;
}

Json newCashAccountBody(const NewCashAccountBodyArgs& args) {
  Json body = Json::object();
  body["name"] = trimText(args.name);
  body["kind"] = args.isBank ? "Bank" : "Cash";
  body["currencyCode"] = args.currencyCode;
  body["bankName"] = blank(args.bankName);
  body["bankAccountReference"] = blank(args.reference);
  body["isActive"] = true;
  body["openingBalance"] = money(args.openingBalance);
  body["openingBalanceDate"] = nullptr;
  body["openingExchangeRate"] = money(args.openingExchangeRate);
  return body;
}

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
  body["rowVersion"] = nullable(rowVersion);
  return body;
}

LedgerQuery partiesQuery(int pageSize, const std::optional<std::string>& search,
                         bool outstandingOnly, bool archived) {
  LedgerQuery query;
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

std::string_view attachmentContentType(std::string_view fileName) {
  std::string lower(fileName);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (endsWith(lower, ".pdf")) return "application/pdf";
  if (endsWith(lower, ".png")) return "image/png";
  return "image/jpeg";
}

}  // namespace quenvar
