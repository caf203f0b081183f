#include "backup/backup_schema.h"

#include "database/tables.h"
#include "platform/sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace quenvar {

namespace {

// table_xinfo also lists generated and hidden columns, which table_info leaves out; without them
// such a column would pass unseen.
constexpr std::string_view kColumns =
    "SELECT name, type, \"notnull\" AS not_null, dflt_value, pk, hidden "
    "FROM pragma_table_xinfo(?)";
constexpr std::string_view kIndexes =
    "SELECT name, \"unique\" AS is_unique, origin, partial FROM pragma_index_list(?)";
// "key = 1" drops the rowid SQLite appends to an index: its cid is -1, so indexColumns would take
// an ordinary index for one on an expression.
constexpr std::string_view kIndexColumns =
    "SELECT cid, name, \"desc\" AS descending, coll FROM pragma_index_xinfo(?) WHERE key = 1 "
    "ORDER BY seqno";
constexpr std::string_view kForeignKeys =
    "SELECT \"table\" AS target, \"from\" AS source, \"to\" AS target_column, on_update, "
    "on_delete, match FROM pragma_foreign_key_list(?)";
// A temporary table of the same name would be listed too, hence the schema condition.
constexpr std::string_view kTableKind =
    "SELECT type, wr, strict FROM pragma_table_list(?) WHERE schema = 'main'";
constexpr std::string_view kStoredSql =
    "SELECT sql FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE";

// The defaulted comparison covers all fields, so a field added here tightens what compareTable
// accepts.
struct Column {
  std::string type;
  std::int64_t notNull = 0;
  std::optional<std::string> defaultText;
  std::int64_t keyPlace = 0;
  std::int64_t hidden = 0;
  std::string collation;
  bool operator==(const Column&) const = default;
};

std::string optionalValueText(const SqlRow& row, std::string_view column) {
  const SqlValue& value = row.at(column);
  return value.isNull() ? std::string() : value.debugText();
}

std::map<std::string, Column> columnsOf(Sql& sql, const std::string& table) {
  std::map<std::string, Column> columns;
  for (const SqlRow& row : sql.select(kColumns, {table})) {
    Column column;
    column.type = row.optionalText("type").value_or(std::string());
    column.notNull = row.integer("not_null");
    if (!row.at("dflt_value").isNull()) column.defaultText = optionalValueText(row, "dflt_value");
    column.keyPlace = row.integer("pk");
    column.hidden = row.integer("hidden");
    const std::string name = row.text("name");
    const char* collation = nullptr;
    if (column.hidden == 0 &&
        sqlite3_table_column_metadata(sql.handle(), "main", table.c_str(), name.c_str(), nullptr,
                                      &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
        collation) {
      column.collation = collation;
    }
    columns.emplace(name, std::move(column));
  }
  return columns;
}

// An index's key columns with their collations and order; "<expr>" for an expression.
std::string indexColumns(Sql& sql, const std::string& index, bool& expression) {
  // `expression` is set but never cleared here, so the caller passes it in as false.
  std::string out;
  for (const SqlRow& row : sql.select(kIndexColumns, {index})) {
    if (row.integer("cid") < 0) expression = true;
    out += row.optionalText("name").value_or("<expr>") + " " +
           row.optionalText("coll").value_or(std::string()) + " " +
           std::to_string(row.integer("descending")) + ", ";
  }
  return out;
}

std::optional<std::string> storedSql(Sql& sql, std::string_view type, const std::string& name) {
  const auto row = sql.selectOptional(kStoredSql, {std::string(type), name});
  return row ? row->optionalText("sql") : std::nullopt;
}

struct MadeIndex {
  std::string statement;  // as stored
  bool plain = false;     // not UNIQUE, no WHERE, named columns only
};

struct Indexes {
  // A multiset, since constraint indexes get their names from SQLite and are compared by content
  // alone.
  std::multiset<std::string> keys;            // primary key and UNIQUE constraints
  std::map<std::string, MadeIndex> made;      // CREATE INDEX, by name
};

Indexes indexesOf(Sql& sql, const std::string& table) {
  Indexes out;
  for (const SqlRow& row : sql.select(kIndexes, {table})) {
    const std::string origin = row.text("origin");
    const std::string name = row.text("name");
    bool expression = false;
    const std::string columns = indexColumns(sql, name, expression);
    // Origin "c" is a CREATE INDEX; the others, "u" and "pk", come from constraints and have no
    // statement of their own to compare.
    if (origin == "c") {
      out.made.emplace(name, MadeIndex{storedSql(sql, "index", name).value_or(std::string()),
                                       row.integer("is_unique") == 0 &&
                                           row.integer("partial") == 0 && !expression});
      continue;
    }
    // UNIQUE(name) with the default collation becomes "u 1 0 (name BINARY 0, )". An INTEGER
    // PRIMARY KEY of a rowid table has no index and so no entry; the column's keyPlace covers it.
    out.keys.insert(origin + " " + std::to_string(row.integer("is_unique")) + " " +
                    std::to_string(row.integer("partial")) + " (" + columns + ")");
  }
  return out;
}

// With `onlyColumns`, keys whose source column is not in that map are left out. A key that names
// no target column gets an empty text there.
std::multiset<std::string> foreignKeysOf(Sql& sql, const std::string& table,
                                         const std::map<std::string, Column>* onlyColumns) {
  std::multiset<std::string> out;
  for (const SqlRow& row : sql.select(kForeignKeys, {table})) {
    const std::string source = row.text("source");
    if (onlyColumns && !onlyColumns->count(source)) continue;
    out.insert(row.text("target") + "|" + source + "|" + optionalValueText(row, "target_column") +
               "|" + row.text("on_update") + "|" + row.text("on_delete") + "|" + row.text("match"));
  }
  return out;
}

std::string tableKindOf(Sql& sql, const std::string& table) {
  const auto row = sql.selectOptional(kTableKind, {table});
  if (!row) return {};
  return row->text("type") + " " + std::to_string(row->integer("wr")) + " " +
         std::to_string(row->integer("strict"));
}

// Bytes from 0x80 up belong to identifiers in SQLite. The cast matters: std::isalnum is undefined
// for a negative char.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// Skips a quoted text, identifier or comment starting at `i`, copying what it skipped (not the
// comment) to `out` when given; false when nothing starts there.
bool skipQuotedOrComment(std::string_view text, std::size_t& i, std::string* out) {
  // Needs `i` below text.size(). Text left open runs to the end of the input.
  const char c = text[i];
  const auto copy = [&](std::size_t from, std::size_t to) {
    if (out) out->append(text.substr(from, to - from));
  };
  if (c == '\'' || c == '"' || c == '`' || c == '[') {
    const char close = c == '[' ? ']' : c;
    std::size_t j = i + 1;
    for (;; ++j) {
      if (j >= text.size()) break;
      if (text[j] == close) {
        // A doubled quote stays inside the text: for 'a''b' the scan passes the pair and ends
        // after six characters. "]" has no such escape.
        if (close != ']' && j + 1 < text.size() && text[j + 1] == close) {
          ++j;
          continue;
        }
        break;
      }
    }
    const std::size_t end = std::min(j + 1, text.size());
    copy(i, end);
    i = end;
    return true;
  }
  if (text.substr(i, 2) == "--") {
    const std::size_t end = text.find('\n', i);
    i = end == std::string_view::npos ? text.size() : end + 1;
    return true;
  }
  if (text.substr(i, 2) == "/*") {
    const std::size_t end = text.find("*/", i + 2);
    i = end == std::string_view::npos ? text.size() : end + 2;
    return true;
  }
  return false;
}

// The CHECK constraints of a CREATE TABLE statement, each as its parenthesised expression without
// the blanks and comments outside quotes.
std::multiset<std::string> checksOf(std::string_view text) {
  std::multiset<std::string> checks;
  std::size_t i = 0;
  while (i < text.size()) {
    // Quoted parts go first, so a column named "check" or a default text containing CHECK is not
    // taken for a constraint.
    if (skipQuotedOrComment(text, i, nullptr)) continue;
    if (!isWordByte(text[i])) {
      ++i;
      continue;
    }
    // The whole word is taken, so "checked" or "my_check" does not match.
    std::size_t end = i;
    while (end < text.size() && isWordByte(text[end])) ++end;
    std::string word(text.substr(i, end - i));
    i = end;
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (word != "CHECK") continue;
    std::string expression;
    int depth = 0;
    // "CHECK ( kind IN ('a b', 'c') )" gives "(kindIN('a b','c'))": the depth goes 1, 2, 1, 0 and
    // the loop ends. Parentheses within quotes are copied by the skip and never counted.
    while (i < text.size()) {
      if (skipQuotedOrComment(text, i, &expression)) continue;
      const char c = text[i++];
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      expression += c;
      if (c == '(') ++depth;
      if (c == ')' && --depth <= 0) break;
    }
    checks.insert(expression);
  }
  return checks;
}

// The program's tables as they are made today, with their indexes, in a database in memory.
class OwnTables {
 public:
  OwnTables() : sql_(":memory:") {
    for (const TableSpec* spec : allTableSpecs()) {
      sql_.executeScript(spec->createStatement());
      for (const IndexSpec& index : spec->indexes) {
        sql_.execute(spec->createIndexStatement(index));
      }
    }
  }
  Sql& sql() { return sql_; }

 private:
  Sql sql_;
};

// Gives the first difference found, beginning with the table's name, or none when the backup's
// table is acceptable.
std::optional<std::string> compareTable(Sql& backup, Sql& own, const TableSpec& spec,
                                        int version) {
  const std::string& table = spec.sqlName;
  const auto differs = [&table](const std::string& what) {
    return std::optional<std::string>(table + ": " + what);
  };
  if (tableKindOf(backup, table) != tableKindOf(own, table)) {
    return differs("another kind of table");
  }
  // Columns that a later version added to a table that existed before may be missing.
  const bool upgradedInPlace = version > 0 && spec.addedInVersion <= version;
  const std::map<std::string, Column> theirs = columnsOf(backup, table);
  const std::map<std::string, Column> ours = columnsOf(own, table);
  for (const auto& [name, column] : theirs) {
    const auto found = ours.find(name);
    if (found == ours.end()) return differs("a column \"" + name + "\" of its own");
    if (!(found->second == column)) return differs("column \"" + name + "\" defined otherwise");
  }
  for (const ColumnSpec& column : spec.columns) {
    if (theirs.count(column.sqlName)) continue;
    // For a table of version 2 with a column added in 5, a backup of version 4 may lack the
    // column, one of version 5 may not. With version 0 no column may be missing.
    const bool addedLater = upgradedInPlace && column.addedInVersion > version;
    if (!addedLater) return differs("column \"" + column.sqlName + "\" missing");
  }

  const Indexes theirIndexes = indexesOf(backup, table);
  const Indexes ownIndexes = indexesOf(own, table);
  // No allowance for older versions here: a key or UNIQUE constraint added to an existing table
  // would make its earlier backups differ.
  if (theirIndexes.keys != ownIndexes.keys) return differs("other keys");
  for (const auto& [name, index] : theirIndexes.made) {
    const auto found = ownIndexes.made.find(name);
    const bool ownIndex =
        found != ownIndexes.made.end() && found->second.statement == index.statement;
    // A UNIQUE, partial or expression index passes when name and stored statement equal ours to
    // the letter, so rewording such a statement refuses backups holding the old wording. Indexes
    // the backup lacks are not reported.
    if (!ownIndex && !index.plain) return differs("index \"" + name + "\" of its own");
  }

  // Our keys are narrowed to the columns the backup has; otherwise a column allowed to be missing
  // would fail here through its foreign key.
  if (foreignKeysOf(backup, table, nullptr) != foreignKeysOf(own, table, &theirs)) {
    return differs("other foreign keys");
  }
  const std::multiset<std::string> theirChecks =
      checksOf(storedSql(backup, "table", table).value_or(std::string()));
  const std::multiset<std::string> ownChecks =
      checksOf(storedSql(own, "table", table).value_or(std::string()));
  // Theirs must be contained in ours, repeats counted; ours may have more, such as the checks of
  // later columns. std::includes needs sorted ranges, which a multiset gives.
  if (!std::includes(ownChecks.begin(), ownChecks.end(), theirChecks.begin(),
                     theirChecks.end())) {
    return differs("a CHECK constraint of its own");
  }
  return std::nullopt;
}

// sqlite_master also files virtual tables under "table"; one bearing a program table's name is
// caught by the kind comparison in compareTable.
bool holdsTable(Sql& sql, const std::string& name) {
  return sql.selectOptional(kStoredSql, {std::string("table"), name}).has_value();
}

}  // namespace

std::optional<std::string> differenceFromOwnTables(Sql& backup, int version) {
  OwnTables own;
  for (const TableSpec* spec : allTableSpecs()) {
    // An absent table is no difference, and tables outside allTableSpecs are not looked at, so an
    // empty answer does not mean the backup is complete.
    if (!holdsTable(backup, spec->sqlName)) continue;
    if (auto difference = compareTable(backup, own.sql(), *spec, version)) return difference;
  }
  return std::nullopt;
}

}  // namespace quenvar
