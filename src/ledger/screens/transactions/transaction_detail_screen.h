// TransactionDetailScreen: one transaction of the selected business at "/transactions/:id".
//
// Shows (an PageFrame "Transaction details" over an AsyncView of transactionDetailsProvider; Retry
// invalidates it): the main card - the type's icon and label, "Reversed" and "Draft" chips, the
// amount, "number · date · party · category · cash account", "Supplier: <name>" for a sale with
// both parties, the sale breakdown rows for the business, the description, "1 <cur> = <rate>
// <base>" for a foreign currency, and the actions; then the invoice card
// (transaction_invoice_card.h), "Journal entries" (Debit/Credit with the absolute amount in the
// base currency), "Apply the payment to" (a click opens the allocated transaction) and
// "Attachments" (name, size in KB rounded up).
//
// Actions: "Post" ("trx.post"; a draft with "transactions.post"), "Delete draft" (a draft with
// "transactions.write"), "Edit" ("trx.edit") and "Delete" ("trx.delete") for a posted non-reversal
// with "transactions.reverse" (Edit only when a form can correct it; it is pushed above this
// screen), "Attach receipt" ("trx.attach"; "transactions.write") and "Share receipt"
// ("trx.receipt"; not a draft).
//
// Attaching: a file dialog ("trx.attachPicker") for one pdf, png, jpg or jpeg file; the file is
// read here and refused with a clear message, before anything is sent, when it cannot be read,
// is empty or is larger than the server keeps (attachment_file.h). Then LedgerApi::attach, a
// refresh of the details and "Changes saved"; a refusal is shown as describeError (device-mode
// businesses get the offline text: receipts are kept on the server only).
// Messages are shown only while the screen is open; invalidations always run.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QString>
#include <QWidget>

#include <string>

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT TransactionDetailScreen final : public QWidget {
  Q_OBJECT
 public:
  TransactionDetailScreen(StateContainer& container, Router& router, std::string transactionId,
                          QWidget* parent = nullptr);

  // Attaches the file at `path` as the attach button does after its file dialog.
  QCoro::Task<void> attachFile(QString path);

 private:
  QWidget* buildPage(const BusinessSummary& business);
  QWidget* buildContent(const BusinessSummary& business, const TransactionDetails& details);
  QWidget* mainCard(const BusinessSummary& business, const TransactionDetails& details);
  QWidget* actions(const BusinessSummary& business, const TransactionDetails& details);
  QCoro::Task<void> post();
  QCoro::Task<void> deleteDraft();
  QCoro::Task<void> remove(TransactionSummary summary);
  QCoro::Task<void> pickAttachment();
  QCoro::Task<void> share(TransactionDetails details);

  StateContainer& container_;
  Router& router_;
  std::string id_;
  BusinessSummary business_;
};

}  // namespace quenvar
