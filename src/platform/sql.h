// Sql: one SQLite connection with a small synchronous interface.
//
// - Statements are constant texts with "?" (or "?N") placeholders; values are always bound from
//   SqlArgs, never spliced into the text.
// - Result rows are read by column name (SqlRow), never by position.
// - transaction(body) runs body in a transaction. At the outermost level it is BEGIN IMMEDIATE /
//   COMMIT; inside another transaction it joins it as a savepoint: when the inner body succeeds its
//   writes become part of the outer transaction and commit (or roll back) with it; when the inner
//   body throws, its own writes are rolled back and the exception goes on to the caller, who may
//   catch it and let the outer transaction go on. TransactionGuard is the same as a scope object
//   that rolls back unless it was committed.
// - Every statement that changes rows records the tables it wrote; the names become "committed
//   changes" when the outermost transaction commits (or at once outside a transaction) and are
//   dropped when it rolls back. The worker hands them on as its table-changed signal.
// - rowsRewritten(table) counts the rows of a table that this connection updated or deleted, and
//   attachment<T>() keeps state of other layers with the connection: together they let a cache of
//   sums over an append-mostly table add the rows appended since it was filled and start over when
//   older rows changed.
// - When SQLite itself rolls a whole transaction back (some I/O and disk-full errors, an
//   interruption), the transaction is lost at once: every later statement, savepoint and commit
//   of it fails until its levels unwind, so a caller that catches one statement's error and goes
//   on can never save part of the unit in autocommit.
// - Errors are SqlError (SQLite's extended result code and message, and the statement text without
//   any values).
//
// A Sql object belongs to one thread at a time (the database worker's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quenvar {

class SqlError : public std::runtime_error {
 public:
  // `code` is SQLite's extended result code, 0 for a failure of this layer.
  SqlError(int code, const std::string& message, std::string statement = {});
  int code() const { return code_; }
  int primaryCode() const { return code_ & 0xff; }
  const std::string& statement() const { return statement_; }

 private:
  int code_;
  std::string statement_;
};

// A job given to a closed database.
class DatabaseClosedError : public SqlError {
 public:
  DatabaseClosedError() : SqlError(0, "The database is closed") {}
};

// A result row that cannot be read as asked (missing column, NULL where a value is needed, a value
// of the wrong kind).
class RowReadError : public SqlError {
 public:
  explicit RowReadError(const std::string& message) : SqlError(0, message) {}
};

class SqlValue {
 public:
  using Blob = std::vector<std::uint8_t>;
  using Variant = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  SqlValue() = default;  // NULL
  SqlValue(std::nullptr_t) {}
  SqlValue(std::nullopt_t) {}
  SqlValue(bool value) : value_(std::int64_t{value ? 1 : 0}) {}
  template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
      SqlValue(I value)
      : value_(static_cast<std::int64_t>(value)) {}
  SqlValue(double value) : value_(value) {}
  SqlValue(const char* value) {
    if (value) value_ = std::string(value);
  }
  SqlValue(std::string value) : value_(std::move(value)) {}
  SqlValue(std::string_view value) : value_(std::string(value)) {}
  SqlValue(Blob value) : value_(std::move(value)) {}
  template <typename T>
  SqlValue(const std::optional<T>& value) {
    if (value) *this = SqlValue(*value);
  }

  bool isNull() const { return value_.index() == 0; }
  bool isInteger() const { return value_.index() == 1; }
  bool isReal() const { return value_.index() == 2; }
  bool isText() const { return value_.index() == 3; }
  bool isBlob() const { return value_.index() == 4; }
  // Throw RowReadError when the value is of another kind.
  std::int64_t asInteger() const;
  double asReal() const;
  const std::string& asText() const;
  const Blob& asBlob() const;
  const Variant& variant() const { return value_; }

  // For messages: NULL, 12, 1.5, 'text', x'0a0b'.
  std::string debugText() const;
  bool operator==(const SqlValue& other) const = default;

 private:
  Variant value_;
};

using SqlArgs = std::vector<SqlValue>;

// The LIKE pattern that matches `text` anywhere in a value, as typed: "%", "_" and "\" in it are
// escaped with "\", so the statement must say LIKE ? ESCAPE '\'.
std::string likeContaining(std::string_view text);

// One result row, read by column name. Column names are what SQLite reports: the column's name,
// or the alias given with AS ("p.id" for `p.id AS "p.id"`).
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  const std::vector<std::string>& columnNames() const { return *names_; }
  const SqlValue& operator[](std::size_t index) const { return values_.at(index); }

  const SqlValue* find(std::string_view column) const;
  const SqlValue& at(std::string_view column) const;  // RowReadError when missing

  // Typed reads; each throws RowReadError when the column is missing, NULL (for the plain forms)
  // or not readable as asked. Integers read a stored real truncated and stored text parsed;
  // texts read stored numbers in their decimal form; booleans are false for 0, true otherwise.
  std::string text(std::string_view column) const;
  std::optional<std::string> optionalText(std::string_view column) const;
  std::int64_t integer(std::string_view column) const;
  std::optional<std::int64_t> optionalInteger(std::string_view column) const;
  bool boolean(std::string_view column) const;
  std::optional<bool> optionalBoolean(std::string_view column) const;
  double real(std::string_view column) const;

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SqlValue> values_;
};

// A row as it is stepped, read in place by column name: its texts are views into SQLite's own
// buffers, valid only during the call that receives the cursor. For long results read once, where
// copying every value of every row into an SqlRow would cost more than the query. Texts must be
// stored as text (a number is not turned into text here); integers read as SqlRow reads them.
class SqlCursor {
 public:
  std::int64_t integer(std::string_view column) const;
  std::optional<std::int64_t> optionalInteger(std::string_view column) const;
  std::string_view text(std::string_view column) const;
  std::optional<std::string_view> optionalText(std::string_view column) const;

 private:
  friend class Sql;
  SqlCursor(sqlite3_stmt* statement, const std::vector<std::string>& names)
      : statement_(statement), names_(names) {}
  int index(std::string_view column) const;

  sqlite3_stmt* statement_;
  const std::vector<std::string>& names_;
};

class Sql {
 public:
  enum class OpenMode { readWriteCreate, readWrite, readOnly };

  // Opens (and with readWriteCreate creates) the file; throws SqlError when it cannot.
  explicit Sql(const std::string& path, OpenMode mode = OpenMode::readWriteCreate);
  ~Sql();
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Runs one statement to its end and returns the number of rows it changed.
  int execute(std::string_view sql, const SqlArgs& args = {});
  // Runs several statements without arguments (schema scripts).
  void executeScript(std::string_view sql);
  // Runs one statement and returns every row it gives (also for INSERT ... RETURNING).
  std::vector<SqlRow> select(std::string_view sql, const SqlArgs& args = {});
  // At most one row; SqlError when the statement gives more.
  std::optional<SqlRow> selectOptional(std::string_view sql, const SqlArgs& args = {});
  // Exactly one row; SqlError when it gives none or more.
  SqlRow selectSingle(std::string_view sql, const SqlArgs& args = {});
  // Calls onRow for every row as it is stepped.
  void forEach(std::string_view sql, const SqlArgs& args,
               const std::function<void(const SqlRow&)>& onRow);
  // The same with each row read in place (SqlCursor) instead of copied.
  void forEachInPlace(std::string_view sql, const SqlArgs& args,
                      const std::function<void(const SqlCursor&)>& onRow);

  std::int64_t lastInsertRowid() const;
  // The rows inserted, updated or deleted by this connection since it opened (triggers' and
  // virtual tables' writes included): a write happened between two readings when they differ.
  std::int64_t totalChanges() const;
  // Copies the pages of the write-ahead log back into the database file (a passive checkpoint:
  // it waits for no reader and no writer, and stops at the first page a reader still needs).
  // Returns whether the whole log is now in the file; false too when the file is not in WAL
  // mode. Throws SqlError when the checkpoint fails.
  bool checkpoint();
  // SQLite's user_version of the main database.
  int userVersion();
  // Defers the foreign-key checks of the open transaction to its commit (PRAGMA
  // defer_foreign_keys = ON, which the commit or rollback turns off again), without making the
  // connection's prepared statements compile again as running that pragma does.
  void deferForeignKeys();
  // Whether foreign-key checks deferred in the open transaction are still unresolved.
  bool foreignKeysUnresolved() const;
  // Ends a deferral of foreign-key checks that deferForeignKeys began in the open transaction,
  // before its commit (does nothing when none is on). SQLite forgets the checks still unresolved
  // when the deferral ends: ask foreignKeysUnresolved first.
  void undeferForeignKeys();

  // Runs body (called with this Sql, or with no argument) in a transaction; see the top of this
  // file. Returns what body returns.
  template <typename F>
  auto transaction(F&& body);
  bool inTransaction() const { return !levels_.empty(); }
  int transactionDepth() const { return static_cast<int>(levels_.size()); }

  // Records that `table` was written; statements record their tables themselves, so this is for
  // writes the connection cannot see (none at present).
  void markChanged(std::string_view table);
  // The names of the tables written by the transactions committed since the last call.
  std::set<std::string> takeCommittedChanges();

  // Called with the text of every statement before it runs; an exception it throws fails that
  // statement. For tests that inject a failure.
  using StatementHook = std::function<void(std::string_view sql)>;
  void setStatementHook(StatementHook hook) { hook_ = std::move(hook); }

  // How many rows of `table` (in the main database) this connection has updated or deleted since
  // it was opened, whether or not those changes were later rolled back; inserts are not counted.
  // Deletions that conflict resolution (INSERT OR REPLACE) makes count too. Without the row hook
  // in the SQLite library it is always 0: a cache that relies on the count checks
  // tracksRowChanges() first.
  std::uint64_t rowsRewritten(std::string_view table);
  // Whether rowsRewritten follows the rows (the SQLite library reports each row change).
  static bool tracksRowChanges();

  // The object of type T kept with this connection, made (default-constructed) on first use and
  // destroyed with the connection.
  template <typename T>
  T& attachment();

 private:
  friend class TransactionGuard;
  struct Prepared;
  class Lease;

  Lease acquire(std::string_view sql);
  std::unique_ptr<Prepared> prepare(std::string_view sql, const char** tail);
  void run(Prepared& statement, const SqlArgs& args,
           const std::function<void(const SqlRow&)>* onRow,
           const std::function<void(const SqlCursor&)>* inPlace = nullptr);
  [[noreturn]] void fail(int rc, std::string_view sql) const;
  // Throws when a transaction of this connection is open but SQLite has rolled it back itself.
  void checkNotLost(std::string_view sql) const;
  void plain(const char* sql);  // BEGIN, COMMIT and the like, without the hook
  static int authorize(void* self, int action, const char* a1, const char* a2, const char* db,
                       const char* trigger);
  static void rowChanging(void* self, sqlite3* db, int op, const char* database, const char* table,
                          long long oldRowid, long long newRowid);

  // Transaction levels, driven by TransactionGuard.
  int beginLevel();
  void commitLevel(int level);
  void rollbackLevel(int level) noexcept;

  std::string path_;
  // Whether the open transaction defers its foreign-key checks (asked with a statement of its own,
  // never kept: the answer is compiled into it).
  bool foreignKeysDeferred();
  sqlite3* db_ = nullptr;
  StatementHook hook_;
  std::map<std::string, std::unique_ptr<Prepared>, std::less<>> cache_;
  std::set<std::string>* collecting_ = nullptr;
  std::vector<std::set<std::string>> levels_;  // tables written at each open level
  std::set<std::string> committed_;
  std::map<std::string, std::uint64_t, std::less<>> rewritten_;
  std::map<std::type_index, std::shared_ptr<void>> attachments_;
};

template <typename T>
T& Sql::attachment() {
  auto& slot = attachments_[std::type_index(typeid(T))];
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

// Begins a transaction (or a savepoint inside one). Only commit() keeps its writes: a failing
// commit rolls back and throws. A guard that goes out of scope without commit() rolls back, so a
// forgotten commit, an early return or an exception never saves half of the unit (and the
// destructor never throws).
class TransactionGuard {
 public:
  explicit TransactionGuard(Sql& sql);
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  void commit();
  void rollback() noexcept;

 private:
  Sql& sql_;
  int level_;
  bool done_ = false;
};

template <typename F>
auto Sql::transaction(F&& body) {
  TransactionGuard guard(*this);
  auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_invocable_v<F&, Sql&>) {
      return body(*this);
    } else {
      return body();
    }
  };
  using R = std::remove_cvref_t<decltype(call())>;
  if constexpr (std::is_void_v<R>) {
    call();
    guard.commit();
  } else {
    R result = call();
    guard.commit();
    return result;
  }
}

}  // namespace quenvar
