// Party records and their statements: Party, OpenItem, StatementLine, LedgerData, and a page of
// a whole statement.
#include "ledger/ledger_records.h"

#include "ledger/record_fields.h"

#include <algorithm>
#include <cstddef>

namespace quenvar {

using record_fields::Fields;
using record_fields::Json;

std::optional<Decimal> Party::netBalance() const {
  // An absent linked currency never equals the party's own, so it gives none as well. A customer
  // owing 500 whose linked supplier record is owed 200 nets to 300; a negative result means the
  // business owes more.
  if (!linkedBalance || linkedPartyCurrencyCode != currencyCode) return std::nullopt;
  return balance - *linkedBalance;
}

Party Party::fromJson(const Json& json) {
  const Fields f(json, "Party");
  // An unfamiliar kind does not fail but reads as a customer.
  return Party{
      .id = f.text("id"),
      .kind = f.textIs("kind", "Supplier") ? PartyKind::supplier : PartyKind::customer,
      .linkedPartyId = f.optionalText("linkedPartyId"),
      .linkedPartyName = f.optionalText("linkedPartyName"),
      .linkedPartyCurrencyCode = f.optionalText("linkedPartyCurrencyCode"),
      .linkedBalance = f.optionalDecimal("linkedPartyBalance"),
      .code = f.text("code"),
      .name = f.text("name"),
      .phone = f.optionalText("phone"),
      .email = f.optionalText("email"),
      .address = f.optionalText("address"),
      .notes = f.optionalText("notes"),
      .creditLimit = f.optionalDecimal("creditLimit"),
      .currencyCode = f.text("currencyCode"),
      .isArchived = f.booleanOr("isArchived", false),
      .balance = f.decimal("balance"),
      .baseBalance = f.decimal("baseBalance"),
      .rowVersion = f.text("rowVersion"),
  };
}

OpenItem OpenItem::fromJson(const Json& json) {
  const Fields f(json, "OpenItem");
  OpenItem item{
      .transactionId = f.text("transactionId"),
      .number = f.optionalText("number"),
      .date = f.date("date"),
      .outstanding = f.decimal("outstanding"),
  };
  // Both reads only check the wire format; what remains to be paid comes from "outstanding", not
  // from "amount".
  f.optionalText("description");
  f.decimal("amount");
  return item;
}

StatementLine StatementLine::fromJson(const Json& json) {
  const Fields f(json, "StatementLine");
  return StatementLine{
      .date = f.date("date"),
      .transactionId = f.text("transactionId"),
      .number = f.optionalText("number"),
      .type = f.text("type"),
      .description = f.optionalText("description"),
      .debit = f.decimal("debit"),
      .credit = f.decimal("credit"),
      .balance = f.decimal("balance"),
      .isReversed = f.textIs("status", "Reversed"),
  };
}

LedgerData LedgerData::fromJson(const Json& json) {
  const Fields f(json, "LedgerData");
  // The closing balance is taken as sent and is not checked against the opening balance and the
  // lines.
  return LedgerData{
      .currencyCode = f.text("currencyCode"),
      .openingBalance = f.decimal("openingBalance"),
      .lines = f.records<StatementLine>("lines"),
      .closingBalance = f.decimal("closingBalance"),
  };
}

StatementPage pageOfStatement(const LedgerData& statement, const StatementPageQuery& query) {
  StatementPage page;
  page.currencyCode = statement.currencyCode;
  page.closingBalance = statement.closingBalance;
  const auto& lines = statement.lines;  // oldest first
  std::size_t end = lines.size();       // the page takes the lines before this one, newest first
  // An offset wins when both it and `before` are set.
  if (query.offset) {
    page.lineCount = static_cast<std::int64_t>(lines.size());
    // A negative offset counts as 0, and one past the oldest line brings the end to 0 without
    // wrapping the unsigned value.
    end -= std::min<std::size_t>(end, static_cast<std::size_t>(std::max(*query.offset, 0)));
  } else if (query.before) {
    // Stays 0 when the transaction is not found, which gives an empty page with nothing older.
    end = 0;
    // Testing before the decrement lets the loop reach index 0 and skip an empty list. Searching
    // from the newest line means a repeated id matches its newest line.
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].transactionId == *query.before) {
        end = i;
        break;
      }
    }
  }
  // A page size below 1 is raised to 1. The count never exceeds the end, so the subtraction below
  // cannot wrap.
  const std::size_t count = std::min<std::size_t>(end, std::max(query.pageSize, 1));
  // With 120 lines, offset 50 and size 50, the end is 70: indexes 69 down to 20 are copied and 20
  // older lines remain.
  for (std::size_t i = end; i > end - count; --i) page.lines.push_back(lines[i - 1]);
  page.hasOlder = end > count;
  return page;
}

}  // namespace quenvar
