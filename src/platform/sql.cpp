#include "platform/sql.h"

#include "platform/sqlite_setup.h"

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

namespace quenvar {

namespace {

constexpr std::size_t kCacheLimit = 128;

std::string describe(int code, const char* message) {
  std::string text = message ? message : "unknown error";
  const char* name = sqlite3_errstr(code);
  text += " (SQLite ";
  text += std::to_string(code);
  if (name) {
    text += ": ";
    text += name;
  }
  text += ")";
  return text;
}

std::string savepointName(int level) { return "quenvar_level_" + std::to_string(level); }

RowReadError readError(std::string_view column, const std::string& what) {
  return RowReadError("column \"" + std::string(column) + "\": " + what);
}

}  // namespace

// ---- SqlError, SqlValue, SqlRow -------------------------------------------------------------

std::string likeContaining(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

SqlError::SqlError(int code, const std::string& message, std::string statement)
    : std::runtime_error(statement.empty() ? message : message + " while running: " + statement),
      code_(code),
      statement_(std::move(statement)) {}

std::int64_t SqlValue::asInteger() const {
  if (!isInteger()) throw RowReadError("expected an integer, got " + debugText());
  return std::get<std::int64_t>(value_);
}

double SqlValue::asReal() const {
  if (isInteger()) return static_cast<double>(std::get<std::int64_t>(value_));
  if (!isReal()) throw RowReadError("expected a real number, got " + debugText());
  return std::get<double>(value_);
}

const std::string& SqlValue::asText() const {
  if (!isText()) throw RowReadError("expected text, got " + debugText());
  return std::get<std::string>(value_);
}

const SqlValue::Blob& SqlValue::asBlob() const {
  if (!isBlob()) throw RowReadError("expected a blob, got " + debugText());
  return std::get<Blob>(value_);
}

std::string SqlValue::debugText() const {
  switch (value_.index()) {
    case 0:
      return "NULL";
    case 1:
      return std::to_string(std::get<std::int64_t>(value_));
    case 2: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(value_));
      return buf;
    }
    case 3: {
      std::string out = "'";
      for (char c : std::get<std::string>(value_)) {
        out += c;
        if (c == '\'') out += '\'';
      }
      return out + "'";
    }
    default: {
      static const char* hex = "0123456789abcdef";
      std::string out = "x'";
      for (std::uint8_t b : std::get<Blob>(value_)) {
        out += hex[b >> 4];
        out += hex[b & 15];
      }
      return out + "'";
    }
  }
}

const SqlValue* SqlRow::find(std::string_view column) const {
  const auto& names = *names_;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == column) return &values_[i];
  }
  return nullptr;
}

const SqlValue& SqlRow::at(std::string_view column) const {
  const SqlValue* value = find(column);
  if (!value) throw readError(column, "not in the result");
  return *value;
}

std::optional<std::string> SqlRow::optionalText(std::string_view column) const {
  const SqlValue& value = at(column);
  switch (value.variant().index()) {
    case 0:
      return std::nullopt;
    case 1:
      return std::to_string(value.asInteger());
    case 2: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", value.asReal());
      return std::string(buf);
    }
    case 3:
      return value.asText();
    default: {
      const auto& blob = value.asBlob();
      return std::string(blob.begin(), blob.end());
    }
  }
}

std::string SqlRow::text(std::string_view column) const {
  auto value = optionalText(column);
  if (!value) throw readError(column, "is NULL");
  return std::move(*value);
}

namespace {

std::optional<std::int64_t> integerOf(const SqlValue& value, std::string_view column) {
  if (value.isNull()) return std::nullopt;
  if (value.isInteger()) return value.asInteger();
  if (value.isReal()) {
    double d = value.asReal();
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18) {
      throw readError(column, "real " + value.debugText() + " does not fit an integer");
    }
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (value.isText()) {
    const std::string& text = value.asText();
    std::int64_t out = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || ptr != end || begin == end) {
      throw readError(column, "text " + value.debugText() + " is not an integer");
    }
    return out;
  }
  throw readError(column, "a blob is not an integer");
}

// One column of the current row of a stepped statement as a value.
SqlValue columnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return SqlValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, i));
      std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
      return SqlValue(SqlValue::Blob(data, data + size));
    }
    default:
      return SqlValue();
  }
}

}  // namespace

std::optional<std::int64_t> SqlRow::optionalInteger(std::string_view column) const {
  return integerOf(at(column), column);
}

std::int64_t SqlRow::integer(std::string_view column) const {
  auto value = optionalInteger(column);
  if (!value) throw readError(column, "is NULL");
  return *value;
}

std::optional<bool> SqlRow::optionalBoolean(std::string_view column) const {
  auto value = optionalInteger(column);
  if (!value) return std::nullopt;
  return *value != 0;
}

bool SqlRow::boolean(std::string_view column) const { return integer(column) != 0; }

double SqlRow::real(std::string_view column) const {
  const SqlValue& value = at(column);
  if (value.isNull()) throw readError(column, "is NULL");
  return value.asReal();
}

// ---- prepared statements ----------------------------------------------------------------------

struct Sql::Prepared {
  sqlite3_stmt* statement = nullptr;
  std::string text;
  std::set<std::string> writes;  // tables the statement may write
  bool inUse = false;
  ~Prepared() { sqlite3_finalize(statement); }
};

// A prepared statement lent to one run; given back to the cache (reset) when done.
class Sql::Lease {
 public:
  Lease(Prepared* cached, std::unique_ptr<Prepared> owned)
      : cached_(cached), owned_(std::move(owned)) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    Prepared* p = get();
    if (!p) return;
    sqlite3_reset(p->statement);
    sqlite3_clear_bindings(p->statement);
    if (cached_) cached_->inUse = false;
    // A private copy (owned_) is finalised with the lease.
  }
  Prepared* get() const { return cached_ ? cached_ : owned_.get(); }

 private:
  Prepared* cached_;
  std::unique_ptr<Prepared> owned_;
};

int SqlCursor::index(std::string_view column) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == column) return static_cast<int>(i);
  }
  throw readError(column, "not in the result");
}

std::optional<std::int64_t> SqlCursor::optionalInteger(std::string_view column) const {
  const int i = index(column);
  if (sqlite3_column_type(statement_, i) == SQLITE_INTEGER) {
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, i));
  }
  return integerOf(columnValue(statement_, i), column);
}

std::int64_t SqlCursor::integer(std::string_view column) const {
  auto value = optionalInteger(column);
  if (!value) throw readError(column, "is NULL");
  return *value;
}

std::optional<std::string_view> SqlCursor::optionalText(std::string_view column) const {
  const int i = index(column);
  switch (sqlite3_column_type(statement_, i)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_TEXT:
      return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement_, i)),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
    default:
      throw readError(column, "is not stored as text");
  }
}

std::string_view SqlCursor::text(std::string_view column) const {
  auto value = optionalText(column);
  if (!value) throw readError(column, "is NULL");
  return *value;
}

void configureSqliteOnce() {
  // Savepoint and statement journals (the pages a savepoint or a statement changes, kept to roll
  // it back) stay in memory up to 1 MiB, where SQLite writes them to a temporary file past
  // 64 KiB: a row of a long import, a savepoint of its own inside one transaction, journals tens
  // of pages, which a file took in a hundred writes a row. SQLite takes the journal's memory in
  // one block of this size at the statement's first changed page, and every statement with a
  // trigger in a transaction has one: 8 MiB made each of them map and clear a block of its own
  // under AddressSanitizer (two thirds of the time of the posting tests). A journal that outgrows
  // it goes on in its file, written a block at a time: through registerWholeWrites, whose pieces
  // the Unix file layer takes whole.
  //
  // SQLite's count of the memory it holds is off: it takes a process-wide mutex around every
  // allocation and free, which every thread's connection then waits on (a long import's rows and
  // the screens' reads at once), and nothing here reads the count or sets a heap limit by it.
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 1 << 20);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    registerWholeWrites();  // starts SQLite: after its settings
  });
}

Sql::Sql(const std::string& path, OpenMode mode) : path_(path) {
  // A connection is used by one thread at a time (see sql.h): SQLite need not take its mutex
  // around every call, which cost a pull several per cent of its time.
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::readWriteCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case OpenMode::readWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case OpenMode::readOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
  }
  configureSqliteOnce();
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? describe(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_))
                              : describe(rc, sqlite3_errstr(rc));
    int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(code, "cannot open the database \"" + path + "\": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  // Double-quoted text in queries is an identifier, never a string literal.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_set_authorizer(db_, &Sql::authorize, this);
#ifdef QUENVAR_SQLITE_PREUPDATE_HOOK
  sqlite3_preupdate_hook(db_, &Sql::rowChanging, this);
#endif
}

Sql::~Sql() {
  if (!levels_.empty()) rollbackLevel(1);
  cache_.clear();
  sqlite3_close_v2(db_);
}

int Sql::authorize(void* self, int action, const char* a1, const char*, const char*, const char*) {
  auto* sql = static_cast<Sql*>(self);
  if (sql->collecting_ && a1 &&
      (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE)) {
    std::string_view table(a1);
    if (table.substr(0, 7) != "sqlite_") sql->collecting_->insert(std::string(table));
  }
  return SQLITE_OK;
}

void Sql::rowChanging(void* self, sqlite3*, int op, const char* database, const char* table,
                      long long, long long) {
  if (op == SQLITE_INSERT || !table || !database || std::string_view(database) != "main") return;
  auto& counts = static_cast<Sql*>(self)->rewritten_;
  auto it = counts.find(std::string_view(table));
  if (it == counts.end()) it = counts.emplace(table, 0).first;
  ++it->second;
}

bool Sql::tracksRowChanges() {
#ifdef QUENVAR_SQLITE_PREUPDATE_HOOK
  return true;
#else
  return false;
#endif
}

std::uint64_t Sql::rowsRewritten(std::string_view table) {
  if (!tracksRowChanges()) return 0;
  auto it = rewritten_.find(table);
  return it == rewritten_.end() ? 0 : it->second;
}

void Sql::fail(int rc, std::string_view sql) const {
  int code = db_ ? sqlite3_extended_errcode(db_) : rc;
  if ((code & 0xff) != (rc & 0xff)) code = rc;
  const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  throw SqlError(code, describe(code, message), std::string(sql));
}

std::unique_ptr<Sql::Prepared> Sql::prepare(std::string_view sql, const char** tail) {
  auto prepared = std::make_unique<Prepared>();
  collecting_ = &prepared->writes;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &prepared->statement, tail);
  collecting_ = nullptr;
  if (rc != SQLITE_OK) fail(rc, sql);
  if (prepared->statement) prepared->text = sqlite3_sql(prepared->statement);
  return prepared;
}

Sql::Lease Sql::acquire(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second->inUse) {
    it->second->inUse = true;
    return Lease(it->second.get(), nullptr);
  }
  const char* tail = nullptr;
  auto prepared = prepare(sql, &tail);
  if (!prepared->statement) throw SqlError(0, "empty statement", std::string(sql));
  if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    throw SqlError(0, "only one statement may be run at a time; use executeScript",
                   std::string(sql));
  }
  prepared->text = std::string(sql);
  if (it == cache_.end()) {
    if (cache_.size() >= kCacheLimit) {
      for (auto i = cache_.begin(); i != cache_.end();) {
        i = i->second->inUse ? std::next(i) : cache_.erase(i);
      }
    }
    prepared->inUse = true;
    Prepared* raw = prepared.get();
    cache_.emplace(std::string(sql), std::move(prepared));
    return Lease(raw, nullptr);
  }
  // The cached one is busy (a statement run from inside forEach): use a private copy.
  return Lease(nullptr, std::move(prepared));
}

void Sql::checkNotLost(std::string_view sql) const {
  if (levels_.empty() || !sqlite3_get_autocommit(db_)) return;
  throw SqlError(SQLITE_ABORT_ROLLBACK,
                 "the transaction was rolled back after an earlier error in it; nothing more of "
                 "it runs",
                 std::string(sql));
}

void Sql::run(Prepared& p, const SqlArgs& args, const std::function<void(const SqlRow&)>* onRow,
              const std::function<void(const SqlCursor&)>* inPlace) {
  // Run in autocommit, the statement would be saved on its own, apart from its unit.
  checkNotLost(p.text);
  if (hook_) hook_(p.text);
  sqlite3_stmt* st = p.statement;
  int expected = sqlite3_bind_parameter_count(st);
  if (static_cast<int>(args.size()) != expected) {
    throw SqlError(0,
                   "the statement takes " + std::to_string(expected) + " arguments, " +
                       std::to_string(args.size()) + " given",
                   p.text);
  }
  // Texts and blobs are bound in place, not copied: the arguments outlive the run, and the
  // lease resets the statement and clears its bindings before the caller gets them back.
  for (int i = 0; i < expected; ++i) {
    const SqlValue& value = args[static_cast<std::size_t>(i)];
    int rc = SQLITE_OK;
    switch (value.variant().index()) {
      case 0:
        rc = sqlite3_bind_null(st, i + 1);
        break;
      case 1:
        rc = sqlite3_bind_int64(st, i + 1, std::get<std::int64_t>(value.variant()));
        break;
      case 2:
        rc = sqlite3_bind_double(st, i + 1, std::get<double>(value.variant()));
        break;
      case 3: {
        const auto& s = std::get<std::string>(value.variant());
        rc = sqlite3_bind_text64(st, i + 1, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      default: {
        const auto& b = std::get<SqlValue::Blob>(value.variant());
        rc = sqlite3_bind_blob64(st, i + 1, b.data(), b.size(), SQLITE_STATIC);
        break;
      }
    }
    if (rc != SQLITE_OK) fail(rc, p.text);
  }

  sqlite3_int64 before = sqlite3_total_changes64(db_);
  std::shared_ptr<std::vector<std::string>> names;
  for (;;) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      sqlite3_reset(st);
      // SQLite may have rolled the whole transaction back (disk full, I/O error, an
      // interruption); the levels that are still open then only wait for their guards to unwind,
      // and checkNotLost refuses everything else of them.
      fail(rc, p.text);
    }
    if (!onRow && !inPlace) continue;
    int count = sqlite3_column_count(st);
    if (!names) {
      names = std::make_shared<std::vector<std::string>>();
      names->reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(st, i);
        names->emplace_back(name ? name : "");
      }
    }
    if (inPlace) {
      (*inPlace)(SqlCursor(st, *names));
      continue;
    }
    std::vector<SqlValue> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(columnValue(st, i));
    (*onRow)(SqlRow(names, std::move(values)));
  }
  if (!p.writes.empty() && sqlite3_total_changes64(db_) != before) {
    for (const auto& table : p.writes) markChanged(table);
  }
}

int Sql::execute(std::string_view sql, const SqlArgs& args) {
  Lease lease = acquire(sql);
  run(*lease.get(), args, nullptr);
  return sqlite3_changes(db_);
}

void Sql::executeScript(std::string_view sql) {
  std::string text(sql);
  const char* next = text.c_str();
  const char* end = text.c_str() + text.size();
  while (next < end) {
    const char* tail = nullptr;
    auto prepared = prepare(std::string_view(next, static_cast<std::size_t>(end - next)), &tail);
    if (!prepared->statement) break;  // only blanks and comments were left
    run(*prepared, {}, nullptr);
    next = tail ? tail : end;
  }
}

void Sql::forEach(std::string_view sql, const SqlArgs& args,
                  const std::function<void(const SqlRow&)>& onRow) {
  Lease lease = acquire(sql);
  run(*lease.get(), args, &onRow);
}

void Sql::forEachInPlace(std::string_view sql, const SqlArgs& args,
                         const std::function<void(const SqlCursor&)>& onRow) {
  Lease lease = acquire(sql);
  run(*lease.get(), args, nullptr, &onRow);
}

std::vector<SqlRow> Sql::select(std::string_view sql, const SqlArgs& args) {
  std::vector<SqlRow> rows;
  std::function<void(const SqlRow&)> collect = [&rows](const SqlRow& row) { rows.push_back(row); };
  forEach(sql, args, collect);
  return rows;
}

std::optional<SqlRow> Sql::selectOptional(std::string_view sql, const SqlArgs& args) {
  auto rows = select(sql, args);
  if (rows.size() > 1) {
    throw SqlError(0, "expected at most one row, got " + std::to_string(rows.size()),
                   std::string(sql));
  }
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

SqlRow Sql::selectSingle(std::string_view sql, const SqlArgs& args) {
  auto row = selectOptional(sql, args);
  if (!row) throw SqlError(0, "expected one row, got none", std::string(sql));
  return std::move(*row);
}

std::int64_t Sql::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Sql::totalChanges() const { return sqlite3_total_changes64(db_); }

// SQLite sets the flag while it compiles the pragma; running it also marks every prepared
// statement of the connection as due to be compiled again (as any flag pragma does), which a
// caller that defers the checks of each transaction it writes would pay for every time. So the
// pragma is compiled and not run, and run only when compiling it did not set the flag. Asking
// for the flag compiles its value into the statement: that statement is never kept.
bool Sql::foreignKeysDeferred() {
  constexpr const char* kQuery = "PRAGMA defer_foreign_keys";
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, kQuery, -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  const bool on = rc == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0;
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW) fail(rc, kQuery);
  return on;
}

void Sql::deferForeignKeys() {
  constexpr const char* kSet = "PRAGMA defer_foreign_keys = ON";
  if (foreignKeysDeferred()) return;
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db_, kSet, -1, &statement, nullptr);
  sqlite3_finalize(statement);
  if (rc != SQLITE_OK) fail(rc, kSet);
  if (!foreignKeysDeferred()) execute(kSet);
}

bool Sql::foreignKeysUnresolved() const {
  int current = 0;
  int highest = 0;
  const int rc = sqlite3_db_status(db_, SQLITE_DBSTATUS_DEFERRED_FKS, &current, &highest, 0);
  return rc == SQLITE_OK && current != 0;
}

void Sql::undeferForeignKeys() {
  if (foreignKeysDeferred()) execute("PRAGMA defer_foreign_keys = OFF");
}

bool Sql::checkpoint() {
  int logFrames = -1;
  int copiedFrames = -1;
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (rc != SQLITE_OK) fail(rc, "PRAGMA wal_checkpoint(PASSIVE)");
  return logFrames >= 0 && copiedFrames == logFrames;
}

int Sql::userVersion() {
  return static_cast<int>(selectSingle("PRAGMA user_version").integer("user_version"));
}

// ---- change tracking --------------------------------------------------------------------------

void Sql::markChanged(std::string_view table) {
  if (levels_.empty()) {
    committed_.insert(std::string(table));
  } else {
    levels_.back().insert(std::string(table));
  }
}

std::set<std::string> Sql::takeCommittedChanges() { return std::exchange(committed_, {}); }

// ---- transactions -----------------------------------------------------------------------------

void Sql::plain(const char* sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : "";
    sqlite3_free(error);
    int code = sqlite3_extended_errcode(db_);
    throw SqlError(code, describe(code, message.c_str()), sql);
  }
}

int Sql::beginLevel() {
  int level = static_cast<int>(levels_.size()) + 1;
  if (level == 1) {
    if (!sqlite3_get_autocommit(db_)) {
      throw SqlError(0, "a transaction begun outside Sql::transaction is still open");
    }
    plain("BEGIN IMMEDIATE");
  } else {
    // A savepoint outside a transaction would begin a new one of its own.
    checkNotLost("SAVEPOINT");
    plain(("SAVEPOINT " + savepointName(level)).c_str());
  }
  levels_.emplace_back();
  return level;
}

void Sql::commitLevel(int level) {
  if (level != static_cast<int>(levels_.size())) {
    throw std::logic_error("transactions must end in the reverse order of their beginning");
  }
  if (sqlite3_get_autocommit(db_)) {
    // SQLite ended the transaction itself after an error inside it.
    rollbackLevel(level);
    throw SqlError(0, "the transaction was rolled back after an earlier error in it");
  }
  try {
    if (level == 1) {
      plain("COMMIT");
    } else {
      plain(("RELEASE " + savepointName(level)).c_str());
    }
  } catch (...) {
    // A failed COMMIT (a deferred foreign key, a full disk) leaves the transaction open.
    rollbackLevel(level);
    throw;
  }
  std::set<std::string> written = std::move(levels_.back());
  levels_.pop_back();
  if (levels_.empty()) {
    committed_.merge(written);
  } else {
    levels_.back().merge(written);
  }
}

void Sql::rollbackLevel(int level) noexcept {
  while (static_cast<int>(levels_.size()) > level) rollbackLevel(static_cast<int>(levels_.size()));
  if (static_cast<int>(levels_.size()) < level) return;
  if (!sqlite3_get_autocommit(db_)) {
    if (level == 1) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
      std::string name = savepointName(level);
      sqlite3_exec(db_, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr,
                   nullptr);
    }
  }
  levels_.pop_back();
}

TransactionGuard::TransactionGuard(Sql& sql) : sql_(sql), level_(sql.beginLevel()) {}

TransactionGuard::~TransactionGuard() { rollback(); }

void TransactionGuard::commit() {
  if (done_) return;
  done_ = true;
  sql_.commitLevel(level_);
}

void TransactionGuard::rollback() noexcept {
  if (done_) return;
  done_ = true;
  sql_.rollbackLevel(level_);
}

}  // namespace quenvar
