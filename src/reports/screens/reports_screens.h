// The reports tab of a server business.
//
// ReportsScreen ("/reports"): for a device business the device report page (DeviceReportsView);
// otherwise "Report language: <name in its own script>", the "Sales by item" tile
// ("report.itemSales", to "/reports/item-sales") and one tile per report type in catalogue order
// ("report.<slug>", to "/reports/<slug>").
//
// ReportViewerScreen ("/reports/:kind", optional "party"): the type's selector - a customer or
// supplier drop-down ("report.party", the first page of the party list, not archived) or an
// account drop-down ("report.account", accounts that are not groups) - the dates ("report.from"
// unless the type is a position; "report.to", labelled "As of" for a position; none for a type
// without a period), then the report: a progress indicator until the first result, ErrorRetry on
// failure, else ReportTable; a reload keeps the last result until the next one. Once the report is
// ready to fetch (its party and account chosen), the actions: "PDF" ("report.pdf") and "Excel"
// ("report.xlsx") export and save into "Tolumbra Reports" under the documents folder and open the
// file with the default application ("Saved to <path>"); "Print" ("report.print") and "Share"
// ("report.share") export a PDF for the print dialog or the share channel; "Send via WhatsApp"
// ("report.whatsApp", the customer statement of a customer with a phone) opens the click-to-chat
// link of whatsAppNumber(phone) - only an http or https link is handed on - and then shares the
// PDF with the same message. While an export runs its spinner ("report.exporting") stands in for
// the actions, so no second export starts. Failures show describeError in an error message.
//
// ReportTable: the report document - "report.title" in bold, "<business> · <period>", the table
// ("report.table": bold headers, numbers aligned as numbers, emphasized rows bold, negative money
// in parentheses in the expense colour) and the notes; right to left when the report says so.
// Amounts use the number symbols of the report language. The table is a view over
// ReportTableModel with rows of one height: what it costs to show is the rows in view, whatever
// the report's length; it is as tall as its rows up to kShownRows, a longer report scrolls in it.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_records.h"
#include "localization/text.h"
#include "platform/state_container.h"
#include "reports/reports_repository.h"
#include "ui/app_export.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;

namespace quenvar {

struct AccountInfo;
class BusySpinner;
class DateField;
class Router;

// The localized title of a report type.
QUENVAR_APP_EXPORT const Text& reportName(ReportType type);

// The rows of a report's table: each cell's text written when first asked for (and kept), its
// alignment, the bold of emphasized rows and headers, negative money in `negative`.
class QUENVAR_APP_EXPORT ReportTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  ReportTableModel(const ReportView& report, std::string locale, QFont bold, QColor negative,
                   QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  Qt::Alignment alignmentOf(int column) const;
  const QString& textOf(int row, int column) const;

  std::vector<ReportColumnView> columns_;
  std::vector<ReportRowView> rows_;
  std::string locale_;
  QFont bold_;
  QColor negative_;
  mutable std::vector<std::optional<QString>> texts_;
};

class QUENVAR_APP_EXPORT ReportTable final : public QWidget {
  Q_OBJECT
 public:
  // Rows measured for the columns' widths, and rows shown before the table scrolls.
  static constexpr int kMeasuredRows = 200;
  static constexpr int kShownRows = 25;

  // `locale`: the language code of the report language ("fa", "ps", "en").
  ReportTable(const ReportView& report, std::string locale, QWidget* parent = nullptr);
  QTableView* table() const { return table_; }
  ReportTableModel* model() const { return model_; }

 private:
  QTableView* table_ = nullptr;
  ReportTableModel* model_ = nullptr;
};

class QUENVAR_APP_EXPORT ReportsScreen final : public QWidget {
  Q_OBJECT
 public:
  ReportsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  void build(const std::optional<BusinessSummary>& business);
  StateContainer& container_;
  Router& router_;
  std::optional<BusinessSummary> business_;
  bool built_ = false;
  bool local_ = false;
  Subscription subscription_;
};

class QUENVAR_APP_EXPORT ReportViewerScreen final : public QWidget {
  Q_OBJECT
 public:
  ReportViewerScreen(StateContainer& container, Router& router, ReportType type,
                     std::optional<std::string> partyId, QWidget* parent = nullptr);
  ~ReportViewerScreen() override;

  ReportType type() const { return type_; }
  bool isReady() const;
  bool isExporting() const { return exporting_; }
  std::chrono::year_month_day from() const { return from_; }
  std::chrono::year_month_day to() const { return to_; }
  void setDates(std::chrono::year_month_day from, std::chrono::year_month_day to);
  void setParty(std::optional<std::string> partyId);
  void setAccount(std::optional<std::string> accountId);
  // The path of the last file saved by "PDF" or "Excel".
  const QString& lastSavedPath() const { return lastSaved_; }

  enum class Action { save, print, share, whatsApp };
  QCoro::Task<void> exportAs(ExportFormat format, Action action);
  // Starts a new request when the report is ready (what a change and Retry do).
  void reload();

 private:
  void build(const std::optional<BusinessSummary>& business);
  ReportRequest request() const;
  QCoro::Task<void> load(int generation, ReportRequest request);
  void showResult(const std::optional<ReportView>& report, std::exception_ptr error);
  void refreshActions();
  void fillParties(const std::vector<Party>& parties);
  void fillAccounts(const std::vector<AccountInfo>& accounts);
  std::optional<Party> chosenParty() const;

  StateContainer& container_;
  Router& router_;
  ReportType type_;
  std::optional<BusinessSummary> business_;
  bool built_ = false;
  std::chrono::year_month_day from_;
  std::chrono::year_month_day to_;
  std::optional<std::string> party_;
  std::optional<std::string> account_;
  std::vector<Party> parties_;
  bool exporting_ = false;
  bool requested_ = false;
  int generation_ = 0;
  QString lastSaved_;
  QVBoxLayout* column_ = nullptr;
  QComboBox* selector_ = nullptr;
  QVBoxLayout* area_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  QWidget* actionsRow_ = nullptr;
  Subscription listSubscription_;
  Subscription businessSubscription_;
};

}  // namespace quenvar
