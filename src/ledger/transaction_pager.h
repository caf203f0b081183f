// TransactionPager: the paging state of a transaction list that is loaded page by page on demand
// ("Load more") and started over whenever its query changes (another type filter, another
// business, a change of the books).
//
// Each start-over begins a new query generation. A page request carries the generation it was
// made for, and an answer (or failure) of an older generation is dropped: a page that arrives for
// the old filter after the user chose another one never mixes into the new list. A start-over
// also clears the running flag, so page 1 of the new query is asked for at once, without waiting
// for the old request.
//
// A page after the first names the last row listed (TransactionsQueryArgs::after), so a reader
// of the device's tables continues from that row's keys instead of counting rows from the top:
// a press of "Load more" costs the same at row 50 as at row 50,000, and a transaction posted
// between two pages moves nothing from one page into the next.
//
// Keeps: the items in the order the pages delivered them, each id once, the last page appended,
// whether a further page exists (page × pageSize < totalCount of the last answer), the last
// failure. Refuses: a second request while one is running; a request when no further page exists.
//
//   pager.restart({.businessId = id, .type = "Sale"});   // or a period: .from, .to; .pageSize
//   if (auto request = pager.next()) {
//     Paged<TransactionSummary> page = co_await ledger.transactions(id, request->query());
//     pager.accept(request->generation, page);   // false: an older query, dropped
//   }
#pragma once

#include "ledger/ledger_bodies.h"
#include "ledger/ledger_records.h"
#include "platform/paged.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quenvar {

inline constexpr int kTransactionPageSize = 50;

class TransactionPager {
 public:
  struct Query {
    std::string businessId;
    std::optional<std::string> type;                    // none: every type
    std::optional<std::chrono::year_month_day> from{};  // none: from the first day
    std::optional<std::chrono::year_month_day> to{};    // none: to the last day
    int pageSize = kTransactionPageSize;
  };
  struct Request {
    int generation = 0;
    Query query;
    int page = 1;
    std::optional<std::string> after;  // the last id listed, for a page after the first
    TransactionsQueryArgs args() const;
  };

  // Empties the list and starts a new generation for `query`.
  void restart(Query query);
  // The next page's request (and marks it running), or none.
  std::optional<Request> next();
  // Appends an answer of the current generation; false (nothing changes) for an older one.
  bool accept(int generation, Paged<TransactionSummary> page);
  // Keeps a failure of the current generation; false for an older one.
  bool fail(int generation, std::exception_ptr error);

  const Query& query() const { return query_; }
  const std::vector<TransactionSummary>& items() const { return items_; }
  // Room for `rows` items, for an owner that reads every page (a whole day): the rows read are
  // not moved again as later pages come.
  void reserve(std::size_t rows) {
    items_.reserve(rows);
    ids_.reserve(rows);
  }
  // The rows read, moved out for an owner that is done with the pager; it is left empty.
  std::vector<TransactionSummary> takeItems() { return std::exchange(items_, {}); }
  int loadedPage() const { return loadedPage_; }
  bool moreAvailable() const { return more_; }
  bool loading() const { return loading_; }
  std::exception_ptr error() const { return error_; }
  int generation() const { return generation_; }

 private:
  Query query_;
  std::vector<TransactionSummary> items_;
  std::unordered_set<std::string> ids_;  // of items_
  int loadedPage_ = 0;
  bool more_ = true;
  bool loading_ = false;
  std::exception_ptr error_;
  int generation_ = 0;
};

}  // namespace quenvar
