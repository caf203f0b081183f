#include "ledger/local/account_totals.h"

#include "ledger/local/minor.h"
#include "platform/sql.h"

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace quenvar {

namespace {

// One account's sums up to a rowid, from the covering index on (business, account, amounts).
constexpr std::string_view kAccountSums =
    "SELECT COALESCE(SUM(debit_minor), 0) AS d, COALESCE(SUM(credit_minor), 0) AS c, "
    "COALESCE(SUM(foreign_debit_minor), 0) AS fd, COALESCE(SUM(foreign_credit_minor), 0) AS fc, "
    "COUNT(*) AS n FROM ledger_lines WHERE business_id = ?1 AND account_id = ?2 AND rowid <= ?3";

// The business's lines above one rowid and up to another, summed per account. NOT INDEXED keeps
// the planner on the short rowid range: by the business it would read every line of the book.
constexpr std::string_view kAppendedSums =
    "SELECT account_id, SUM(debit_minor) AS d, SUM(credit_minor) AS c, "
    "SUM(foreign_debit_minor) AS fd, SUM(foreign_credit_minor) AS fc, COUNT(*) AS n "
    "FROM ledger_lines NOT INDEXED "
    "WHERE rowid > ?1 AND rowid <= ?2 AND business_id = ?3 GROUP BY account_id";

constexpr std::string_view kTopRowid = "SELECT COALESCE(MAX(rowid), 0) AS top FROM ledger_lines";
constexpr std::string_view kDataVersion = "PRAGMA data_version";

AccountTotals totalsOf(const SqlRow& row) {
  return {row.integer("d"), row.integer("c"), row.integer("fd"), row.integer("fc"),
          row.integer("n")};
}

void addTo(AccountTotals& total, const AccountTotals& more) {
  total.debitMinor = Minor::add(total.debitMinor, more.debitMinor);
  total.creditMinor = Minor::add(total.creditMinor, more.creditMinor);
  total.foreignDebitMinor = Minor::add(total.foreignDebitMinor, more.foreignDebitMinor);
  total.foreignCreditMinor = Minor::add(total.foreignCreditMinor, more.foreignCreditMinor);
  total.lineCount += more.lineCount;
}

std::int64_t dataVersion(Sql& sql) { return sql.selectSingle(kDataVersion).integer("data_version"); }

// The sums kept with one connection.
class KeptTotals {
 public:
  std::map<std::string, AccountTotals> totals(Sql& sql, const std::string& businessId,
                                              const std::vector<std::string>& accountIds) {
    const std::int64_t version = dataVersion(sql);
    const std::uint64_t rewritten = sql.rowsRewritten("ledger_lines");
    if (version != version_ || rewritten != rewritten_) {
      books_.clear();
      version_ = version;
      rewritten_ = rewritten;
    }
    const std::int64_t top = sql.selectSingle(kTopRowid).integer("top");

    // Work on a copy: a failing read leaves the kept sums as they were.
    Book book;
    if (auto kept = books_.find(businessId); kept != books_.end() && kept->second.watermark <= top) {
      book = kept->second;
    } else {
      book.watermark = top;
    }
    if (book.watermark < top) {
      sql.forEach(kAppendedSums, {book.watermark, top, businessId}, [&book](const SqlRow& row) {
        auto account = book.accounts.find(row.text("account_id"));
        if (account != book.accounts.end()) addTo(account->second, totalsOf(row));
      });
      book.watermark = top;
    }
    std::map<std::string, AccountTotals> result;
    for (const std::string& accountId : accountIds) {
      auto account = book.accounts.find(accountId);
      if (account == book.accounts.end()) {
        account = book.accounts
                      .emplace(accountId, totalsOf(sql.selectSingle(
                                              kAccountSums, {businessId, accountId, top})))
                      .first;
      }
      result.emplace(accountId, account->second);
    }

    // A commit by another connection while these statements ran could have mixed two states of
    // the book: then nothing is kept and the lines are summed again, as they are now.
    if (dataVersion(sql) != version_ || sql.rowsRewritten("ledger_lines") != rewritten_) {
      books_.clear();
      version_.reset();
      return summedAccountTotals(sql, businessId, accountIds);
    }
    books_[businessId] = std::move(book);
    return result;
  }

 private:
  struct Book {
    std::int64_t watermark = 0;  // the highest rowid of ledger_lines the sums include
    std::map<std::string, AccountTotals> accounts;
  };

  std::optional<std::int64_t> version_;
  std::uint64_t rewritten_ = 0;
  std::map<std::string, Book> books_;
};

}  // namespace

std::map<std::string, AccountTotals> summedAccountTotals(
    Sql& sql, const std::string& businessId, const std::vector<std::string>& accountIds) {
  std::map<std::string, AccountTotals> result;
  for (const std::string& accountId : accountIds) {
    result.emplace(accountId,
                   totalsOf(sql.selectSingle(kAccountSums,
                                             {businessId, accountId, INT64_MAX})));
  }
  return result;
}

std::map<std::string, AccountTotals> accountTotals(Sql& sql, const std::string& businessId,
                                                   const std::vector<std::string>& accountIds) {
  if (!Sql::tracksRowChanges() || sql.inTransaction() || !sqlite3_get_autocommit(sql.handle())) {
    return summedAccountTotals(sql, businessId, accountIds);
  }
  return sql.attachment<KeptTotals>().totals(sql, businessId, accountIds);
}

}  // namespace quenvar
