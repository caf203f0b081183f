// Customers and suppliers as the views read them: the party list with every balance from one
// grouped query, one party with its linked record, and a party's open charges. Their statements
// are in local_ledger_reader_statements.cpp.
//
// A line names a customer through its customer column and a supplier through its supplier
// column; a party's side carries the sign +1 for a customer and -1 for a supplier.
#include "core/date_display.h"
#include "ledger/ledger_bodies.h"
#include "ledger/local/local_ledger_reader.h"
#include "ledger/local/local_party_rows.h"
#include "ledger/local/open_charge.h"
#include "ledger/local/local_posting_engine.h"
#include "ledger/local/minor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

using party_rows::kPartyRow;
using party_rows::signOf;

// The parties of a business, kind and archive flag (?1, ?2, ?3) whose name, code or phone
// matches the pattern ?4 (none matches all; "\" escapes "%" and "_"; its digits ASCII, as the
// texts' digits of every script are read), each with its balance in its own currency and over
// all its lines in base currency (before the sign); with ?5 (outstanding only) those whose own
// balance is not zero; ordered by name as readers of the language do (name_order) and cut to the
// first ?6. "total" counts the rows before the cut. (database/reading_functions.h)
//
// The balances come from the stored balances per party and line currency
// (database/derived_tables.h): a few rows per listed party, never the party's lines.
#define QUENVAR_LISTED(p)                                             \
  p ".business_id = ?1 AND " p ".kind = ?2 AND " p                    \
    ".is_archived = ?3 AND (?4 IS NULL OR "                           \
    "latin_digits(" p ".name) LIKE ?4 ESCAPE '\\' OR latin_digits(" p \
    ".code) LIKE ?4 ESCAPE '\\' OR latin_digits(COALESCE(" p ".phone, '')) LIKE ?4 ESCAPE '\\')"
#define QUENVAR_PARTY_LIST(side) \
  "SELECT p.id, p.code, p.name, p.phone, p.email, p.address, p.notes, p.credit_limit_minor, "   \
  "p.currency_code, p.is_archived, p.server_row_version, p.linked_party_id, "                   \
  "COALESCE(SUM(CASE WHEN s.currency_code = p.currency_code THEN s.fx END), 0) AS own, "        \
  "COALESCE(SUM(s.base), 0) AS base, COUNT(*) OVER () AS total "                                \
  "FROM ledger_parties p LEFT JOIN ("                                                           \
  "SELECT b.party_id, b.currency_code, "                                                        \
  "b.foreign_debit_minor - b.foreign_credit_minor AS fx, "                                      \
  "b.debit_minor - b.credit_minor AS base FROM ledger_party_balances b "                        \
  "WHERE b.business_id = ?1 AND b.side = '" side "') s ON s.party_id = p.id "                   \
  "WHERE " QUENVAR_LISTED("p") " GROUP BY p.id HAVING ?5 = 0 OR own <> 0 "                      \
  "ORDER BY p.name COLLATE name_order, p.rowid LIMIT ?6"

constexpr std::string_view kCustomerList = QUENVAR_PARTY_LIST("customer");
constexpr std::string_view kSupplierList = QUENVAR_PARTY_LIST("supplier");
#undef QUENVAR_PARTY_LIST
#undef QUENVAR_LISTED

// A supplier's linked record: the first customer whose link points to it.
constexpr std::string_view kLinkedToSupplier =
    "SELECT id, name, currency_code FROM ledger_parties "
    "WHERE business_id = ? AND kind = 'Customer' AND linked_party_id = ? ORDER BY rowid LIMIT 1";
// A customer's linked record: the supplier its link names.
constexpr std::string_view kLinkedSupplier =
    "SELECT id, name, currency_code FROM ledger_parties "
    "WHERE business_id = ? AND kind = 'Supplier' AND id = ?";

PartyKind oppositeKind(PartyKind kind) {
  return kind == PartyKind::supplier ? PartyKind::customer : PartyKind::supplier;
}

LocalLedgerException partyNotFound() {
  return LocalLedgerException("party_not_found", "Record not found.");
}

// The values of the linked record of a party.
struct LinkValues {
  std::optional<Decimal> balance;
  OptionalText currencyCode;
  OptionalText id;
  OptionalText name;
};

Party partyOf(const SqlRow& row, PartyKind kind, std::int64_t balanceMinor,
              std::int64_t baseBalanceMinor, LinkValues link) {
  Party party;
  party.id = row.text("id");
  party.kind = kind;
  party.linkedPartyId = std::move(link.id);
  party.linkedPartyName = std::move(link.name);
  party.linkedPartyCurrencyCode = std::move(link.currencyCode);
  party.linkedBalance = std::move(link.balance);
  party.code = row.text("code");
  party.name = row.text("name");
  party.phone = row.optionalText("phone");
  party.email = row.optionalText("email");
  party.address = row.optionalText("address");
  party.notes = row.optionalText("notes");
  if (auto limit = row.optionalInteger("credit_limit_minor")) {
    party.creditLimit = Minor::toDecimal(*limit);
  }
  party.currencyCode = row.text("currency_code");
  party.isArchived = row.boolean("is_archived");
  party.balance = Minor::toDecimal(balanceMinor);
  party.baseBalance = Minor::toDecimal(baseBalanceMinor);
  party.rowVersion = row.optionalText("server_row_version").value_or("");
  return party;
}

}  // namespace

Party LocalLedgerReader::withLink(Sql& sql, const std::string& businessId, const SqlRow& row,
                                  PartyKind kind, std::int64_t balanceMinor,
                                  std::int64_t baseBalanceMinor) const {
  std::optional<SqlRow> linked;
  if (kind == PartyKind::supplier) {
    linked = sql.selectOptional(kLinkedToSupplier, {businessId, row.text("id")});
  } else if (auto linkedId = row.optionalText("linked_party_id")) {
    linked = sql.selectOptional(kLinkedSupplier, {businessId, *linkedId});
  }
  if (!linked) return partyOf(row, kind, balanceMinor, baseBalanceMinor, {});

  const std::string linkedId = linked->text("id");
  const LocalBalance balance = engine_->partyBalance(sql, businessId, oppositeKind(kind), linkedId,
                                                     linked->text("currency_code"));
  return partyOf(row, kind, balanceMinor, baseBalanceMinor,
                 {Minor::toDecimal(balance.balanceMinor), linked->text("currency_code"), linkedId,
                  linked->text("name")});
}

Paged<Party> LocalLedgerReader::parties(Sql& sql, const std::string& businessId, PartyKind kind,
                                        int pageSize, const PartyListFilter& filter) const {
  prepareReading(sql);
  SqlValue pattern;
  if (filter.search) {
    const std::string text = toLatinDigits(trimText(*filter.search));
    if (!text.empty()) pattern = likeContaining(text);
  }
  const int sign = signOf(kind);
  Paged<Party> page;
  page.page = 1;
  page.pageSize = pageSize;
  // The window count needs at least one row to report; a page of none still counts.
  const std::int64_t limit = std::max(pageSize, 1);
  sql.forEach(
      kind == PartyKind::supplier ? kSupplierList : kCustomerList,
      {businessId, partyEntityType(kind), filter.archived, pattern, filter.outstandingOnly, limit},
      [&](const SqlRow& row) {
        page.totalCount = row.integer("total");
        if (static_cast<int>(page.items.size()) >= pageSize) return;
        page.items.push_back(withLink(sql, businessId, row, kind, sign * row.integer("own"),
                                      sign * row.integer("base")));
      });
  return page;
}

Party LocalLedgerReader::party(Sql& sql, const std::string& businessId, PartyKind kind,
                               const std::string& partyId) const {
  auto row = sql.selectOptional(kPartyRow, {businessId, partyEntityType(kind), partyId});
  if (!row) throw partyNotFound();
  const LocalBalance balance =
      engine_->partyBalance(sql, businessId, kind, partyId, row->text("currency_code"));
  return withLink(sql, businessId, *row, kind, balance.balanceMinor, balance.baseBalanceMinor);
}

std::vector<OpenItem> LocalLedgerReader::openItems(Sql& sql, const std::string& businessId,
                                                   PartyKind kind,
                                                   const std::string& partyId) const {
  return engine_->openItemRecords(sql, businessId, kind, partyId);
}

std::optional<OpenItem> LocalLedgerReader::openItem(Sql& sql, const std::string& businessId,
                                                    PartyKind kind, const std::string& partyId,
                                                    const std::string& transactionId) const {
  std::optional<LocalOpenItem> charge = openCharge(sql, businessId, kind, partyId, transactionId);
  if (!charge) return std::nullopt;
  OpenItem item;
  item.transactionId = std::move(charge->transactionId);
  if (charge->number) item.number.emplace(*charge->number);
  item.date = storedDate(charge->date);
  item.outstanding = Minor::toDecimal(charge->openMinor());
  return item;
}

}  // namespace quenvar
