// The printed invoice as one plain record, with every text localized and every amount formatted:
// the business and its contact lines, the logo, the title, the facts (number, date, customer),
// the columns and one row per line, the totals with what was paid and what is still owed, and the
// closing note. The PDF drawing (screens/invoice_pdf.h) lays this record out and reads nothing
// else. Also here: the split of a mixed right-to-left text into directional runs, and the file
// name of a shared invoice.
//
// Rules kept here:
// - Amounts are formatMoney in the transaction's currency (absolute value); a total's value is
//   always written left to right by the drawing.
// - Paid: a walk-in invoice is paid in full; a reversed customer's invoice is paid 0 (no open
//   items are asked for); any other customer's invoice is its total less the outstanding amount of
//   its open item, or the total when it has none (settled). invoicePrintout asks the ledger for
//   that one charge (LedgerApi::openItem), never for all of the customer's open items.
// - Supplier costs and names are never printed.
#pragma once

#include "core/date_display.h"
#include "invoicing/invoice_settings.h"
#include "ledger/ledger_records.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

struct BusinessSummary;

struct PrintoutTotal {
  std::string label;
  std::string value;
  bool strong = false;
  bool operator==(const PrintoutTotal&) const = default;
};

struct InvoicePrintout {
  std::string businessName;
  std::string title;
  std::vector<std::string> contactLines;
  std::optional<std::string> logo;
  std::vector<std::pair<std::string, std::string>> facts;
  std::vector<std::string> columns;           // four titles
  std::vector<std::vector<std::string>> rows;  // four texts per line
  std::vector<PrintoutTotal> totals;
  std::string footer;
  bool rightToLeft = false;
  bool operator==(const InvoicePrintout&) const = default;
};

// What the invoice shows as paid; `openItems` is only read for a customer's invoice that is not
// reversed (pass none otherwise).
Decimal printoutPaid(const TransactionDetails& details,
                     const std::optional<std::vector<OpenItem>>& openItems);
// True when the paid amount needs the customer's open items.
bool printoutNeedsOpenItems(const TransactionDetails& details);

// The record for an invoice transaction (details.invoice must hold a value).
InvoicePrintout makeInvoicePrintout(const DisplayOptions& display, const std::string& businessName,
                                    const TransactionDetails& details,
                                    const InvoiceSettings& settings, const Decimal& paid);

// Reads the settings (invoiceSettingsProvider) and, when needed, the invoice's open charge, then
// builds the record. Failures of either read reach the caller.
QCoro::Task<InvoicePrintout> invoicePrintout(StateContainer& container, DisplayOptions display,
                                             BusinessSummary business, TransactionDetails details);

// One directional run of a text: its characters and whether they read left to right.
struct TextRun {
  std::string text;
  bool leftToRight = true;
  bool operator==(const TextRun&) const = default;
};
// A text without Arabic-script letters is one left-to-right run; one with Arabic-script letters
// but no Latin letter or digit one right-to-left run; a mixed text alternates: each Latin run
// (it starts with a Latin letter or digit and ends with one, ")" or "%") is left to right, the
// trimmed non-empty text between runs right to left.
std::vector<TextRun> pdfTextRuns(std::string_view text);

// "Tolumbra-invoice-" + number (or the id without one) + ".pdf", every character other than ASCII
// letters, digits, ".", "_" and "-" replaced by "-".
std::string invoiceFileName(const TransactionSummary& summary);

}  // namespace quenvar
