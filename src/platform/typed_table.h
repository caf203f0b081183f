// Typed tables: the generic half of the table layer. The per-table half (row type, value-set type,
// table description) is generated from one declaration per table (src/database/generator/).
//
// - TableSpec / ColumnSpec describe a table: columns in order with kind, nullability, default,
//   constraint and length bounds, keys, table constraints and plain indexes; createStatement()
//   writes its CREATE TABLE statement and createIndexStatement() those of its indexes.
// - Value<T> is one entry of a value set: absent, or given (a given null clears a nullable column).
// - ColumnMap binds SQL column names to values, in column order.
// - Validation before a write (validateColumns): a given null for a column that is not nullable,
//   a text outside its length bounds (counted in UTF-16 code units), and, for an insert, a
//   required column left absent, are refused with InvalidDataError before any SQL runs.
// - TypedTable<Row, Companion> holds the typed statements: select, insert (plain, or-replace,
//   or-ignore, with RETURNING), batches of inserts, upserts, partial updates, whole-row replace
//   and deletes. Filters are Where clauses: a constant SQL text with "?" placeholders and bound
//   arguments, or equals() over named columns (checked against the table's columns).
// - Every statement runs on the Sql given, so a job or a transaction groups them as it likes.
#pragma once

#include "platform/date_time.h"
#include "platform/sql.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quenvar {

// ---- values of a value set --------------------------------------------------------------------

template <typename T>
class Value {
 public:
  Value() = default;  // absent
  template <typename U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Value>)
      Value(U&& value)
      : value_(std::in_place, std::forward<U>(value)) {}  // NOLINT: given

  static Value absent() { return Value(); }
  bool present() const { return value_.has_value(); }
  const T& value() const {
    if (!value_) throw std::logic_error("Value.absent() has no value");
    return *value_;
  }
  bool operator==(const Value& other) const = default;

 private:
  std::optional<T> value_;
};

// ---- table descriptions -----------------------------------------------------------------------

enum class ColumnKind { text, integer, boolean, dateTime, enumeration };

struct ColumnSpec {
  std::string sqlName;
  std::string fieldName;
  ColumnKind kind = ColumnKind::text;
  bool nullable = false;
  std::optional<std::string> defaultLiteral;  // SQL literal: 1, 'local'
  std::string constraint;                     // UNIQUE, REFERENCES t (id), CHECK (...)
  std::optional<int> minLength;               // UTF-16 code units, checked before writing
  std::optional<int> maxLength;
  bool requiredOnInsert = false;  // not nullable and no default
  int addedInVersion = 0;         // schema version that added the column (0: with its table)

  const char* sqlType() const;
  // "name" TYPE NULL|NOT NULL[ DEFAULT literal][ constraint]
  std::string definition() const;
};

// A plain index of a table.
struct IndexSpec {
  std::string name;
  std::vector<std::string> columns;
  int addedInVersion = 0;  // schema version that added it to an existing table (0: with its table)
  std::string where;       // condition of a partial index; empty for an index of every row
};

struct TableSpec {
  std::string sqlName;
  std::string descriptionName;  // LocalBusinesses
  std::string getterName;       // localBusinesses
  std::string rowName;          // LocalBusiness
  std::string companionName;    // LocalBusinessesCompanion; empty when the table has none
  int addedInVersion = 1;
  std::vector<ColumnSpec> columns;
  std::vector<std::string> primaryKey;
  std::vector<std::vector<std::string>> uniqueKeys;
  std::vector<std::string> customConstraints;
  std::vector<IndexSpec> indexes;

  const ColumnSpec* column(std::string_view sqlName) const;
  const ColumnSpec& requireColumn(std::string_view sqlName) const;  // logic_error when unknown
  // CREATE TABLE IF NOT EXISTS "t" (columns, PRIMARY KEY (...), UNIQUE (...), constraints);
  std::string createStatement() const;
  // ALTER TABLE "t" ADD COLUMN <definition>;
  std::string addColumnStatement(std::string_view column) const;
  // CREATE INDEX IF NOT EXISTS "i" ON "t" ("a", "b");
  std::string createIndexStatement(const IndexSpec& index) const;
};

// "name" with inner quotes doubled.
std::string quoteIdentifier(std::string_view name);
// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16Length(std::string_view utf8);

// ---- column maps and validation ---------------------------------------------------------------

struct ColumnMap {
  std::vector<std::pair<std::string, SqlValue>> entries;

  void add(std::string column, SqlValue value) {
    entries.emplace_back(std::move(column), std::move(value));
  }
  const SqlValue* find(std::string_view column) const;
  bool empty() const { return entries.empty(); }
  std::size_t size() const { return entries.size(); }
  bool operator==(const ColumnMap& other) const = default;
  std::size_t hash() const;
};

struct ValidationFailure {
  enum class Reason { notNullable, tooShort, tooLong, requiredButAbsent };
  std::string field;  // the column's field name
  Reason reason;
  int bound = 0;  // the minimum or maximum length for tooShort / tooLong

  std::string describe() const;
  bool operator==(const ValidationFailure& other) const = default;
};

// A write refused before any SQL ran. The message names the value set (its text form) and each
// failing field with its reason.
class InvalidDataError : public std::runtime_error {
 public:
  InvalidDataError(const std::string& valueSetText, std::vector<ValidationFailure> failures);
  const std::vector<ValidationFailure>& failures() const { return failures_; }

 private:
  std::vector<ValidationFailure> failures_;
};

std::vector<ValidationFailure> validateColumns(const TableSpec& spec, const ColumnMap& columns,
                                               bool isInserting);

// ---- filters ----------------------------------------------------------------------------------

struct Where {
  std::string sql;  // a constant condition with "?" placeholders; empty selects every row
  SqlArgs args;

  static Where all() { return {}; }
  Where operator&&(const Where& other) const;
};

enum class InsertMode { insert, insertOrReplace, insertOrIgnore, insertOrAbort, insertOrFail };

// ---- helpers of the generated code ------------------------------------------------------------

namespace typed {

std::string columnKey(std::string_view prefix, std::string_view column);

DateTime readDateTime(const SqlRow& row, std::string_view column);
std::optional<DateTime> readOptionalDateTime(const SqlRow& row, std::string_view column);

template <typename E>
E readEnum(const SqlRow& row, std::string_view column, std::string_view typeName) {
  std::string name = row.text(column);
  E value{};
  if (!enumValueFromName(name, value)) {
    throw RowReadError("column \"" + std::string(column) + "\": \"" + name +
                       "\" is not a value of " + std::string(typeName));
  }
  return value;
}
template <typename E>
std::optional<E> readOptionalEnum(const SqlRow& row, std::string_view column,
                                  std::string_view typeName) {
  if (row.at(column).isNull()) return std::nullopt;
  return readEnum<E>(row, column, typeName);
}

inline SqlValue toSql(const std::string& value) { return SqlValue(value); }
inline SqlValue toSql(std::int64_t value) { return SqlValue(value); }
inline SqlValue toSql(bool value) { return SqlValue(value); }
inline SqlValue toSql(const DateTime& value) { return SqlValue(value.toSqlText()); }
template <typename E>
requires std::is_enum_v<E> SqlValue toSql(E value) {
  return SqlValue(std::string(enumValueName(value)));
}
template <typename T>
SqlValue toSql(const std::optional<T>& value) {
  return value ? toSql(*value) : SqlValue();
}

// Plain text form of a field value (text unquoted, null as "null").
inline std::string text(const std::string& value) { return value; }
inline std::string text(std::int64_t value) { return std::to_string(value); }
inline std::string text(bool value) { return value ? "true" : "false"; }
inline std::string text(const DateTime& value) { return value.toString(); }
template <typename E>
requires std::is_enum_v<E> std::string text(E value) {
  return std::string(enumTypeName(value)) + "." + std::string(enumValueName(value));
}
template <typename T>
std::string text(const std::optional<T>& value) {
  return value ? text(*value) : std::string("null");
}
template <typename T>
std::string text(const Value<T>& value) {
  return value.present() ? "Value(" + text(value.value()) + ")" : std::string("Value.absent()");
}

inline std::size_t hashOf(const std::string& value) { return std::hash<std::string>()(value); }
inline std::size_t hashOf(std::int64_t value) { return std::hash<std::int64_t>()(value); }
inline std::size_t hashOf(bool value) { return value ? 1231u : 1237u; }
inline std::size_t hashOf(const DateTime& value) { return value.hash(); }
template <typename E>
requires std::is_enum_v<E> std::size_t hashOf(E value) {
  return std::hash<std::underlying_type_t<E>>()(static_cast<std::underlying_type_t<E>>(value));
}
template <typename T>
std::size_t hashOf(const std::optional<T>& value) {
  return value ? hashOf(*value) * 31u + 1u : 0u;
}
inline std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Adds a given entry of a value set to a column map.
template <typename T>
void addGiven(ColumnMap& map, const char* column, const Value<T>& value) {
  if (value.present()) map.add(column, toSql(value.value()));
}

}  // namespace typed

// ---- typed statements -------------------------------------------------------------------------

// The value-set type of a table that has none (the counters table).
struct NoCompanion {};

// What every table description shares: its spec, the database object it belongs to and its
// aliased name. Two descriptions are equal when they describe the same table under the same
// aliased name for the same database object.
class TableDescription {
 public:
  TableDescription(const TableSpec& spec, const void* owner, std::string alias)
      : spec_(&spec), owner_(owner), alias_(std::move(alias)) {}

  const TableSpec& spec() const { return *spec_; }
  const std::string& tableName() const { return spec_->sqlName; }
  const std::string& aliasedName() const { return alias_.empty() ? spec_->sqlName : alias_; }
  const void* owner() const { return owner_; }

  bool operator==(const TableDescription& other) const {
    return spec_->sqlName == other.spec_->sqlName && aliasedName() == other.aliasedName() &&
           owner_ == other.owner_;
  }
  std::size_t hash() const;

  // "col" = ? AND ... for the named columns (NULL compares with IS NULL). Throws logic_error for a
  // name that is not a column of this table.
  Where equals(std::initializer_list<std::pair<std::string_view, SqlValue>> columns) const;

 protected:
  // Statement texts built from the table description (constant identifiers only).
  std::string selectSql(const Where& where, std::string_view orderBy, bool limited) const;
  std::string insertSql(const ColumnMap& columns, InsertMode mode, bool returning) const;
  std::string upsertSql(const ColumnMap& insert, const std::vector<std::string>& target,
                        const ColumnMap* update) const;
  std::string updateSql(const ColumnMap& columns, const Where& where) const;
  std::string deleteSql(const Where& where) const;
  // Refuses `columns` with InvalidDataError naming `values` (a value set or a row) by its text
  // form. The text is built only for a refusal: a write that passes never pays for it.
  template <typename Values>
  void checkValid(const ColumnMap& columns, bool isInserting, const Values& values) const {
    auto failures = validateColumns(spec(), columns, isInserting);
    if (!failures.empty()) throw InvalidDataError(values.toString(), std::move(failures));
  }
  static SqlArgs argsOf(const ColumnMap& columns);
  static SqlArgs concat(SqlArgs first, const SqlArgs& second);

 private:
  const TableSpec* spec_;
  const void* owner_;
  std::string alias_;
};

template <typename Row, typename Companion>
class TypedTable : public TableDescription {
 public:
  using RowType = Row;
  using CompanionType = Companion;
  static constexpr bool kHasCompanion = !std::is_same_v<Companion, NoCompanion>;

  using TableDescription::TableDescription;

  // Row reader: one result row, columns looked up as "prefix.column" when a prefix is given.
  Row map(const SqlRow& row, std::string_view prefix = {}) const { return Row::read(row, prefix); }

  std::vector<ValidationFailure> validateIntegrity(const Row& row, bool isInserting) const {
    return validateColumns(spec(), row.toColumns(), isInserting);
  }
  std::vector<ValidationFailure> validateIntegrity(const Companion& values,
                                                   bool isInserting) const requires kHasCompanion {
    return validateColumns(spec(), values.toColumns(), isInserting);
  }

  // orderBy is a constant SQL text ("name ASC"), never built from input.
  std::vector<Row> select(Sql& sql, const Where& where = Where::all(),
                          std::string_view orderBy = {},
                          std::optional<std::int64_t> limit = std::nullopt) const {
    SqlArgs args = where.args;
    if (limit) args.emplace_back(*limit);
    std::vector<Row> rows;
    sql.forEach(selectSql(where, orderBy, limit.has_value()), args,
                [&rows](const SqlRow& row) { rows.push_back(Row::read(row, {})); });
    return rows;
  }
  // At most one row; SqlError when more match.
  std::optional<Row> selectOptional(Sql& sql, const Where& where) const {
    auto rows = select(sql, where);
    if (rows.size() > 1) {
      throw SqlError(
          0, "expected at most one row of " + tableName() + ", got " + std::to_string(rows.size()));
    }
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }
  Row selectSingle(Sql& sql, const Where& where) const {
    auto row = selectOptional(sql, where);
    if (!row) throw SqlError(0, "expected one row of " + tableName() + ", got none");
    return std::move(*row);
  }
  std::int64_t count(Sql& sql, const Where& where = Where::all()) const {
    std::string text = "SELECT COUNT(*) AS n FROM " + quoteIdentifier(tableName());
    if (!where.sql.empty()) text += " WHERE " + where.sql;
    return sql.selectSingle(text, where.args).integer("n");
  }

  // Inserts a value set (validated as an insert); returns the new row's rowid.
  std::int64_t insert(Sql& sql, const Companion& values,
                      InsertMode mode = InsertMode::insert) const requires kHasCompanion {
    ColumnMap columns = values.toColumns();
    checkValid(columns, true, values);
    sql.execute(insertSql(columns, mode, false), argsOf(columns));
    return sql.lastInsertRowid();
  }
  // Inserts and reads the stored row back (INSERT ... RETURNING *).
  Row insertReturning(Sql& sql, const Companion& values,
                      InsertMode mode = InsertMode::insert) const requires kHasCompanion {
    ColumnMap columns = values.toColumns();
    checkValid(columns, true, values);
    return Row::read(sql.selectSingle(insertSql(columns, mode, true), argsOf(columns)), {});
  }
  // Inserts a whole row (its nullable columns that are null are left to their default, NULL).
  std::int64_t insertRow(Sql& sql, const Row& row, InsertMode mode = InsertMode::insert) const {
    ColumnMap columns = row.toColumns();
    checkValid(columns, true, row);
    sql.execute(insertSql(columns, mode, false), argsOf(columns));
    return sql.lastInsertRowid();
  }
  // A batch: every value set is validated first, then all are inserted in one transaction.
  void insertAll(Sql& sql, const std::vector<Companion>& all,
                 InsertMode mode = InsertMode::insert) const requires kHasCompanion {
    std::vector<ColumnMap> maps;
    maps.reserve(all.size());
    for (const auto& values : all) {
      maps.push_back(values.toColumns());
      checkValid(maps.back(), true, values);
    }
    sql.transaction([&] {
      for (const auto& columns : maps)
        sql.execute(insertSql(columns, mode, false), argsOf(columns));
    });
  }
  // Insert-or-update on the primary key: a conflicting row takes every given non-key column.
  void upsert(Sql& sql, const Companion& values) const requires kHasCompanion {
    ColumnMap columns = values.toColumns();
    checkValid(columns, true, values);
    sql.execute(upsertSql(columns, spec().primaryKey, nullptr), argsOf(columns));
  }
  // Insert, or on a conflict of `target` (default: the primary key) update the existing row with
  // `update` (validated as an update).
  void upsert(Sql& sql, const Companion& insertValues, const Companion& update,
              std::vector<std::string> target = {}) const requires kHasCompanion {
    ColumnMap columns = insertValues.toColumns();
    checkValid(columns, true, insertValues);
    ColumnMap changes = update.toColumns();
    checkValid(changes, false, update);
    if (target.empty()) target = spec().primaryKey;
    sql.execute(upsertSql(columns, target, &changes), concat(argsOf(columns), argsOf(changes)));
  }
  // A batch of upserts in one transaction, all validated first.
  void upsertAll(Sql& sql, const std::vector<Companion>& all) const requires kHasCompanion {
    std::vector<ColumnMap> maps;
    for (const auto& values : all) {
      maps.push_back(values.toColumns());
      checkValid(maps.back(), true, values);
    }
    sql.transaction([&] {
      for (const auto& columns : maps) {
        sql.execute(upsertSql(columns, spec().primaryKey, nullptr), argsOf(columns));
      }
    });
  }
  // Writes the given entries into the rows that match; returns how many rows changed. A value set
  // with no given entry runs no SQL and returns 0.
  int update(Sql& sql, const Companion& changes, const Where& where) const requires kHasCompanion {
    ColumnMap columns = changes.toColumns();
    checkValid(columns, false, changes);
    if (columns.empty()) return 0;
    return sql.execute(updateSql(columns, where), concat(argsOf(columns), where.args));
  }
  // Writes every column of `row` into the row with its primary key; returns the rows changed.
  int replace(Sql& sql, const Row& row) const {
    ColumnMap columns = row.toColumns(true);
    checkValid(columns, false, row);
    Where key = primaryKeyOf(columns);
    return sql.execute(updateSql(columns, key), concat(argsOf(columns), key.args));
  }
  int deleteWhere(Sql& sql, const Where& where) const {
    return sql.execute(deleteSql(where), where.args);
  }
  // The primary key of a row, as a filter.
  Where primaryKeyOf(const Row& row) const { return primaryKeyOf(row.toColumns(true)); }

 private:
  Where primaryKeyOf(const ColumnMap& columns) const {
    Where where;
    for (const auto& key : spec().primaryKey) {
      const SqlValue* value = columns.find(key);
      if (!where.sql.empty()) where.sql += " AND ";
      where.sql += quoteIdentifier(key) + " = ?";
      where.args.push_back(value ? *value : SqlValue());
    }
    return where;
  }
};

}  // namespace quenvar
