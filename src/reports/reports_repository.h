// The server's reports and the dashboard figures of a server business, and the date rules of
// their periods.
//
// PeriodPreset / rangeFor: the seven period choices of the dashboard and the dates they give.
// Every step is a step of calendar days on civil dates, so a day with a daylight-saving change
// (23 or 25 hours long) still gives the right dates; `today` is the local calendar date of the
// instant given.
//
// ReportType: the sixteen server reports in catalogue order, each with its slug (the member's
// name with a capital first letter: the server path's last segment, the app route "/reports/<slug>",
// the control key "report.<slug>" and part of the export file name) and its flags.
//
// ReportsRepository (holds only the ApiClient; no cache, no retry):
//   dashboard   GET businesses/{id}/dashboard ?from&to          -> DashboardData
//   report      GET businesses/{id}/reports/{slug} ?reportQuery -> ReportView
//   exportReport GET the same path, query plus "format"          -> the bytes as they arrive
// Dates are "YYYY-MM-DD" of the civil date, whatever the display calendar. The report query holds,
// in this order: "from" (types with a period that is not a position), "asOf" or "to" (none for
// types without a period), "partyId" and "accountId" when given, "language", and "format" for an
// export. Refusals and network failures arrive as the client's ApiException unchanged. An answer
// of the wrong shape fails the whole read: a missing key or a value of the wrong kind with
// json::JsonReadError, a missing or null decimal with DecimalParseError "Missing decimal value";
// nothing is defaulted.
#pragma once

#include "core/api_client.h"
#include "ledger/ledger_records.h"
#include "ledger/ledger_types.h"
#include "platform/decimal.h"
#include "services/app_enums.h"

#include <QByteArray>
#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// ---- periods -----------------------------------------------------------------------------------

enum class PeriodPreset { today, yesterday, thisWeek, thisMonth, previousMonth, thisYear, custom };
inline constexpr std::array<PeriodPreset, 7> kPeriodPresets{
    PeriodPreset::today,         PeriodPreset::yesterday, PeriodPreset::thisWeek,
    PeriodPreset::thisMonth,     PeriodPreset::previousMonth, PeriodPreset::thisYear,
    PeriodPreset::custom};

// "today", "yesterday", "thisWeek", ... (the chip keys are "period." + this).
std::string_view periodPresetName(PeriodPreset preset);

struct DateRange {
  std::chrono::year_month_day from;
  std::chrono::year_month_day to;
  bool operator==(const DateRange&) const = default;
};

// The dates of a preset for the calendar day `today`:
//   today          today .. today
//   yesterday      the day before .. the day before
//   thisWeek       the latest Saturday (today on a Saturday) .. today
//   thisMonth      the 1st of this month .. today
//   previousMonth  the 1st of the month before .. its last day
//   thisYear       1 January .. today
//   custom         customStart or the 1st of this month .. customEnd or today
DateRange rangeFor(PeriodPreset preset, std::chrono::year_month_day today,
                   std::optional<std::chrono::year_month_day> customStart = std::nullopt,
                   std::optional<std::chrono::year_month_day> customEnd = std::nullopt);
// The same with `today` the local calendar date of `now` in the device's time zone.
DateRange rangeFor(PeriodPreset preset, std::chrono::system_clock::time_point now,
                   std::optional<std::chrono::year_month_day> customStart = std::nullopt,
                   std::optional<std::chrono::year_month_day> customEnd = std::nullopt);

// ---- dashboard ---------------------------------------------------------------------------------

struct MonthPoint {
  int year = 0;
  unsigned month = 1;  // 1..12
  Decimal income;
  Decimal expense;
  static MonthPoint fromJson(const nlohmann::ordered_json& json);
  bool operator==(const MonthPoint&) const = default;
};

struct DashboardData {
  std::string currencyCode;
  Decimal totalIncome;
  Decimal totalExpenses;
  Decimal netProfit;
  Decimal cashBalance;
  Decimal bankBalance;
  Decimal receivables;
  Decimal payables;
  std::vector<MonthPoint> monthly;
  std::vector<TransactionSummary> recentTransactions;
  std::vector<Party> topReceivables;
  std::vector<Party> topPayables;
  static DashboardData fromJson(const nlohmann::ordered_json& json);
  bool operator==(const DashboardData&) const = default;
};

// ---- report catalogue --------------------------------------------------------------------------

enum class ReportType {
  profitAndLoss,
  balanceSheet,
  cashFlow,
  trialBalance,
  generalLedger,
  customerLedger,
  supplierLedger,
  income,
  expenses,
  dailyTransactions,
  monthlySummary,
  annualSummary,
  receivables,
  payables,
  cashAndBank,
  currencyExposure,
};

struct ReportTypeInfo {
  ReportType type;
  std::string_view slug;
  bool asOf = false;
  bool needsAccount = false;
  std::optional<PartyKind> partyKind;
  bool noPeriod = false;
};

// The sixteen types in catalogue order.
const std::array<ReportTypeInfo, 16>& reportTypes();
const ReportTypeInfo& reportTypeInfo(ReportType type);
// The type of a slug (exact, case-sensitive); none for any other text.
std::optional<ReportType> reportTypeFromSlug(std::string_view slug);

// ---- the report document -----------------------------------------------------------------------

struct ReportColumnView {
  std::string header;
  std::string kind;    // "Money", "Number", "Text"; any other kind shows as text
  double width = 0;    // the server's relative width; carried, not used for layout
  bool isNumeric() const { return kind == "Money" || kind == "Number"; }
  bool operator==(const ReportColumnView&) const = default;
};

// One cell as the server sent it: nothing (null), a text, a number (its exact text) or a boolean.
struct ReportCell {
  enum class Kind { null, text, number, boolean };
  Kind kind = Kind::null;
  std::string text;  // the text, the number's own digits, "true" / "false"
  bool operator==(const ReportCell&) const = default;
};

struct ReportRowView {
  std::vector<ReportCell> cells;
  std::string style;
  bool isEmphasized() const { return style != "Normal"; }
  bool operator==(const ReportRowView&) const = default;
};

struct ReportView {
  std::string title;
  std::string businessName;
  std::string period;
  std::string language;
  bool isRightToLeft = false;
  std::string currencyCode;
  std::vector<ReportColumnView> columns;
  std::vector<ReportRowView> rows;
  std::vector<std::string> notes;
  static ReportView fromJson(const nlohmann::ordered_json& json);
  bool operator==(const ReportView&) const = default;
};

// The text of cell `index` of `row` under `column`: empty for a missing or null cell; the plain
// text outside "Money" and "Number" columns; else the absolute decimal in the number symbols of the
// language code `locale` ("fa", "ps", "en") with at least 2 decimals (Money) or 0 (Number), in
// parentheses when negative. A numeric cell that is not a decimal shows its plain text.
std::string reportCellText(const ReportColumnView& column, const ReportRowView& row,
                           std::size_t index, std::string_view locale);
// The cell's decimal in a "Money" or "Number" column, none otherwise or when it is no decimal.
std::optional<Decimal> reportCellDecimal(const ReportColumnView& column, const ReportRowView& row,
                                         std::size_t index);

// ---- requests ----------------------------------------------------------------------------------

// What the viewer asks for.
struct ReportRequest {
  std::string businessId;
  ReportType type = ReportType::profitAndLoss;
  std::optional<std::string> accountId;
  std::chrono::year_month_day from;
  std::string language;  // languageTag of the report language: "fa-AF", "ps-AF", "en"
  std::optional<std::string> partyId;
  std::chrono::year_month_day to;
};

enum class ExportFormat { pdf, xlsx };
std::string_view exportFormatName(ExportFormat format);  // "pdf", "xlsx"
std::string_view exportMimeType(ExportFormat format);

QueryParams reportQuery(const ReportRequest& request,
                        std::optional<ExportFormat> format = std::nullopt);

// "Tolumbra_<slug>_YYYY-MM-DD.<pdf|xlsx>" for the local date `today`.
std::string reportFileName(ReportType type, std::chrono::year_month_day today,
                           ExportFormat format);
// The folder of saved reports inside the documents folder.
inline constexpr std::string_view kReportsFolderName = "Tolumbra Reports";

class ReportsRepository {
 public:
  explicit ReportsRepository(ApiClient client) : client_(std::move(client)) {}

  QCoro::Task<DashboardData> dashboard(std::string businessId, std::chrono::year_month_day from,
                                       std::chrono::year_month_day to) const;
  QCoro::Task<ReportView> report(ReportRequest request) const;
  QCoro::Task<QByteArray> exportReport(ReportRequest request, ExportFormat format) const;

  const ApiClient& client() const { return client_; }

 private:
  ApiClient client_;
};

}  // namespace quenvar
