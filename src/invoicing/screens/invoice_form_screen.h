// InvoiceFormScreen: records one sale invoice ("/transactions/invoice", optional query
// "customer=<party id>") with item lines, an invoice discount, tax and an optional payment now.
//
// Shows, in an PageFrame titled "New invoice" (with " · <customer>" once a customer is set): the
// customer and walk-in chips ("invoice.customer", "invoice.walkIn"; absent when the route named a
// customer), the walk-in name ("invoice.walkInName"), the date, one card per line
// ("invoice.line.<n>" with ".description", ".qty", ".price", ".discount", ".category",
// ".passenger", ".ticket", ".travelDate", ".supplier", ".cost", ".amount", ".remove"), "Add line"
// ("invoice.addLine", the item picker; "Something not in the list" starts its line with the text
// searched) and "Scan barcode" ("invoice.scan"), the totals ("invoice.subtotal",
// "invoice.discount", "invoice.tax" or, while the invoice settings leave tax off, the note where
// to turn it on, "invoice.taxOff", "invoice.taxAmount", "invoice.total"),
// the payment ("invoice.paid", "invoice.paidAll", "invoice.remaining", "invoice.cash"), the
// description and Save ("invoice.save").
//
// Figures, currency, accounts, field rules and the request are those of invoicing/invoice_lines.h;
// they are computed again after every change. The client and payment request identifiers are made
// once per form, so a save repeated after a failure sends the same ones and the ledger records
// nothing twice. A walk-in sale sends no paid amount and no payment request id.
//
// Calls: LedgerRepository.party (named customer), recordInvoice, then invalidateLedger and "go"
// to "/transactions/<id>"; "Saved and posted". A failure shows describeError and keeps the form.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "invoicing/barcode_entry.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_settings.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quenvar {

class BusyActionBinding;
class DateField;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT InvoiceFormScreen final : public QWidget {
  Q_OBJECT
 public:
  InvoiceFormScreen(StateContainer& container, Router& router,
                    std::optional<std::string> customerId, QWidget* parent = nullptr);
  ~InvoiceFormScreen() override;

  const InvoiceDraft& draft() const { return draft_; }
  const std::string& clientRequestId() const { return clientRequestId_; }
  const std::string& paymentRequestId() const { return paymentRequestId_; }

  // Adds a line for an item (as the picker does) or a typed line (none).
  // An item's line, or a typed line whose description starts as `typed`.
  void addLine(const std::optional<ItemInfo>& item, const std::string& typed = {});
  // Applies one confirmed scan (its item set) to the lines.
  void applyScan(const ScannedLine& line);
  // Runs the scan loop until it ends.
  QCoro::Task<void> scan();
  QCoro::Task<void> save();

 private:
  void build();
  void rebuildLines();
  void refresh();
  void settle();
  std::string currency() const;
  void setCustomer(std::optional<Party> customer);
  QWidget* lineCard(std::size_t index);
  QCoro::Task<void> loadCustomer(std::string businessId, std::string customerId);
  QCoro::Task<void> pickCustomer();
  QCoro::Task<void> pickLine();
  QCoro::Task<void> pickSupplier(std::size_t index);
  void showErrors(const InvoiceFieldErrors& errors);

  StateContainer& container_;
  Router& router_;
  std::optional<BusinessSummary> business_;
  bool namedCustomer_ = false;
  InvoiceDraft draft_;
  std::string clientRequestId_;
  std::string paymentRequestId_;
  std::chrono::year_month_day date_;
  InvoiceSettings settings_;
  bool taxPrefilled_ = false;
  std::vector<CategoryInfo> categories_;
  std::vector<CashAccountInfo> accounts_;
  std::vector<Subscription> subscriptions_;

  QWidget* form_ = nullptr;
  QWidget* chips_ = nullptr;
  QPushButton* customerChip_ = nullptr;
  QPushButton* walkInChip_ = nullptr;
  LedgerField* walkInName_ = nullptr;
  DateField* date_field_ = nullptr;
  QVBoxLayout* lines_ = nullptr;
  QLabel* noLines_ = nullptr;
  QLabel* subtotal_ = nullptr;
  LedgerField* discount_ = nullptr;
  LedgerField* tax_ = nullptr;
  QLabel* taxAmount_ = nullptr;
  QWidget* taxRow_ = nullptr;
  QLabel* taxOff_ = nullptr;
  QLabel* total_ = nullptr;
  QWidget* payment_ = nullptr;
  LedgerField* paid_ = nullptr;
  QWidget* paidButtons_ = nullptr;
  QLabel* remaining_ = nullptr;
  QComboBox* cash_ = nullptr;
  QLabel* noCash_ = nullptr;
  QLineEdit* description_ = nullptr;
  QPushButton* save_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
  class PageFrame* page_ = nullptr;
};

}  // namespace quenvar
