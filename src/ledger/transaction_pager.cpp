#include "ledger/transaction_pager.h"

#include <utility>

namespace quenvar {

TransactionsQueryArgs TransactionPager::Request::args() const {
  TransactionsQueryArgs args;
  args.type = query.type;
  args.from = query.from;
  args.to = query.to;
  args.page = page;
  args.pageSize = query.pageSize;
  args.after = after;
  return args;
}

void TransactionPager::restart(Query query) {
  query_ = std::move(query);
  items_.clear();
  ids_.clear();
  loadedPage_ = 0;
  more_ = true;
  loading_ = false;
  error_ = nullptr;
  ++generation_;
}

std::optional<TransactionPager::Request> TransactionPager::next() {
  if (loading_ || !more_ || query_.businessId.empty()) return std::nullopt;
  loading_ = true;
  Request request{.generation = generation_, .query = query_, .page = loadedPage_ + 1};
  if (loadedPage_ > 0 && !items_.empty()) request.after = items_.back().id;
  return request;
}

bool TransactionPager::accept(int generation, Paged<TransactionSummary> page) {
  if (generation != generation_) return false;
  // A transaction posted between two pages moves every later row down by one, so a page can
  // begin with the row that ended the one before: each transaction is listed once.
  for (TransactionSummary& item : page.items) {
    if (ids_.insert(item.id).second) items_.push_back(std::move(item));
  }
  loadedPage_ = static_cast<int>(page.page);
  more_ = page.hasNextPage();
  error_ = nullptr;
  loading_ = false;
  return true;
}

bool TransactionPager::fail(int generation, std::exception_ptr error) {
  if (generation != generation_) return false;
  error_ = std::move(error);
  loading_ = false;
  return true;
}

}  // namespace quenvar
