// AccountingRepository: the client of a server business's books - the chart of accounts, manual
// journal entries and their drafts, the trial balance, an account's general ledger, the fiscal
// years and the currency revaluation. It holds only the ApiClient: no cache, no retry, no local
// copy (a device-mode business's trial balance comes from the posting engine instead).
//
//   AccountingRepository books(client);
//   std::vector<AccountInfo> chart = co_await books.accounts(businessId);
//   TrialBalance tb = co_await books.trialBalance(businessId, 2025y / January / 5d);
//
// Requests (under "/api/v1/businesses/{id}", bearer token; every id goes into the path as one
// percent-encoded segment, so an id can never reach another resource):
//   accounts       GET    accounts                        -> [AccountInfo]
//   createAccount  POST   accounts {"code" trimmed or null, "name" trimmed, "parentAccountId",
//                                   "isGroup"}             -> an object, not kept
//   saveJournal    POST   journals (journalBody)           -> TransactionDetails
//   trialBalance   GET    reports/trial-balance?asOf=D     -> TrialBalance
//   generalLedger  GET    accounts/{accountId}/ledger      -> LedgerData (generalLedgerFromJson)
//   fiscalYears    GET    fiscal-years                     -> [FiscalYearInfo2]
//   closeYear      POST   fiscal-years/{yearId}/close      (no body) -> an object, not kept
//   revalue        POST   revaluations {"date", "currencyCode", "exchangeRate": null,
//                                       "autoReverse": true} -> "netDifference" (0 when absent)
//   postDraft      POST   journals/{transactionId}/post    (no body) -> an object, not kept
//   deleteDraft    DELETE journals/{transactionId}         -> any answer
// Dates are "YYYY-MM-DD" of the date's own fields (ledger_bodies.h dateText), decimals their
// shortest exact text ("1500", "12.5"), whatever the display calendar and language.
//
// Refusals and network failures arrive as the client's ApiException, unchanged; an answer of the
// wrong shape (a list where an object belongs, a missing required key) fails the whole call with
// json::JsonReadError, a bad decimal or date text with RecordFormatError.
#pragma once

#include "accounting/accounting_records.h"
#include "core/api_client.h"
#include "ledger/ledger_records.h"
#include "platform/decimal.h"

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

// What one save of the journal form sends.
struct JournalEntryArgs {
  std::string clientRequestId;
  std::string currencyCode;
  std::chrono::year_month_day date;
  std::string description;
  bool isAdjustment = false;
  std::vector<JournalLineInput> lines;
  bool post = false;  // post at once; false keeps the entry as a draft
};

class AccountingRepository {
 public:
  explicit AccountingRepository(ApiClient client) : client_(std::move(client)) {}

  QCoro::Task<std::vector<AccountInfo>> accounts(std::string businessId) const;
  QCoro::Task<void> createAccount(std::string businessId, std::string code, bool isGroup,
                                  std::string name, std::string parentAccountId) const;
  QCoro::Task<TransactionDetails> saveJournal(std::string businessId, JournalEntryArgs entry) const;
  QCoro::Task<TrialBalance> trialBalance(std::string businessId,
                                         std::chrono::year_month_day asOf) const;
  QCoro::Task<LedgerData> generalLedger(std::string businessId, std::string accountId) const;
  QCoro::Task<std::vector<FiscalYearInfo2>> fiscalYears(std::string businessId) const;
  QCoro::Task<void> closeYear(std::string businessId, std::string yearId) const;
  // The net difference of the revaluation, in the base currency.
  QCoro::Task<Decimal> revalue(std::string businessId, std::string currencyCode,
                               std::chrono::year_month_day date) const;
  QCoro::Task<void> postDraft(std::string businessId, std::string transactionId) const;
  QCoro::Task<void> deleteDraft(std::string businessId, std::string transactionId) const;

  // The body of saveJournal, keys in this order: "date", "description" (trimmed, null when
  // blank), "reference" (null), "currencyCode", "exchangeRate" (null), "isAdjustment", "lines"
  // (the lines that have an account, in order: "accountId", "debit", "credit"), "post",
  // "clientRequestId".
  static nlohmann::ordered_json journalBody(const JournalEntryArgs& entry);

  const ApiClient& client() const { return client_; }

 private:
  ApiClient client_;
};

}  // namespace quenvar
