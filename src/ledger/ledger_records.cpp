/*
 * Turns JSON for transactions, journal entries, allocations, attachments and invoices into plain
 * structs, reads whole arrays of records, and spreads a payment over open charges. The readers
 * wrap their object in Fields and pull values out by key; a failed read throws, so the caller gets
 * a complete record or none. Transaction details read their summary, lists and invoice through the
 * readers of those types, and an invoice does the same for its lines. The allocation touches no
 * JSON and works on open items already in memory. Nothing is kept between calls.
 */
#include "ledger/ledger_records.h"

#include <algorithm>

#include "ledger/record_fields.h"

namespace quenvar {

using record_fields::Fields;
using record_fields::Json;

TransactionSummary TransactionSummary::fromJson(const Json& json) {
  const Fields f(json, "TransactionSummary");
  // Designated initialisers must follow the field order of the struct, so a field added or moved
  // in the header needs the same place here. They are also evaluated in that order: with several
  // bad keys, the first one listed is the one reported.
  TransactionSummary summary{
      .id = f.text("id"),
      .saleKind = f.optionalText("saleKind"),
      .cashAccountId = f.optionalText("cashAccountId"),
      .type = f.text("type"),
      .status = f.text("status"),
      .number = f.optionalText("number"),
      .date = f.date("date"),
      .description = f.optionalText("description"),
      .reference = f.optionalText("reference"),
      .currencyCode = f.text("currencyCode"),
      .exchangeRate = f.decimal("exchangeRate"),
      .amount = f.decimal("amount"),
      .baseAmount = f.decimal("baseAmount"),
      .customerId = f.optionalText("customerId"),
      .customerName = f.optionalText("customerName"),
      .supplierId = f.optionalText("supplierId"),
      .supplierName = f.optionalText("supplierName"),
      .categoryName = f.optionalText("categoryName"),
      .cashAccountName = f.optionalText("cashAccountName"),
  };
  // Called only for its check: absent or null passes, while a number under this key refuses the
  // whole record.
  f.optionalText("reversedByTransactionId");
  return summary;
}

JournalLine JournalLine::fromJson(const Json& json) {
  const Fields f(json, "JournalLine");
  JournalLine line{
      .accountCode = f.text("accountCode"),
      .accountName = f.text("accountName"),
      .debit = f.decimal("debit"),
      .credit = f.decimal("credit"),
      .foreignCredit = f.decimal("foreignCredit"),
  };
  // Required even though the value is dropped, so a line without a currency code is refused.
  f.text("currencyCode");
  // An absent value reads as zero and passes; a text such as "abc" still fails.
  f.decimal("foreignDebit");
  return line;
}

AllocationInfo AllocationInfo::fromJson(const Json& json) {
  const Fields f(json, "AllocationInfo");
  return AllocationInfo{
      .transactionId = f.text("transactionId"),
      .number = f.optionalText("number"),
      .amount = f.decimal("amount"),
  };
}

AttachmentInfo AttachmentInfo::fromJson(const Json& json) {
  const Fields f(json, "AttachmentInfo");
  AttachmentInfo attachment{
      .fileName = f.text("fileName"),
      .sizeBytes = f.integer("sizeBytes"),
  };
  f.text("id");
  f.text("contentType");
  return attachment;
}

InvoiceLineInfo InvoiceLineInfo::fromJson(const Json& json) {
  const Fields f(json, "InvoiceLineInfo");
  InvoiceLineInfo line{
      .description = f.text("description"),
      .quantity = f.decimal("quantity"),
      .unitPrice = f.decimal("unitPrice"),
      .discount = f.decimal("discount"),
      .amount = f.decimal("amount"),
      .cost = f.decimal("cost"),
      .unit = f.optionalText("unit"),
      .supplierName = f.optionalText("supplierName"),
      .passenger = f.optionalText("passenger"),
      .ticketNumber = f.optionalText("ticketNumber"),
      .travelDate = f.optionalDate("travelDate"),
  };
  // The number must be there but does not sort anything: lines numbered 2, 1 stay in the order of
  // the array.
  f.integer("lineNumber");
  f.optionalText("itemId");
  f.optionalText("supplierId");
  return line;
}

InvoiceInfo InvoiceInfo::fromJson(const Json& json) {
  const Fields f(json, "InvoiceInfo");
  // The figures are read independently and not recomputed, so the total is the sender's even where
  // the lines add up to something else.
  return InvoiceInfo{
      .subtotal = f.decimal("subtotal"),
      .discount = f.decimal("discount"),
      .taxRate = f.decimal("taxRate"),
      .taxAmount = f.decimal("taxAmount"),
      .total = f.decimal("total"),
      .walkInName = f.optionalText("walkInName"),
      .lines = f.records<InvoiceLineInfo>("lines"),
  };
}

TransactionDetails TransactionDetails::fromJson(const Json& json) {
  const Fields f(json, "TransactionDetails");
  // A failure in any nested record abandons the whole transaction, since nothing is returned until
  // the last part is read.
  return TransactionDetails{
      .summary = f.record<TransactionSummary>("summary"),
      .lines = f.records<JournalLine>("lines"),
      .allocations = f.records<AllocationInfo>("allocations"),
      .attachments = f.records<AttachmentInfo>("attachments"),
      .invoice = f.optionalRecord<InvoiceInfo>("invoice"),
  };
}

template <typename T>
std::vector<T> recordsFromJson(const Json& array) {
  // Checked first because the loop below would also accept other kinds: null would pass as an
  // empty list, and an object would have its values walked as elements.
  if (!array.is_array()) {
    throw json::JsonReadError("expected array, got " + json::typeName(array));
  }
  std::vector<T> records;
  records.reserve(array.size());
  std::size_t index = 0;
  for (const Json& element : array) {
    // The element is read inside the callback so that a failure in it can be given its index.
    records.push_back(record_fields::within("[" + std::to_string(index) + "]",
                                            [&] { return T::fromJson(element); }));
    ++index;
  }
  return records;
}

// The template's body is visible only in this source file, so a record type without a line here
// compiles at the caller but fails to link.
template std::vector<Party> recordsFromJson<Party>(const Json&);
template std::vector<TransactionSummary> recordsFromJson<TransactionSummary>(const Json&);
template std::vector<TransactionDetails> recordsFromJson<TransactionDetails>(const Json&);
template std::vector<JournalLine> recordsFromJson<JournalLine>(const Json&);
template std::vector<AllocationInfo> recordsFromJson<AllocationInfo>(const Json&);
template std::vector<AttachmentInfo> recordsFromJson<AttachmentInfo>(const Json&);
template std::vector<InvoiceLineInfo> recordsFromJson<InvoiceLineInfo>(const Json&);
template std::vector<InvoiceInfo> recordsFromJson<InvoiceInfo>(const Json&);
template std::vector<OpenItem> recordsFromJson<OpenItem>(const Json&);
template std::vector<StatementLine> recordsFromJson<StatementLine>(const Json&);
template std::vector<LedgerData> recordsFromJson<LedgerData>(const Json&);
template std::vector<ItemSales> recordsFromJson<ItemSales>(const Json&);
template std::vector<ItemInfo> recordsFromJson<ItemInfo>(const Json&);
template std::vector<CategoryInfo> recordsFromJson<CategoryInfo>(const Json&);
template std::vector<CashAccountInfo> recordsFromJson<CashAccountInfo>(const Json&);

AllocationMap allocateOldestFirst(const std::vector<OpenItem>& openItems, const Decimal& amount) {
  // Pointers let the sort leave the caller's list alone without copying items; they stay valid
  // because the list is not touched during the call.
  std::vector<const OpenItem*> ordered;
  ordered.reserve(openItems.size());
  for (const OpenItem& item : openItems) ordered.push_back(&item);
  // The sort must be stable: a plain sort could swap charges of the same date and so change which
  // one is paid first.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const OpenItem* a, const OpenItem* b) { return a->date < b->date; });

  AllocationMap result;
  Decimal remaining = amount;
  for (const OpenItem* item : ordered) {
    // Testing before each item keeps charges reached after the money ran out from being entered
    // with a zero share.
    if (remaining.sign() <= 0) break;
    // A charge with nothing outstanding takes nothing; a share is never negative, so the
    // remaining amount never grows.
    const Decimal outstanding = item->outstanding.isNegative() ? Decimal{} : item->outstanding;
    // For 100 over charges of 60, 30 and 50, oldest first, the shares are 60, 30 and 10; the last
    // charge keeps 40 open.
    const Decimal share = remaining < outstanding ? remaining : outstanding;
    result.set(item->transactionId, share);
    remaining -= share;
  }
  return result;
}

}  // namespace quenvar
