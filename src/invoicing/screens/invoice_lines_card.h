// InvoiceLinesCard: the lines and totals of a recorded invoice, for the transaction detail screen
// ("invoice.lines"). Self-contained: give it the invoice and the transaction's currency code.
//
// One row per line: the description; a subtitle of "<qty>[ unit] × <price>", "Discount <amount>",
// "Passenger: …", "Ticket / PNR: …", "Travel date: …", "Cost to supplier: <amount>[ (supplier)]"
// (each only when it applies, joined by " · "); the line amount at the end, left to right. Then a
// divider and the totals: "Subtotal", "Invoice discount" (− amount, when above zero), "Tax (r%)"
// (when the tax is above zero) and "Total" in the stronger style.
//
// InvoicePrintButtons: "Print" ("invoice.print") and "Share PDF" ("invoice.sharePdf"). Each press
// builds the printout (invoicePrintout), reads the paper of the invoice settings, builds the PDF
// and hands it, under invoiceFileName, to the printing channel (layoutPdf) or the share channel
// (shareFiles, "application/pdf"). A failure shows describeError; a screen closed meanwhile
// shows nothing.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QWidget>

#include <string>

namespace quenvar {

// The subtitle of one line in the widget's language and digits.
QUENVAR_APP_EXPORT QString invoiceLineSubtitle(const QWidget* context, const InvoiceLineInfo& line,
                                               const std::string& currency);

class QUENVAR_APP_EXPORT InvoiceLinesCard final : public QFrame {
  Q_OBJECT
 public:
  InvoiceLinesCard(InvoiceInfo invoice, std::string currencyCode, QWidget* parent = nullptr);
};

class QUENVAR_APP_EXPORT InvoicePrintButtons final : public QWidget {
  Q_OBJECT
 public:
  InvoicePrintButtons(StateContainer& container, BusinessSummary business,
                      TransactionDetails details, QWidget* parent = nullptr);
  enum class Action { print, share };
  QCoro::Task<void> run(Action action);

 private:
  StateContainer& container_;
  BusinessSummary business_;
  TransactionDetails details_;
};

}  // namespace quenvar
