#include "backup/kelvo_import.h"

#include "core/date_display.h"
#include "core/shamsi_date.h"
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "platform/sql_worker.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

namespace quenvar {

namespace {

using namespace std::chrono;

constexpr const char* kDefaultCurrency = "Afghani";

std::string trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

const SqlValue* column(const KelvoRow& row, std::string_view name) {
  auto found = row.find(name);
  return found == row.end() ? nullptr : &found->second;
}

// A required id: an integer, a real cut to its integer part.
std::int64_t requiredId(const KelvoRow& row, std::string_view table, std::string_view name) {
  const SqlValue* value = column(row, name);
  if (value && value->isInteger()) return value->asInteger();
  if (value && value->isReal() && std::isfinite(value->asReal()) &&
      std::fabs(value->asReal()) < 9.2e18) {
    return static_cast<std::int64_t>(value->asReal());
  }
  throw std::invalid_argument("A row of the Kelvo table " + std::string(table) +
                              " has no usable \"" + std::string(name) + "\"");
}

std::optional<std::int64_t> optionalId(const KelvoRow& row, std::string_view name) {
  const SqlValue* value = column(row, name);
  if (!value || value->isNull()) return std::nullopt;
  if (value->isInteger()) return value->asInteger();
  if (value->isReal() && std::isfinite(value->asReal()) && std::fabs(value->asReal()) < 9.2e18) {
    return static_cast<std::int64_t>(value->asReal());
  }
  return std::nullopt;
}

// A text column: none for NULL or a missing column; any other kind fails the read.
std::optional<std::string> text(const KelvoRow& row, std::string_view table,
                                std::string_view name) {
  const SqlValue* value = column(row, name);
  if (!value || value->isNull()) return std::nullopt;
  if (value->isText()) return value->asText();
  throw std::invalid_argument("The Kelvo column " + std::string(table) + "." + std::string(name) +
                              " holds a value that is not text");
}

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string t = trimmed(*value);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string currencyOf(const KelvoRow& row, std::string_view table) {
  return trimmedOrNone(text(row, table, "currency")).value_or(kDefaultCurrency);
}

// The shortest fixed-point text that reads back as the same double.
std::string realText(double value) {
  if (!std::isfinite(value)) return std::string();
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}

Decimal amountOf(const KelvoRow& row) {
  const SqlValue* value = column(row, "amount");
  if (!value || value->isNull()) return Decimal();
  std::string form;
  if (value->isInteger()) {
    form = std::to_string(value->asInteger());
  } else if (value->isReal()) {
    form = realText(value->asReal());
  } else if (value->isText()) {
    form = value->asText();
  }
  std::optional<Decimal> parsed = Decimal::tryParse(form);
  if (!parsed) return Decimal();
  Decimal amount = parsed->abs();
  return amount.scale() > 2 ? amount.rounded(2) : amount;
}

// The rows written many to a transaction (LedgerApi::beginWriteGroup), each row a savepoint of its
// own: the disk is synced once per group, and a row that fails leaves the rows before it written
// once the group ends. A group ends after kGroupTime or kRowsPerGroup rows, whichever comes first:
// each end costs the commit's sync and the book's upkeep that waited for it (about a seventh of a
// second here). The rows' writes are the group's (asked for inside a WriteGroupScope); a write
// made meanwhile elsewhere in the program commits the group at once.
constexpr int kRowsPerGroup = 5000;
constexpr std::chrono::milliseconds kGroupTime{2000};

class RowGroups {
 public:
  RowGroups(std::shared_ptr<LedgerApi> ledger, std::string businessId)
      : ledger_(std::move(ledger)), businessId_(std::move(businessId)) {}

  QCoro::Task<void> beforeRow() {
    if (open_) co_return;
    QCoro::Task<bool> beginning = ledger_->beginWriteGroup(businessId_);
    grouped_ = co_await std::move(beginning);
    open_ = true;
    rows_ = 0;
    opened_ = steady_clock::now();
  }
  QCoro::Task<void> afterRow() { return afterRows(1); }
  QCoro::Task<void> afterRows(std::size_t rows) {
    rows_ += static_cast<int>(rows);
    if (rows_ < kRowsPerGroup && steady_clock::now() - opened_ < kGroupTime) co_return;
    QCoro::Task<void> ending = end();
    co_await std::move(ending);
  }
  // The rows the open group still takes.
  std::size_t room() const { return static_cast<std::size_t>(kRowsPerGroup - rows_); }
  // Whether the ledger groups the writes (a device business).
  bool grouped() const { return open_ && grouped_; }
  QCoro::Task<void> end() {
    if (!open_) co_return;
    open_ = false;
    if (!grouped_) co_return;
    QCoro::Task<void> ending = ledger_->endWriteGroup();
    co_await std::move(ending);
  }

 private:
  std::shared_ptr<LedgerApi> ledger_;
  std::string businessId_;
  bool open_ = false;
  bool grouped_ = false;
  int rows_ = 0;
  steady_clock::time_point opened_;
};

// The entries and cash flows go to the ledger kPostingsPerCall at a time where it groups writes
// (LedgerApi::recordPostings: one trip to the database worker for a device business, each row a
// savepoint), never across the end of a group, and one at a time elsewhere; each row recorded is
// counted and reported, in order, and the failure of the row after them ends the run. Nothing else
// is written while postings wait in a batch: what comes between two rows (a category) is written
// after the batch is sent, so that a failure there leaves every row before it written.
constexpr std::size_t kPostingsPerCall = 20;

class PostingBatch {
 public:
  PostingBatch(std::shared_ptr<LedgerApi> ledger, std::string businessId, RowGroups& groups,
               std::function<void()> step)
      : ledger_(std::move(ledger)),
        businessId_(std::move(businessId)),
        groups_(groups),
        step_(std::move(step)) {}

  // Adds a posting, counted in `counter` once recorded; sends the batch when it is full.
  QCoro::Task<void> add(PostingRequest posting, std::int64_t* counter) {
    if (postings_.empty()) {
      QCoro::Task<void> grouping = groups_.beforeRow();
      co_await std::move(grouping);
    }
    postings_.push_back(std::move(posting));
    counters_.push_back(counter);
    // One at a time where the writes are not grouped: each goes to the server on its own, and
    // the progress is told per row.
    const std::size_t full = groups_.grouped() ? std::min(kPostingsPerCall, groups_.room()) : 1;
    if (postings_.size() < full) co_return;
    QCoro::Task<void> sending = send();
    co_await std::move(sending);
  }

  QCoro::Task<void> send() {
    if (postings_.empty()) co_return;
    QCoro::Task<RecordedPostings> recording = [&] {
      const WriteGroupScope ofTheGroup;
      return ledger_->recordPostings(businessId_, std::exchange(postings_, {}));
    }();
    const RecordedPostings done = co_await std::move(recording);
    const std::vector<std::int64_t*> counters = std::exchange(counters_, {});
    for (std::size_t i = 0; i < done.recorded && i < counters.size(); ++i) {
      ++*counters[i];
      step_();
    }
    QCoro::Task<void> grouped = groups_.afterRows(done.recorded);
    co_await std::move(grouped);
    if (done.failure) std::rethrow_exception(done.failure);
  }

 private:
  std::shared_ptr<LedgerApi> ledger_;
  std::string businessId_;
  RowGroups& groups_;
  std::function<void()> step_;
  std::vector<PostingRequest> postings_;
  std::vector<std::int64_t*> counters_;
};

template <typename T, typename Keep>
std::vector<T> keptWhere(const std::vector<T>& all, Keep keep) {
  std::vector<T> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), keep);
  return out;
}

std::optional<year_month_day> dateOf(const KelvoRow& row, std::string_view table) {
  return parseKelvoDate(text(row, table, "created"));
}

}  // namespace

std::optional<year_month_day> parseKelvoDate(const std::optional<std::string>& value) {
  // Blanks, then "YYYY-M-D" with a year of three or four digits and a month and a day of one or
  // two; whatever follows the day is ignored. Read in one pass over a bounded field: a field of
  // thousands of blanks is no date and must not cost more than its length.
  if (!value || value->size() > kMaxKelvoDateBytes) return std::nullopt;
  const std::string latin = toLatinDigits(*value);
  std::size_t at = 0;
  while (at < latin.size() && std::isspace(static_cast<unsigned char>(latin[at])) != 0) ++at;
  // A run of `least` to `most` digits; `hyphen`: a "-" must follow the run.
  const auto number = [&latin, &at](std::size_t least, std::size_t most, bool hyphen, int& out) {
    const std::size_t start = at;
    int read = 0;
    while (at < latin.size() && at - start < most && latin[at] >= '0' && latin[at] <= '9') {
      read = read * 10 + (latin[at] - '0');
      ++at;
    }
    if (at - start < least) return false;
    if (hyphen) {
      if (at >= latin.size() || latin[at] != '-') return false;
      ++at;
    }
    out = read;
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!number(3, 4, true, y) || !number(1, 2, true, m) || !number(1, 2, false, d)) {
    return std::nullopt;
  }
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  if (y > 1699) {
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                              day{static_cast<unsigned>(d)}};
    // A posting in 9999 opens a fiscal year that may end in 10000, which the book cannot store.
    if (!date.ok() || y > kLastKelvoYear) return std::nullopt;
    return date;
  }
  if (d > ShamsiDate::monthLength(y, m)) return std::nullopt;
  return ShamsiDate(y, m, d).toDateTime();
}

std::string categoryName(const std::optional<std::string>& value, bool isIncome) {
  std::string name = value.value_or(std::string());
  std::replace(name.begin(), name.end(), '_', ' ');
  name = trimmed(name);
  if (name.empty()) return isIncome ? "Kelvo income" : "Kelvo expenses";
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

KelvoFile KelvoFile::fromTables(const std::vector<KelvoRow>& customers,
                                const std::vector<KelvoRow>& transactions,
                                const std::vector<KelvoRow>& incomes,
                                const std::vector<KelvoRow>& expenses) {
  KelvoFile file;
  std::set<std::int64_t> known;
  for (const KelvoRow& row : customers) {
    KelvoCustomer customer;
    customer.customerId = requiredId(row, "Customer", "customer_id");
    customer.name = trimmed(text(row, "Customer", "name").value_or(std::string()));
    customer.phone = trimmedOrNone(text(row, "Customer", "phone"));
    customer.currency = currencyOf(row, "Customer");
    known.insert(customer.customerId);
    file.customers.push_back(std::move(customer));
  }

  for (const KelvoRow& row : transactions) {
    const std::int64_t id = requiredId(row, "Transactions", "transaction_id");
    std::string type = trimmed(text(row, "Transactions", "type").value_or(std::string()));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto created = dateOf(row, "Transactions");
    const Decimal amount = amountOf(row);
    const auto customerId = optionalId(row, "customer_id");
    const std::string currency = currencyOf(row, "Transactions");
    const auto details = trimmedOrNone(text(row, "Transactions", "details"));
    const char* reason = nullptr;
    if (type != "debit" && type != "credit") {
      reason = "unknown_type";
    } else if (!created) {
      reason = "bad_date";
    } else if (amount.isZero()) {
      reason = "zero_amount";
    } else if (!customerId || !known.count(*customerId)) {
      reason = "unknown_customer";
    }
    if (reason) {
      file.skipped.push_back(KelvoSkipped{"Transactions", id, reason});
      continue;
    }
    file.entries.push_back(
        KelvoEntry{id, *customerId, type == "debit", amount, *created, currency, details});
  }

  const auto readFlows = [&file](const std::vector<KelvoRow>& rows, bool isIncome) {
    const char* table = isIncome ? "Income" : "Expenses";
    const char* idColumn = isIncome ? "income_id" : "expense_id";
    for (const KelvoRow& row : rows) {
      const std::int64_t id = requiredId(row, table, idColumn);
      const auto created = dateOf(row, table);
      const Decimal amount = amountOf(row);
      const std::string currency = currencyOf(row, table);
      const auto details = trimmedOrNone(text(row, table, "details"));
      const auto category = text(row, table, "catagory");
      if (!created) {
        file.skipped.push_back(KelvoSkipped{table, id, "bad_date"});
      } else if (amount.isZero()) {
        file.skipped.push_back(KelvoSkipped{table, id, "zero_amount"});
      } else {
        file.cashFlows.push_back(KelvoCashFlow{id, isIncome, categoryName(category, isIncome),
                                               amount, *created, currency, details});
      }
    }
  };
  readFlows(incomes, true);
  readFlows(expenses, false);

  std::stable_sort(file.entries.begin(), file.entries.end(),
                   [](const KelvoEntry& a, const KelvoEntry& b) {
                     if (a.created != b.created) return a.created < b.created;
                     return a.transactionId < b.transactionId;
                   });
  std::stable_sort(
      file.cashFlows.begin(), file.cashFlows.end(),
      [](const KelvoCashFlow& a, const KelvoCashFlow& b) { return a.created < b.created; });
  return file;
}

std::vector<KelvoEntry> KelvoFile::owesEntries() const {
  return keptWhere(entries, [](const KelvoEntry& e) { return e.isDebit; });
}

std::vector<KelvoEntry> KelvoFile::paidEntries() const {
  return keptWhere(entries, [](const KelvoEntry& e) { return !e.isDebit; });
}

std::vector<KelvoCashFlow> KelvoFile::incomes() const {
  return keptWhere(cashFlows, [](const KelvoCashFlow& f) { return f.isIncome; });
}

std::vector<KelvoCashFlow> KelvoFile::expenses() const {
  return keptWhere(cashFlows, [](const KelvoCashFlow& f) { return !f.isIncome; });
}

std::vector<std::pair<std::string, std::int64_t>> KelvoFile::currencyNames() const {
  std::vector<std::pair<std::string, std::int64_t>> counts;
  const auto add = [&counts](const std::string& name) {
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&name](const auto& entry) { return entry.first == name; });
    if (found == counts.end()) {
      counts.emplace_back(name, 1);
    } else {
      ++found->second;
    }
  };
  for (const auto& c : customers) add(c.currency);
  for (const auto& e : entries) add(e.currency);
  for (const auto& f : cashFlows) add(f.currency);
  return counts;
}

Decimal KelvoFile::total(const std::vector<Decimal>& amounts) {
  Decimal sum;
  for (const Decimal& amount : amounts) sum += amount;
  return sum;
}

std::string kelvoRequestId(std::string_view businessId, std::string_view table, std::int64_t id) {
  const std::string name = "kelvo:" + std::string(businessId) + ":" + std::string(table) + ":" +
                           std::to_string(id);
  return uuid::v5(uuid::kNamespaceUrl, name);
}

QCoro::Task<KelvoImportResult> KelvoImporter::run(std::string businessId,
                                                  std::string baseCurrencyCode, KelvoFile file,
                                                  std::map<std::int64_t, std::string> mobiles,
                                                  Progress progress) {
  std::shared_ptr<LedgerApi> ledger = ledger_;
  KelvoImportResult result;
  const std::int64_t total = static_cast<std::int64_t>(
      file.customers.size() + file.entries.size() + file.cashFlows.size());
  std::int64_t done = 0;
  const auto step = [&] {
    ++done;
    if (progress) progress(done, total);
  };

  // The import's own cash account.
  std::string cashAccountId;
  {
    QCoro::Task<std::vector<CashAccountInfo>> reading = ledger->cashAccounts(businessId);
    for (const CashAccountInfo& account : co_await std::move(reading)) {
      if (account.name == "Kelvo" && account.currencyCode == baseCurrencyCode) {
        cashAccountId = account.id;
        break;
      }
    }
  }
  if (cashAccountId.empty()) {
    NewCashAccountBodyArgs account;
    account.name = "Kelvo";
    account.isBank = false;
    account.currencyCode = baseCurrencyCode;
    QCoro::Task<CashAccountInfo> creating = ledger->createCashAccount(businessId, account);
    cashAccountId = (co_await std::move(creating)).id;
  }

  const auto categoryKey = [](bool isIncome, std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::string(isIncome ? "true" : "false") + ":" + name;
  };
  std::map<std::string, std::string> categoryIds;
  {
    QCoro::Task<std::vector<CategoryInfo>> reading = ledger->categories(businessId);
    for (const CategoryInfo& category : co_await std::move(reading)) {
      categoryIds[categoryKey(category.isIncome, category.name)] = category.id;
    }
  }

  // A failure ends the run at its row; the group still open is committed first, so that the
  // rows before it stay written.
  RowGroups groups(ledger, businessId);
  std::exception_ptr failure;
  std::map<std::int64_t, std::string> partyIds;
  try {
    for (const KelvoCustomer& customer : file.customers) {
      std::optional<std::string> mobile;
      if (auto typed = mobiles.find(customer.customerId); typed != mobiles.end()) {
        mobile = typed->second;
      } else if (customer.phone) {
        mobile = Validators::normalizeMobile(*customer.phone);
        if (!mobile) mobile = customer.phone;
      }
      PartyInput input;
      input.clientRequestId = kelvoRequestId(businessId, "Customer", customer.customerId);
      input.currencyCode = baseCurrencyCode;
      input.name = customer.name;
      input.phone = mobile;
      input.notes = std::string("Imported from Kelvo");
      QCoro::Task<void> grouping = groups.beforeRow();
      co_await std::move(grouping);
      QCoro::Task<Party> saving = [&] {
        const WriteGroupScope ofTheGroup;
        return ledger->saveParty(businessId, PartyKind::customer, input);
      }();
      partyIds[customer.customerId] = (co_await std::move(saving)).id;
      ++result.customers;
      step();
      QCoro::Task<void> grouped = groups.afterRow();
      co_await std::move(grouped);
    }

    PostingBatch batch(ledger, businessId, groups, step);
    for (const KelvoEntry& entry : file.entries) {
      const std::string requestId = kelvoRequestId(businessId, "Transactions", entry.transactionId);
      const std::string reference = "Kelvo " + std::to_string(entry.transactionId);
      const std::string& partyId = partyIds.at(entry.customerId);
      if (entry.isDebit) {
        OperationBodyArgs sale;
        sale.saleKind = std::string("Cash");
        sale.date = entry.created;
        sale.amount = entry.amount;
        sale.cashAccountId = cashAccountId;
        sale.customerId = partyId;
        sale.description = entry.details;
        sale.reference = reference;
        sale.clientRequestId = requestId;
        QCoro::Task<void> adding =
            batch.add(OperationPosting{OperationKind::sale, std::move(sale)}, &result.debts);
        co_await std::move(adding);
      } else {
        PaymentBodyArgs payment;
        payment.date = entry.created;
        payment.amount = entry.amount;
        payment.cashAccountId = cashAccountId;
        payment.partyId = partyId;
        payment.description = entry.details;
        payment.reference = reference;
        payment.clientRequestId = requestId;
        QCoro::Task<void> adding =
            batch.add(PaymentPosting{PartyKind::customer, std::move(payment)}, &result.payments);
        co_await std::move(adding);
      }
    }

    for (const KelvoCashFlow& flow : file.cashFlows) {
      const std::string key = categoryKey(flow.isIncome, flow.category);
      auto found = categoryIds.find(key);
      if (found == categoryIds.end()) {
        // Made where the rows before it are written: in their group, after them.
        QCoro::Task<void> sending = batch.send();
        co_await std::move(sending);
        QCoro::Task<void> grouping = groups.beforeRow();
        co_await std::move(grouping);
        CategoryInput category;
        category.isIncome = flow.isIncome;
        category.name = flow.category;
        QCoro::Task<CategoryInfo> saving = ledger->saveCategory(businessId, category);
        found = categoryIds.emplace(key, (co_await std::move(saving)).id).first;
      }
      OperationBodyArgs operation;
      operation.date = flow.created;
      operation.amount = flow.amount;
      operation.cashAccountId = cashAccountId;
      operation.categoryId = found->second;
      operation.description = flow.details;
      operation.reference = "Kelvo " + std::to_string(flow.id);
      operation.clientRequestId =
          kelvoRequestId(businessId, flow.isIncome ? "Income" : "Expenses", flow.id);
      QCoro::Task<void> adding =
          batch.add(OperationPosting{flow.isIncome ? OperationKind::income : OperationKind::expense,
                                     std::move(operation)},
                    flow.isIncome ? &result.incomes : &result.expenses);
      co_await std::move(adding);
    }
    QCoro::Task<void> sending = batch.send();
    co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    QCoro::Task<void> ending = groups.end();
    co_await std::move(ending);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

}  // namespace quenvar
