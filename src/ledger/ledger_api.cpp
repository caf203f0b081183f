/*
 * Gives the ledger interface its default behaviour, built on its own virtual operations. Pages and
 * single open items are cut from a full read, and a run of postings becomes one call after
 * another, so an implementation gets these by supplying just the basic operations.
 */
#include "ledger/ledger_api.h"

#include <utility>

namespace quenvar {

LedgerApi::~LedgerApi() = default;

QCoro::Task<StatementPage> LedgerApi::partyLedgerPage(std::string businessId, PartyKind kind,
                                                      std::string partyId,
                                                      StatementPageQuery query) {
  QCoro::Task<LedgerData> reading = partyLedger(std::move(businessId), kind, std::move(partyId));
  const LedgerData whole = co_await std::move(reading);
  co_return pageOfStatement(whole, query);
}

// Costs a read of all the party's open items. The first match is moved out of the local list,
// which is not used again.
QCoro::Task<std::optional<OpenItem>> LedgerApi::openItem(std::string businessId, PartyKind kind,
                                                          std::string partyId,
                                                          std::string transactionId) {
  QCoro::Task<std::vector<OpenItem>> reading =
      openItems(std::move(businessId), kind, std::move(partyId));
  std::vector<OpenItem> items = co_await std::move(reading);
  for (OpenItem& item : items) {
    if (item.transactionId == transactionId) co_return std::move(item);
  }
  co_return std::nullopt;
}

// Failures are returned, not thrown, so the caller still learns how many postings went through. If
// the second of three fails, recorded is 1, failure holds its exception and the third is never
// tried.
QCoro::Task<RecordedPostings> LedgerApi::recordPostings(std::string businessId,
                                                        std::vector<PostingRequest> postings) {
  RecordedPostings done;
  try {
    for (PostingRequest& posting : postings) {
      if (auto* operation = std::get_if<OperationPosting>(&posting)) {
        QCoro::Task<TransactionDetails> recording =
            recordOperation(businessId, operation->kind, std::move(operation->body));
        co_await std::move(recording);
      } else {
        auto& payment = std::get<PaymentPosting>(posting);
        QCoro::Task<TransactionDetails> recording =
            recordPayment(businessId, payment.kind, std::move(payment.body));
        co_await std::move(recording);
      }
      // Counted only after the await succeeded, so the failed posting is left out and recorded is
      // also its index in the run.
      ++done.recorded;
    }
  } catch (...) {
    done.failure = std::current_exception();
  }
  co_return done;
}

QCoro::Task<StatementPage> LedgerApi::cashLedgerPage(std::string businessId,
                                                     std::string cashAccountId,
                                                     StatementPageQuery query) {
  QCoro::Task<LedgerData> reading = cashLedger(std::move(businessId), std::move(cashAccountId));
  const LedgerData whole = co_await std::move(reading);
  co_return pageOfStatement(whole, query);
}

// False tells the caller that no group was opened and that endWriteGroup is not to be called.
QCoro::Task<bool> LedgerApi::beginWriteGroup(std::string) { co_return false; }

QCoro::Task<void> LedgerApi::endWriteGroup() { co_return; }

}  // namespace quenvar
