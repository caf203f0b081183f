/*
 * Turns JSON answers into accounting records and adds up the lines of a journal form. Each reader
 * wraps its object in a Fields labelled with the record's name, then builds the record in one
 * expression, so a field that throws leaves no partial record behind. Nested lines are read by the
 * line type's own reader within that same expression.
 */
#include "accounting/accounting_records.h"

#include "ledger/record_fields.h"

namespace quenvar {

using record_fields::Fields;
using Json = nlohmann::ordered_json;

AccountInfo AccountInfo::fromJson(const Json& json) {
  const Fields f(json, "AccountInfo");
  // Designated initializers must follow the declaration order of the struct, and they run in that
  // order, so with several bad keys the first one listed here is reported.
  return AccountInfo{
      .id = f.text("id"),
      .code = f.text("code"),
      .name = f.text("name"),
      .type = f.text("type"),
      .parentAccountId = f.optionalText("parentAccountId"),
      .isGroup = f.boolean("isGroup"),
      .isSystem = f.boolean("isSystem"),
      .isActive = f.boolean("isActive"),
      .currencyCode = f.optionalText("currencyCode"),
      .balance = f.decimal("balance"),
  };
}

TrialBalanceLine TrialBalanceLine::fromJson(const Json& json) {
  const Fields f(json, "TrialBalanceLine");
  return TrialBalanceLine{
      .code = f.text("code"),
      .name = f.text("name"),
      .balanceDebit = f.decimal("balanceDebit"),
      .balanceCredit = f.decimal("balanceCredit"),
  };
}

TrialBalance TrialBalance::fromJson(const Json& json) {
  const Fields f(json, "TrialBalance");
  return TrialBalance{
      .currencyCode = f.text("currencyCode"),
      .lines = f.records<TrialBalanceLine>("lines"),
      .totalDebit = f.decimal("totalDebit"),
      .totalCredit = f.decimal("totalCredit"),
      .isBalanced = f.boolean("isBalanced"),
  };
}

FiscalYearInfo2 FiscalYearInfo2::fromJson(const Json& json) {
  const Fields f(json, "FiscalYearInfo2");
  return FiscalYearInfo2{
      .id = f.text("id"),
      .name = f.text("name"),
      .startDate = f.date("startDate"),
      .endDate = f.date("endDate"),
      .draftCount = f.integer("draftCount"),
      .isClosed = f.boolean("isClosed"),
  };
}

JournalTotals journalTotals(const std::vector<JournalLineInput>& lines) {
  JournalTotals totals;
  for (const JournalLineInput& line : lines) {
    totals.debit += line.debit;
    totals.credit += line.credit;
  }
  // Debits of 60 and 40 against a credit of 100 balance. A form of untouched lines has equal sums
  // too, 0 and 0, and the sign test is what keeps it unbalanced.
  totals.balanced = totals.debit == totals.credit && totals.debit.sign() > 0;
  return totals;
}

LedgerData generalLedgerFromJson(const Json& json) {
  const Fields f(json, "LedgerData");
  return LedgerData{
      .currencyCode = "",
      .openingBalance = f.decimal("openingBalance"),
      .lines = f.records<StatementLine>("lines"),
      .closingBalance = f.decimal("closingBalance"),
  };
}

}  // namespace quenvar
