/*
 * Fetches dashboard figures and reports from the server and turns the JSON answers into plain
 * structs, with the period and cell-text helpers that go with them. A request becomes a path and a
 * query built from a fixed table of report types; the client call is then awaited by a small
 * coroutine that hands the answer to a fromJson reader. The readers check types as they go and
 * throw on the first bad field, so a caller gets a complete result or an exception. Report cells
 * keep the server's digits as text and are parsed to decimals only when they are displayed or
 * asked for as a number.
 */
#include "reports/reports_repository.h"

#include "core/decimal_format.h"
#include "ledger/record_fields.h"
#include "platform/clock.h"
#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace quenvar {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {

year_month_day firstOfMonth(year_month_day day) { return day.year() / day.month() / 1d; }

Decimal decimalAt(const Json& object, std::string_view key) {
  return DecimalFormat::fromApi(json::optionalField(object, key));
}

// Checks the range while the value is still 64 bits wide, because the cast would silently change a
// number that does not fit: 2147483648 is refused here instead of turning negative.
int intAt(const Json& object, std::string_view key) {
  std::int64_t value = json::requireInt(object, key);
  if (value < INT32_MIN || value > INT32_MAX) {
    throw json::JsonReadError("\"" + std::string(key) + "\": out of range");
  }
  return static_cast<int>(value);
}

template <typename T>
std::vector<T> listAt(const Json& object, std::string_view key) {
  const Json& array = json::requireArray(object, key);
  return record_fields::within(std::string(key), [&] { return recordsFromJson<T>(array); });
}

// Keeps the months in the order the server sent them; nothing here sorts them or fills gaps. The
// label handed to within carries the position, such as monthly[2] for the third entry.
std::vector<MonthPoint> monthsAt(const Json& object) {
  const Json& array = json::requireArray(object, "monthly");
  std::vector<MonthPoint> months;
  months.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    months.push_back(record_fields::within("monthly[" + std::to_string(i) + "]",
                                           [&] { return MonthPoint::fromJson(array[i]); }));
  }
  return months;
}

// Numbers are stored as the text numberText gives, not as a double, so no binary rounding enters
// before reportCellDecimal parses them. A null returns the cell untouched, with its default kind
// and text. A value of any other type fails the read instead of passing for an empty cell.
ReportCell cellOf(const Json& value) {
  ReportCell cell;
  if (value.is_null()) return cell;
  if (value.is_string()) {
    cell.kind = ReportCell::Kind::text;
    cell.text = value.get<std::string>();
  } else if (value.is_boolean()) {
    cell.kind = ReportCell::Kind::boolean;
    cell.text = value.get<bool>() ? "true" : "false";
  } else if (std::optional<std::string> digits = json::numberText(value)) {
    cell.kind = ReportCell::Kind::number;
    cell.text = *digits;
  } else {
    throw json::JsonReadError("cell: expected text, number, boolean or null, got " +
                              json::typeName(value));
  }
  return cell;
}

ReportColumnView columnOf(const Json& json) {
  json::requireObject(json, "column");
  ReportColumnView column;
  column.header = json::requireString(json, "header");
  column.kind = json::requireString(json, "kind");
  const Json& width = json::requireField(json, "width");
  // Both tests are needed because a number may be held in a form that is_number does not recognise
  // but isExactNumber does.
  if (!width.is_number() && !json::isExactNumber(width)) {
    throw json::JsonReadError("\"width\": expected number, got " + json::typeName(width));
  }
  std::optional<std::string> widthText = json::numberText(width);
  column.width = widthText ? std::stod(*widthText) : 0;
  return column;
}

// The number of cells is not compared with the number of columns, so code that indexes a row by
// column must check the bounds itself, as reportCellDecimal and reportCellText do.
ReportRowView rowOf(const Json& json) {
  json::requireObject(json, "row");
  ReportRowView row;
  const Json& cells = json::requireArray(json, "cells");
  row.cells.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    row.cells.push_back(
        record_fields::within("cells[" + std::to_string(i) + "]", [&] { return cellOf(cells[i]); }));
  }
  row.style = json::requireString(json, "style");
  return row;
}

// Applies read to each array element under a label with its index. Labels nest: a cell of the
// fourth row is read under rows[3] and then, inside rowOf, under cells[1]. Order is kept, and an
// exception from any element abandons the whole list.
template <typename T, typename Read>
std::vector<T> objectsAt(const Json& object, std::string_view key, Read read) {
  const Json& array = json::requireArray(object, key);
  std::vector<T> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    items.push_back(record_fields::within(std::string(key) + "[" + std::to_string(i) + "]",
                                          [&] { return read(array[i]); }));
  }
  return items;
}

std::string reportPath(const ReportRequest& request) {
  return ApiClient::path(
      {"businesses", request.businessId, "reports", reportTypeInfo(request.type).slug});
}

// Owns the pending call through its by-value parameter, so the task lives in this coroutine's
// frame until the answer arrives. Errors from the call or from parsing reach whoever awaits the
// returned task.
QCoro::Task<DashboardData> readDashboard(QCoro::Task<Json> call) {
  Json answer = co_await std::move(call);
  co_return DashboardData::fromJson(answer);
}

QCoro::Task<ReportView> readReport(QCoro::Task<Json> call) {
  Json answer = co_await std::move(call);
  co_return ReportView::fromJson(answer);
}

}  // namespace

// ---- periods -----------------------------------------------------------------------------------

std::string_view periodPresetName(PeriodPreset preset) {
  switch (preset) {
    case PeriodPreset::today: return "today";
    case PeriodPreset::yesterday: return "yesterday";
    case PeriodPreset::thisWeek: return "thisWeek";
    case PeriodPreset::thisMonth: return "thisMonth";
    case PeriodPreset::previousMonth: return "previousMonth";
    case PeriodPreset::thisYear: return "thisYear";
    case PeriodPreset::custom: return "custom";
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new preset lacks a name.
  return "thisMonth";
}

// Both ends are days inside the range, so a single day is returned as the same date twice. Running
// periods stop at today, not at the end of the week, month or year.
DateRange rangeFor(PeriodPreset preset, year_month_day today,
                   std::optional<year_month_day> customStart,
                   std::optional<year_month_day> customEnd) {
  // Stepping by days needs sys_days, since year_month_day has no day arithmetic; converting back
  // takes care of month and year borders.
  const sys_days day{today};
  switch (preset) {
    case PeriodPreset::today: return {today, today};
    case PeriodPreset::yesterday: {
      const year_month_day before{day - days{1}};
      return {before, before};
    }
    case PeriodPreset::thisWeek: {
      // Weeks start on Saturday. c_encoding counts from Sunday as 0, so a Wednesday is 3, giving
      // (3 + 1) % 7 = 4 days back to Saturday, and a Sunday gives 1.
      const unsigned back = (weekday{day}.c_encoding() + 1) % 7;  // Saturday gives 0
      return {year_month_day{day - days{back}}, today};
    }
    case PeriodPreset::thisMonth: return {firstOfMonth(today), today};
    case PeriodPreset::previousMonth: {
      // The day before the first of this month is the last day of the previous one, whatever its
      // length: from 2024-03-15 this goes to 2024-03-01, then 2024-02-29, and the range starts on
      // 2024-02-01.
      const year_month_day last{sys_days{firstOfMonth(today)} - days{1}};
      return {firstOfMonth(last), last};
    }
    case PeriodPreset::thisYear: return {today.year() / January / 1d, today};
    case PeriodPreset::custom:
      // Each missing end falls back on its own, so with neither given the result equals thisMonth.
      return {customStart.value_or(firstOfMonth(today)), customEnd.value_or(today)};
  }
  return {firstOfMonth(today), today};
}

DateRange rangeFor(PeriodPreset preset, system_clock::time_point now,
                   std::optional<year_month_day> customStart,
                   std::optional<year_month_day> customEnd) {
  const seconds offset = SystemClock::instance().utcOffsetAt(now);
  // The offset is added before rounding down so that the day changes at local midnight: 22:30 UTC
  // with an offset of three hours becomes 01:30 and counts as the next day.
  return rangeFor(preset, year_month_day{floor<days>(now + offset)}, customStart, customEnd);
}

// ---- dashboard ---------------------------------------------------------------------------------

MonthPoint MonthPoint::fromJson(const Json& json) {
  json::requireObject(json, "month");
  MonthPoint point;
  point.year = intAt(json, "year");
  const int month = intAt(json, "month");
  // Must come before the cast to unsigned, which would turn a negative month into a huge positive
  // one.
  if (month < 1 || month > 12) throw json::JsonReadError("\"month\": out of range");
  point.month = static_cast<unsigned>(month);
  point.income = decimalAt(json, "income");
  point.expense = decimalAt(json, "expense");
  return point;
}

DashboardData DashboardData::fromJson(const Json& json) {
  json::requireObject(json, "dashboard");
  DashboardData data;
  data.currencyCode = json::requireString(json, "currencyCode");
  data.totalIncome = decimalAt(json, "totalIncome");
  data.totalExpenses = decimalAt(json, "totalExpenses");
  data.netProfit = decimalAt(json, "netProfit");
  data.cashBalance = decimalAt(json, "cashBalance");
  data.bankBalance = decimalAt(json, "bankBalance");
  data.receivables = decimalAt(json, "receivables");
  data.payables = decimalAt(json, "payables");
  data.monthly = monthsAt(json);
  data.recentTransactions = listAt<TransactionSummary>(json, "recentTransactions");
  data.topReceivables = listAt<Party>(json, "topReceivables");
  data.topPayables = listAt<Party>(json, "topPayables");
  return data;
}

// ---- report catalogue --------------------------------------------------------------------------

const std::array<ReportTypeInfo, 16>& reportTypes() {
  using R = ReportType;
  // The position of a row matters: reportTypeInfo uses the enum value as the index, so rows must
  // follow the numeric order of ReportType. A slug is also part of the request path and of the
  // export file name, so changing one changes both. Values left out at the end of a row take the
  // struct's defaults.
  static const std::array<ReportTypeInfo, 16> types{{
      {R::profitAndLoss, "ProfitAndLoss"},
      {R::balanceSheet, "BalanceSheet", true},
      {R::cashFlow, "CashFlow"},
      {R::trialBalance, "TrialBalance", true},
      {R::generalLedger, "GeneralLedger", false, true},
      {R::customerLedger, "CustomerLedger", false, false, PartyKind::customer},
      {R::supplierLedger, "SupplierLedger", false, false, PartyKind::supplier},
      {R::income, "Income"},
      {R::expenses, "Expenses"},
      {R::dailyTransactions, "DailyTransactions"},
      {R::monthlySummary, "MonthlySummary"},
      {R::annualSummary, "AnnualSummary", false, false, std::nullopt, true},
      {R::receivables, "Receivables", false, false, std::nullopt, true},
      {R::payables, "Payables", false, false, std::nullopt, true},
      {R::cashAndBank, "CashAndBank", true},
      {R::currencyExposure, "CurrencyExposure", true},
  }};
  return types;
}

// The reference points into the static table and stays valid while the program runs. A value past
// the table makes at throw std::out_of_range.
const ReportTypeInfo& reportTypeInfo(ReportType type) {
  return reportTypes().at(static_cast<std::size_t>(type));
}

// The match is exact, including case: CashFlow is found, cashflow gives nullopt.
std::optional<ReportType> reportTypeFromSlug(std::string_view slug) {
  for (const ReportTypeInfo& info : reportTypes()) {
    if (info.slug == slug) return info.type;
  }
  return std::nullopt;
}

// ---- the report document -----------------------------------------------------------------------

ReportView ReportView::fromJson(const Json& json) {
  json::requireObject(json, "report");
  ReportView view;
  view.title = json::requireString(json, "title");
  view.businessName = json::requireString(json, "businessName");
  view.period = json::requireString(json, "period");
  view.language = json::requireString(json, "language");
  view.isRightToLeft = json::requireBool(json, "isRightToLeft");
  view.currencyCode = json::requireString(json, "currencyCode");
  view.columns = objectsAt<ReportColumnView>(json, "columns", columnOf);
  view.rows = objectsAt<ReportRowView>(json, "rows", rowOf);
  // Notes are bare strings, so the type is tested here to report a wrong one as JsonReadError,
  // like the other fields, before get could throw the JSON library's own exception.
  view.notes = objectsAt<std::string>(json, "notes", [](const Json& note) {
    if (!note.is_string()) throw json::JsonReadError("expected text, got " + json::typeName(note));
    return note.get<std::string>();
  });
  return view;
}

// Text cells are accepted beside number cells, because an amount may arrive as a string; the
// column decides whether it is meant as a number. Booleans, nulls, cells missing from a short row
// and text that does not parse give nullopt.
std::optional<Decimal> reportCellDecimal(const ReportColumnView& column, const ReportRowView& row,
                                         std::size_t index) {
  if (!column.isNumeric() || index >= row.cells.size()) return std::nullopt;
  const ReportCell& cell = row.cells[index];
  if (cell.kind != ReportCell::Kind::text && cell.kind != ReportCell::Kind::number) {
    return std::nullopt;
  }
  return Decimal::tryParse(cell.text);
}

std::string reportCellText(const ReportColumnView& column, const ReportRowView& row,
                           std::size_t index, std::string_view locale) {
  if (index >= row.cells.size()) return {};
  const ReportCell& cell = row.cells[index];
  if (cell.kind == ReportCell::Kind::null) return {};
  std::optional<Decimal> value = reportCellDecimal(column, row, index);
  // Covers text columns as well as words inside a numeric column, which are shown as they came.
  if (!value) return cell.text;
  // The sign is removed before formatting because negatives are shown in parentheses: -12.5 in a
  // Money column is formatted as 12.5 with two decimals and then wrapped. Other numeric columns
  // get no decimals.
  const std::string digits =
      DecimalFormat::format(value->abs(), locale, column.kind == "Money" ? 2 : 0);
  return value->isNegative() ? "(" + digits + ")" : digits;
}

// ---- requests ----------------------------------------------------------------------------------

std::string_view exportFormatName(ExportFormat format) {
  return format == ExportFormat::pdf ? "pdf" : "xlsx";
}

std::string_view exportMimeType(ExportFormat format) {
  return format == ExportFormat::pdf
             ? "application/pdf"
             : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
}

// An ordinary report sends from and to. An asOf report describes one day, so it sends only
// request.to, under the name asOf, and ignores request.from. With noPeriod no date is sent, even
// if asOf is set too. The format is added only when one is passed, as exportReport does.
QueryParams reportQuery(const ReportRequest& request, std::optional<ExportFormat> format) {
  const ReportTypeInfo& info = reportTypeInfo(request.type);
  QueryParams query;
  if (!info.noPeriod && !info.asOf) query.emplace_back("from", toIsoDate(request.from));
  if (!info.noPeriod) query.emplace_back(info.asOf ? "asOf" : "to", toIsoDate(request.to));
  if (request.partyId) query.emplace_back("partyId", *request.partyId);
  if (request.accountId) query.emplace_back("accountId", *request.accountId);
  query.emplace_back("language", request.language);
  if (format) query.emplace_back("format", std::string(exportFormatName(*format)));
  return query;
}

// The format name doubles as the file extension, so CashFlow exported as pdf on 2024-03-15 ends in
// CashFlow_2024-03-15.pdf.
std::string reportFileName(ReportType type, year_month_day today, ExportFormat format) {
  return "Tolumbra_" + std::string(reportTypeInfo(type).slug) + "_" + toIsoDate(today) + "." +
         std::string(exportFormatName(format));
}

// Not a coroutine itself: the request is created before this returns, and the waiting happens in
// readDashboard, whose frame holds the call but no pointer to this repository.
QCoro::Task<DashboardData> ReportsRepository::dashboard(std::string businessId,
                                                        year_month_day from,
                                                        year_month_day to) const {
  return readDashboard(client_.get(ApiClient::path({"businesses", businessId, "dashboard"}),
                                   {{"from", toIsoDate(from)}, {"to", toIsoDate(to)}}));
}

QCoro::Task<ReportView> ReportsRepository::report(ReportRequest request) const {
  return readReport(client_.get(reportPath(request), reportQuery(request)));
}

// Uses the same path as report; only the format parameter in the query asks for a document. The
// bytes are passed on without being parsed.
QCoro::Task<QByteArray> ReportsRepository::exportReport(ReportRequest request,
                                                        ExportFormat format) const {
  return client_.getBytes(reportPath(request), reportQuery(request, format));
}

}  // namespace quenvar
