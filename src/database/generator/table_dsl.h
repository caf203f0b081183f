// The small language in which the tables of the local database are declared (see
// table_declarations.h). The table generator reads these declarations and writes the row types,
// value-set types and table descriptions into the build tree; nothing else includes this file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::tablegen {

enum class Kind { text, integer, boolean, dateTime, enumeration };

struct ColumnDecl {
  std::string sqlName;
  Kind kind = Kind::text;
  bool nullable = false;
  std::optional<std::string> defaultLiteral;
  bool unique = false;
  std::string references;  // table whose "id" the column names
  std::optional<int> minLength;
  std::optional<int> maxLength;
  int addedIn = 0;       // 0: the column came with its table
  std::string enumType;  // C++ enumeration of an enumeration column
};

// A plain (not unique) index of a table, made by schema version `addedIn` (0: with its table).
struct IndexDecl {
  std::string name;
  std::vector<std::string> columns;
  int addedIn = 0;
  std::string where;  // the condition of a partial index (empty: every row)
};

struct TableDecl {
  std::string sqlName;
  std::string rowName;
  int addedIn = 1;
  std::vector<ColumnDecl> columns;
  std::vector<std::string> primaryKeyColumns;
  std::vector<std::vector<std::string>> uniqueKeys;
  std::vector<std::string> customConstraints;
  std::vector<IndexDecl> indexes;
  bool hasCompanion = true;
  bool hasCopyWith = false;

  // Columns, in their order.
  TableDecl& text(std::string name) { return add(std::move(name), Kind::text); }
  TableDecl& integer(std::string name) { return add(std::move(name), Kind::integer); }
  TableDecl& dateTime(std::string name) { return add(std::move(name), Kind::dateTime); }
  TableDecl& boolean(std::string name, bool defaultValue) {
    add(std::move(name), Kind::boolean);
    columns.back().defaultLiteral = defaultValue ? "1" : "0";
    return *this;
  }
  TableDecl& enumeration(std::string name, std::string cppType) {
    add(std::move(name), Kind::enumeration);
    columns.back().enumType = std::move(cppType);
    return *this;
  }

  // Modifiers of the column declared last.
  TableDecl& nullable() {
    columns.back().nullable = true;
    return *this;
  }
  TableDecl& defaultsTo(long long value) {
    columns.back().defaultLiteral = std::to_string(value);
    return *this;
  }
  TableDecl& defaultsToText(const std::string& value) {
    std::string literal = "'";
    for (char c : value) {
      literal += c;
      if (c == '\'') literal += '\'';
    }
    columns.back().defaultLiteral = literal + "'";
    return *this;
  }
  TableDecl& unique() {
    columns.back().unique = true;
    return *this;
  }
  TableDecl& references(std::string table) {
    columns.back().references = std::move(table);
    return *this;
  }
  TableDecl& length(int min, int max) {
    columns.back().minLength = min;
    columns.back().maxLength = max;
    return *this;
  }
  TableDecl& since(int version) {
    columns.back().addedIn = version;
    return *this;
  }

  // Table-level parts.
  TableDecl& primaryKey(std::vector<std::string> names) {
    primaryKeyColumns = std::move(names);
    return *this;
  }
  TableDecl& uniqueKey(std::vector<std::string> names) {
    uniqueKeys.push_back(std::move(names));
    return *this;
  }
  TableDecl& check(std::string constraint) {
    customConstraints.push_back(std::move(constraint));
    return *this;
  }
  // An index over `columns`, in this order; `since` is the schema version that added it to a
  // table that existed before (0: it comes with its table).
  TableDecl& index(std::string name, std::vector<std::string> columns, int since = 0) {
    indexes.push_back(IndexDecl{std::move(name), std::move(columns), since, {}});
    return *this;
  }
  // An index of only the rows that meet `where` (a fixed condition over this table's columns).
  TableDecl& partialIndex(std::string name, std::vector<std::string> columns, int since,
                          std::string where) {
    indexes.push_back(IndexDecl{std::move(name), std::move(columns), since, std::move(where)});
    return *this;
  }
  TableDecl& withoutValueSet() {
    hasCompanion = false;
    return *this;
  }
  TableDecl& withCopyWith() {
    hasCopyWith = true;
    return *this;
  }

 private:
  TableDecl& add(std::string name, Kind kind) {
    ColumnDecl column;
    column.sqlName = std::move(name);
    column.kind = kind;
    columns.push_back(std::move(column));
    return *this;
  }
};

// A table named `sqlName` whose row type is `rowName`, added in schema version `addedIn`.
inline TableDecl table(std::string sqlName, std::string rowName, int addedIn) {
  TableDecl decl;
  decl.sqlName = std::move(sqlName);
  decl.rowName = std::move(rowName);
  decl.addedIn = addedIn;
  return decl;
}

}  // namespace quenvar::tablegen
