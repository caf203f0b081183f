/*
 * Sends the accounting requests of one business and reads their answers into records. Each method
 * builds its path and any body before it returns, then hands the client's pending call to a small
 * coroutine that awaits it and checks or converts the answer. A failure in the call or in the
 * reading therefore reaches the caller when the returned task is awaited. The methods keep no
 * results between calls; they share only the client.
 */
#include "accounting/accounting_repository.h"

#include "ledger/ledger_bodies.h"
#include "ledger/record_fields.h"
#include "platform/json_read.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <utility>

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

// "/businesses/<id>/<rest...>", every part one encoded segment.
std::string businessPath(const std::string& businessId,
                         std::initializer_list<std::string_view> rest) {
  std::string path = ApiClient::path({"businesses", businessId});
  // Encoding part by part keeps the slashes between parts as the only separators: "b1" with
  // {"accounts", "a7", "ledger"} gives /businesses/b1/accounts/a7/ledger.
  for (std::string_view part : rest) path += "/" + ApiClient::segment(part);
  return path;
}

// Reads a bare array answer, keeping its order; an empty array gives an empty vector. One bad
// element fails the whole list, and its index, such as "[2]", is passed along as the place of the
// error.
template <typename T>
std::vector<T> listOf(const Json& answer) {
  if (!answer.is_array()) {
    throw json::JsonReadError("answer: expected array, got " + json::typeName(answer));
  }
  std::vector<T> items;
  items.reserve(answer.size());
  for (std::size_t i = 0; i < answer.size(); ++i) {
    items.push_back(record_fields::within("[" + std::to_string(i) + "]",
                                          [&] { return T::fromJson(answer[i]); }));
  }
  return items;
}

// Blank text becomes JSON null rather than an empty string, so "   " is sent as null and " 1200 "
// as "1200".
Json trimmedOrNull(std::string_view text) {
  std::string trimmed = trimText(text);
  if (trimmed.empty()) return nullptr;
  return trimmed;
}

// Awaits a call whose answer must be a JSON object that is not used.
QCoro::Task<void> expectObject(QCoro::Task<Json> call) {
  Json answer = co_await std::move(call);
  json::requireObject(answer, "answer");
}

// The answer lives in this coroutine's frame only until `read` returns, so `read` must build a
// result that owns its data and keeps no reference into the JSON.
template <typename T>
QCoro::Task<T> readAnswer(QCoro::Task<Json> call, T (*read)(const Json&)) {
  Json answer = co_await std::move(call);
  co_return read(answer);
}

// An absent or null "netDifference" reads as zero, as decimals do in the other records, so a zero
// result does not prove that the server named the key.
Decimal netDifferenceOf(const Json& answer) {
  return record_fields::Fields(answer, "revaluation").decimal("netDifference");
}

}  // namespace

// Builds the request only: it does not check that the entry balances, which is for journalTotals
// to tell. Keys are written out in the order they are assigned, because the JSON type is the
// ordered one.
Json AccountingRepository::journalBody(const JournalEntryArgs& entry) {
  Json lines = Json::array();
  for (const JournalLineInput& line : entry.lines) {
    // A skipped line leaves no placeholder. When no line has an account, "lines" is still sent, as
    // an empty array.
    if (!line.accountId) continue;
    Json object = Json::object();
    object["accountId"] = *line.accountId;
    object["debit"] = decimalText(line.debit);
    object["credit"] = decimalText(line.credit);
    lines.push_back(std::move(object));
  }
  Json body = Json::object();
  body["date"] = dateText(entry.date);
  body["description"] = trimmedOrNull(entry.description);
  body["reference"] = nullptr;
  body["currencyCode"] = entry.currencyCode;
  body["exchangeRate"] = nullptr;
  body["isAdjustment"] = entry.isAdjustment;
  body["lines"] = std::move(lines);
  body["post"] = entry.post;
  // The id comes from the entry and is not made here, so sending the same entry again repeats the
  // same id.
  body["clientRequestId"] = entry.clientRequestId;
  return body;
}

QCoro::Task<std::vector<AccountInfo>> AccountingRepository::accounts(std::string businessId) const {
  return readAnswer<std::vector<AccountInfo>>(client_.get(businessPath(businessId, {"accounts"})),
                                              &listOf<AccountInfo>);
}

QCoro::Task<void> AccountingRepository::createAccount(std::string businessId, std::string code,
                                                      bool isGroup, std::string name,
                                                      std::string parentAccountId) const {
  Json body = Json::object();
  body["code"] = trimmedOrNull(code);
  // Unlike the code, a blank name is sent as an empty string and not as null. The parent id goes
  // out exactly as given.
  body["name"] = trimText(name);
  body["parentAccountId"] = parentAccountId;
  body["isGroup"] = isGroup;
  return expectObject(client_.post(businessPath(businessId, {"accounts"}), std::move(body)));
}

QCoro::Task<TransactionDetails> AccountingRepository::saveJournal(std::string businessId,
                                                                  JournalEntryArgs entry) const {
  return readAnswer<TransactionDetails>(
      client_.post(businessPath(businessId, {"journals"}), journalBody(entry)),
      &TransactionDetails::fromJson);
}

QCoro::Task<TrialBalance> AccountingRepository::trialBalance(
    std::string businessId, std::chrono::year_month_day asOf) const {
  return readAnswer<TrialBalance>(
      client_.get(businessPath(businessId, {"reports", "trial-balance"}),
                  {{"asOf", dateText(asOf)}}),
      &TrialBalance::fromJson);
}

QCoro::Task<LedgerData> AccountingRepository::generalLedger(std::string businessId,
                                                            std::string accountId) const {
  // The account id is part of the path, and the ledger comes back with an empty currency code, so
  // a caller that shows amounts has to take the currency from elsewhere.
  return readAnswer<LedgerData>(
      client_.get(businessPath(businessId, {"accounts", accountId, "ledger"})),
      &generalLedgerFromJson);
}

QCoro::Task<std::vector<FiscalYearInfo2>> AccountingRepository::fiscalYears(
    std::string businessId) const {
  return readAnswer<std::vector<FiscalYearInfo2>>(
      client_.get(businessPath(businessId, {"fiscal-years"})), &listOf<FiscalYearInfo2>);
}

QCoro::Task<void> AccountingRepository::closeYear(std::string businessId,
                                                  std::string yearId) const {
  // The answer is awaited and must be an object, though its content is dropped; any other JSON
  // makes the task throw.
  return expectObject(client_.post(businessPath(businessId, {"fiscal-years", yearId, "close"})));
}

QCoro::Task<Decimal> AccountingRepository::revalue(std::string businessId, std::string currencyCode,
                                                   std::chrono::year_month_day date) const {
  Json body = Json::object();
  body["date"] = dateText(date);
  body["currencyCode"] = currencyCode;
  // The caller cannot choose a rate or turn off the reversal: every revaluation goes out with a
  // null rate and "autoReverse" true.
  body["exchangeRate"] = nullptr;
  body["autoReverse"] = true;
  return readAnswer<Decimal>(
      client_.post(businessPath(businessId, {"revaluations"}), std::move(body)), &netDifferenceOf);
}

QCoro::Task<void> AccountingRepository::postDraft(std::string businessId,
                                                  std::string transactionId) const {
  return expectObject(client_.post(businessPath(businessId, {"journals", transactionId, "post"})));
}

QCoro::Task<void> AccountingRepository::deleteDraft(std::string businessId,
                                                    std::string transactionId) const {
  // The client's own task is returned as it is, so no JSON object is required of the answer here,
  // unlike in postDraft.
  return client_.deleteResource(businessPath(businessId, {"journals", transactionId}));
}

}  // namespace quenvar
