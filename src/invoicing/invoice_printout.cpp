/*
 * Turns an invoice transaction and the business's settings into the texts of a printed page, and
 * prepares text runs and a file name for it. The asynchronous entry awaits the settings first,
 * asks the ledger for a charge only where the paid amount depends on it, and hands everything to a
 * builder that does no reading of its own. The paid amount reaches the builder as an argument, so
 * the rule for it stays in one function. Run splitting and file naming share no state with the
 * rest.
 */
#include "invoicing/invoice_printout.h"

#include "books/ledger_providers.h"
#include "core/business_summary.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "localization/app_localizations.h"
#include "localization/texts/invoicing_texts.h"

#include <QRegularExpression>
#include <QString>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

constexpr std::string_view kDot = " \u00B7 ";
constexpr std::string_view kMinus = "\u2212 ";

}  // namespace

// This test must leave out the same two cases that printoutPaid settles before it looks at the
// items. If an open customer invoice were left out here, printoutPaid would get no items and
// report it as paid in full.
bool printoutNeedsOpenItems(const TransactionDetails& details) {
  return details.summary.customerId.has_value() && !details.summary.isReversed();
}

Decimal printoutPaid(const TransactionDetails& details,
                     const std::optional<std::vector<OpenItem>>& openItems) {
  const Decimal total = details.invoice ? details.invoice->total : details.summary.amount;
  // The walk-in test comes first, so a reversed invoice without a customer still counts as paid in
  // full.
  if (!details.summary.customerId) return total;
  if (details.summary.isReversed()) return Decimal();
  if (openItems) {
    for (const auto& item : *openItems) {
      // With a total of 500 and 120 outstanding on the matching item, 380 is paid. Items of other
      // transactions are passed over.
      if (item.transactionId == details.summary.id) return total - item.outstanding;
    }
  }
  return total;
}

InvoicePrintout makeInvoicePrintout(const DisplayOptions& display, const std::string& businessName,
                                    const TransactionDetails& details,
                                    const InvoiceSettings& settings, const Decimal& paid) {
  const auto& l10n = lookupAppLocalizations(display.language);
  const auto& summary = details.summary;
  const InvoiceInfo& invoice = *details.invoice;
  auto money = [&](const Decimal& amount) {
    return formatMoney(display, amount, summary.currencyCode);
  };

  InvoicePrintout out;
  out.businessName = businessName;
  out.title = tr(l10n, txt::invoice);
  if (summary.isReversed()) out.title += std::string(kDot) + tr(l10n, txt::reversed);
  if (settings.address) out.contactLines.push_back(*settings.address);
  if (settings.phone) out.contactLines.push_back(*settings.phone);
  out.logo = settings.logo;

  if (summary.number) out.facts.emplace_back(tr(l10n, txt::invoiceNo), *summary.number);
  out.facts.emplace_back(tr(l10n, txt::date), formatDate(display, summary.date));
  // The ledger customer's name wins over a walk-in name stored on the invoice, and the localized
  // walk-in text stands in when neither is set.
  std::string customer = summary.customerName   ? *summary.customerName
                         : invoice.walkInName ? *invoice.walkInName
                                              : tr(l10n, txt::walkIn);
  out.facts.emplace_back(tr(l10n, txt::customer), customer);

  out.columns = {tr(l10n, txt::description), tr(l10n, txt::qty), tr(l10n, txt::price),
                 tr(l10n, txt::amount)};
  for (const auto& line : invoice.lines) {
    // The extra facts go into the description cell as further text lines, which keeps each row at
    // four cells to match the four column titles.
    std::string block = line.description;
    auto addFact = [&](const Text& label, const std::string& value) {
      block += "\n" + tr(l10n, label) + ": " + value;
    };
    if (line.passenger) addFact(txt::passenger, *line.passenger);
    if (line.ticketNumber) addFact(txt::ticket, *line.ticketNumber);
    if (line.travelDate) addFact(txt::travelDate, formatDate(display, *line.travelDate));
    if (line.discount.sign() > 0) addFact(txt::discount, money(line.discount));
    std::string quantity = displayDigits(display, line.quantity.toString());
    if (line.unit) quantity += " " + *line.unit;
    out.rows.push_back({block, quantity, money(line.unitPrice), money(line.amount)});
  }

  out.totals.push_back({tr(l10n, txt::subtotal), money(invoice.subtotal)});
  if (invoice.discount.sign() > 0) {
    // formatMoney drops the sign, so the minus has to be put in front by hand for the discount to
    // read as a deduction.
    out.totals.push_back({tr(l10n, txt::invoiceDiscount), std::string(kMinus) + money(invoice.discount)});
  }
  if (invoice.taxAmount.sign() > 0) {
    out.totals.push_back(
        {tr(l10n, txt::tax) + " (" + displayPercent(display, invoice.taxRate.toString()) + ")",
         money(invoice.taxAmount)});
  }
  // The third value sets strong on this row; the other rows keep the default false.
  out.totals.push_back({tr(l10n, txt::total), money(invoice.total), true});
  if (summary.customerId) {
    out.totals.push_back({tr(l10n, txt::paid), money(paid)});
    // With a total of 500 and 380 paid this gives back the 120 outstanding. A reversed customer
    // invoice has 0 paid, so its whole total appears here.
    out.totals.push_back({tr(l10n, txt::stillOwed), money(invoice.total - paid)});
  }
  out.footer = settings.footer ? *settings.footer : tr(l10n, txt::thankYou);
  out.rightToLeft = display.language != AppLanguage::english;
  return out;
}

// display, business and details are taken by value, so the coroutine owns them across both awaits.
// container is a reference and is used again after the first await, so it must outlive the task.
QCoro::Task<InvoicePrintout> invoicePrintout(StateContainer& container, DisplayOptions display,
                                             BusinessSummary business, TransactionDetails details) {
  QCoro::Task<InvoiceSettings> reading = container.read(invoiceSettingsProvider(business.id).future());
  InvoiceSettings settings = co_await std::move(reading);
  std::optional<std::vector<OpenItem>> openItems;
  if (printoutNeedsOpenItems(details)) {
    // This invoice's charge alone: a customer may have thousands of open items.
    std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
    QCoro::Task<std::optional<OpenItem>> asking = ledger->openItem(
        business.id, PartyKind::customer, *details.summary.customerId, details.summary.id);
    std::optional<OpenItem> charge = co_await std::move(asking);
    // The list is set even when the ledger returns no charge. printoutPaid then finds no match and
    // takes the invoice as settled.
    openItems.emplace();
    if (charge) openItems->push_back(std::move(*charge));
  }
  Decimal paid = printoutPaid(details, openItems);
  co_return makeInvoicePrintout(display, business.name, details, settings, paid);
}

std::vector<TextRun> pdfTextRuns(std::string_view text) {
  // The ranges leave out U+0660 to U+066D and U+06F0 to U+06F9, where the Arabic-script digits
  // lie, so a text of such digits alone stays one left-to-right run.
  static const QRegularExpression arabicLetter(QStringLiteral(
      "[\\x{0600}-\\x{065F}\\x{066E}-\\x{06EF}\\x{06FA}-\\x{06FF}\\x{0750}-\\x{077F}"
      "\\x{08A0}-\\x{08FF}\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"));
  static const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9\\x{00C0}-\\x{024F}]"));
  // The greedy middle part backs up to the last letter, digit, ")" or "%", so trailing spaces and
  // punctuation fall to the right-to-left piece that follows.
  static const QRegularExpression ltrRun(QStringLiteral(
      "[A-Za-z0-9\\x{00C0}-\\x{024F}](?:[A-Za-z0-9\\x{00C0}-\\x{024F}.,:;/\\\\\\-_&'+#%()@ ]*"
      "[A-Za-z0-9\\x{00C0}-\\x{024F})%])?"));
  const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Both single-run cases return the text untrimmed, and an empty text gives one empty
  // left-to-right run.
  if (!all.contains(arabicLetter)) return {{std::string(text), true}};
  if (!all.contains(latinOrDigit)) return {{std::string(text), false}};
  std::vector<TextRun> runs;
  auto addRtl = [&](const QString& piece) {
    QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) runs.push_back({trimmed.toStdString(), false});
  };
  // end marks where the last Latin run stopped. For an Arabic word, "INV-12, " and another Arabic
  // word, the runs are the first word, "INV-12", and then the comma with the second word.
  qsizetype end = 0;
  auto it = ltrRun.globalMatch(all);
  while (it.hasNext()) {
    auto match = it.next();
    addRtl(all.mid(end, match.capturedStart() - end));
    runs.push_back({match.captured().toStdString(), true});
    end = match.capturedEnd();
  }
  addRtl(all.mid(end));
  return runs;
}

std::string invoiceFileName(const TransactionSummary& summary) {
  // The replacement below runs over the whole name, but the fixed prefix and ending hold only
  // allowed characters, so just the number or id can change: 7/12 becomes 7-12.
  std::string name = "Tolumbra-invoice-" + summary.number.value_or(summary.id) + ".pdf";
  // Replace by code point, so a multi-byte character becomes one "-".
  QString wide = QString::fromStdString(name);
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9._-]"));
  wide.replace(other, QStringLiteral("-"));
  return wide.toStdString();
}

}  // namespace quenvar
