/*
 * Turns table descriptions and column maps into SQL text, and checks values before they are
 * written. The specs yield the statements that create tables, columns and indexes;
 * TableDescription yields those that read and write rows. Identifiers are quoted into the text
 * while row values stay behind as "?" marks, so each builder's placeholder order must match the
 * order in which TypedTable joins the arguments. TypedTable runs validateColumns on a map first
 * and builds the write statement only when no failure comes back. Conditions, defaults,
 * constraints and sort orders go into the text verbatim.
 */
#include "platform/typed_table.h"

namespace quenvar {

// ---- specs ------------------------------------------------------------------------------------

std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    // A doubled quote stands for one quote inside a quoted identifier, so a"b becomes "a""b"; a
    // single one would end the name early.
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Counts without decoding, so the text is expected to be valid UTF-8. A two-byte é adds 1 (its
// second byte is a continuation byte), and a four-byte emoji adds 2, both from its lead byte.
std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte or ASCII starts a code point
    if (c >= 0xF0) ++units;           // four-byte sequences need a surrogate pair
  }
  return units;
}

const char* ColumnSpec::sqlType() const {
  switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::boolean:
      return "INTEGER";
    // Dates and enumerations land here with plain text: toSql stores a date as its SQL text and an
    // enumeration as its value name.
    default:
      return "TEXT";
  }
}

std::string ColumnSpec::definition() const {
  std::string out = quoteIdentifier(sqlName) + " " + sqlType() + (nullable ? " NULL" : " NOT NULL");
  if (defaultLiteral) out += " DEFAULT " + *defaultLiteral;
  if (!constraint.empty()) out += " " + constraint;
  return out;
}

// The match is exact, including case. The pointer leads into the columns vector, so it holds only
// while that vector is unchanged.
const ColumnSpec* TableSpec::column(std::string_view name) const {
  for (const auto& c : columns) {
    if (c.sqlName == name) return &c;
  }
  return nullptr;
}

const ColumnSpec& TableSpec::requireColumn(std::string_view name) const {
  const ColumnSpec* c = column(name);
  if (!c) throw std::logic_error("\"" + std::string(name) + "\" is not a column of " + sqlName);
  return *c;
}

namespace {
std::string quotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    // An empty list means no name has been added yet, since even an empty name adds its two
    // quotes.
    if (!out.empty()) out += ", ";
    out += quoteIdentifier(name);
  }
  return out;
}
}  // namespace

std::string TableSpec::createStatement() const {
  std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(sqlName) + " (";
  bool first = true;
  for (const auto& c : columns) {
    if (!first) out += ", ";
    first = false;
    out += c.definition();
  }
  out += ", PRIMARY KEY (" + quotedList(primaryKey) + ")";
  for (const auto& key : uniqueKeys) out += ", UNIQUE (" + quotedList(key) + ")";
  for (const auto& constraint : customConstraints) out += ", " + constraint;
  return out + ");";
}

// The definition is the one createStatement uses, so an added column matches a freshly created
// one. SQLite accepts a NOT NULL column here only with a default that is not null.
std::string TableSpec::addColumnStatement(std::string_view name) const {
  return "ALTER TABLE " + quoteIdentifier(sqlName) + " ADD COLUMN " +
         requireColumn(name).definition() + ";";
}

std::string TableSpec::createIndexStatement(const IndexSpec& index) const {
  // Checked before any text is built, so an index over an unknown column ends in logic_error. The
  // where condition is not checked.
  for (const auto& name : index.columns) requireColumn(name);
  return "CREATE INDEX IF NOT EXISTS " + quoteIdentifier(index.name) + " ON " +
         quoteIdentifier(sqlName) + " (" + quotedList(index.columns) + ")" +
         (index.where.empty() ? "" : " WHERE " + index.where) + ";";
}

// ---- column maps and validation ---------------------------------------------------------------

const SqlValue* ColumnMap::find(std::string_view column) const {
  for (const auto& [name, value] : entries) {
    if (name == column) return &value;
  }
  return nullptr;
}

// Entry order counts, as it does in operator==: the same pairs added in another order compare
// unequal and usually hash differently.
std::size_t ColumnMap::hash() const {
  std::size_t seed = entries.size();
  for (const auto& [name, value] : entries) {
    seed = typed::combine(seed, std::hash<std::string>()(name));
    seed = typed::combine(seed, std::hash<std::string>()(value.debugText()));
  }
  return seed;
}

std::string ValidationFailure::describe() const {
  switch (reason) {
    case Reason::notNullable:
      return field + ": must not be null";
    case Reason::tooShort:
      return field + ": too short, must be at least " + std::to_string(bound) + " characters long";
    case Reason::tooLong:
      return field + ": too long, must be at most " + std::to_string(bound) + " characters long";
    case Reason::requiredButAbsent:
      return field + ": required but absent";
  }
  return field;
}

namespace {
std::string invalidDataMessage(const std::string& valueSetText,
                               const std::vector<ValidationFailure>& failures) {
  std::string out = "Invalid data: " + valueSetText + " cannot be written because:";
  for (const auto& failure : failures) out += "\n- " + failure.describe();
  return out;
}
}  // namespace

// The base class is initialised first, so the message reads the failures before they are moved
// into failures_.
InvalidDataError::InvalidDataError(const std::string& valueSetText,
                                   std::vector<ValidationFailure> failures)
    : std::runtime_error(invalidDataMessage(valueSetText, failures)),
      failures_(std::move(failures)) {}

// Walks the spec's columns, not the map's, so failures come in table order and a map entry that
// names no column of the spec goes unnoticed. Each column adds at most one failure.
std::vector<ValidationFailure> validateColumns(const TableSpec& spec, const ColumnMap& columns,
                                               bool isInserting) {
  using Reason = ValidationFailure::Reason;
  std::vector<ValidationFailure> failures;
  for (const auto& column : spec.columns) {
    const SqlValue* value = columns.find(column.sqlName);
    if (value) {
      if (column.kind == ColumnKind::enumeration) continue;
      if (value->isNull()) {
        if (!column.nullable) failures.push_back({column.fieldName, Reason::notNullable, 0});
        continue;
      }
      if (value->isText() && (column.minLength || column.maxLength)) {
        auto length = static_cast<long long>(utf16Length(value->asText()));
        // Both bounds are inclusive: with a maximum of 3, "abc" passes and "abcd" (4) fails with
        // bound 3.
        if (column.minLength && length < *column.minLength) {
          failures.push_back({column.fieldName, Reason::tooShort, *column.minLength});
        } else if (column.maxLength && length > *column.maxLength) {
          failures.push_back({column.fieldName, Reason::tooLong, *column.maxLength});
        }
      }
    } else if (isInserting && column.requiredOnInsert && column.kind != ColumnKind::enumeration) {
      failures.push_back({column.fieldName, Reason::requiredButAbsent, 0});
    }
  }
  return failures;
}

// The parentheses keep an OR inside one side: a = ? OR b = ? joined with c = ? becomes (a = ? OR b
// = ?) AND (c = ?). Arguments follow left then right, like their placeholders.
Where Where::operator&&(const Where& other) const {
  if (sql.empty()) return other;
  if (other.sql.empty()) return *this;
  Where out{"(" + sql + ") AND (" + other.sql + ")", args};
  out.args.insert(out.args.end(), other.args.begin(), other.args.end());
  return out;
}

// ---- generated-code helpers -------------------------------------------------------------------

namespace typed {

std::string columnKey(std::string_view prefix, std::string_view column) {
  if (prefix.empty()) return std::string(column);
  std::string key(prefix);
  key += '.';
  key += column;
  return key;
}

DateTime readDateTime(const SqlRow& row, std::string_view column) {
  std::string text = row.text(column);
  try {
    return DateTime::fromSqlText(text);
  } catch (const DateTimeFormatError& e) {
    // Rethrown as a row error, because the format error alone does not say which column held the
    // bad text.
    throw RowReadError("column \"" + std::string(column) + "\": " + e.what());
  }
}

std::optional<DateTime> readOptionalDateTime(const SqlRow& row, std::string_view column) {
  // Null is settled here, so readDateTime is left with cells that hold a value.
  if (row.at(column).isNull()) return std::nullopt;
  return readDateTime(row, column);
}

}  // namespace typed

// ---- statements -------------------------------------------------------------------------------

std::size_t TableDescription::hash() const {
  // Mixes the same three parts that operator== compares, taking the spec by its table name rather
  // than its address, so equal descriptions hash alike.
  std::size_t seed = std::hash<std::string>()(aliasedName());
  seed = typed::combine(seed, std::hash<std::string>()(spec_->sqlName));
  return typed::combine(seed, std::hash<const void*>()(owner_));
}

Where TableDescription::equals(
    std::initializer_list<std::pair<std::string_view, SqlValue>> columns) const {
  Where where;
  for (const auto& [name, value] : columns) {
    spec().requireColumn(name);
    if (!where.sql.empty()) where.sql += " AND ";
    // "= NULL" matches no row in SQL, hence IS NULL, which takes no argument: a = 1 with b null
    // gives "a" = ? AND "b" IS NULL and one argument. An empty list gives an empty filter, which
    // selects every row.
    if (value.isNull()) {
      where.sql += quoteIdentifier(name) + " IS NULL";
    } else {
      where.sql += quoteIdentifier(name) + " = ?";
      where.args.push_back(value);
    }
  }
  return where;
}

std::string TableDescription::selectSql(const Where& where, std::string_view orderBy,
                                        bool limited) const {
  std::string out = "SELECT * FROM " + quoteIdentifier(tableName());
  if (!where.sql.empty()) out += " WHERE " + where.sql;
  if (!orderBy.empty()) out += " ORDER BY " + std::string(orderBy);
  // The limit's placeholder comes last, matching select, which appends the limit after the
  // filter's arguments.
  if (limited) out += " LIMIT ?";
  return out;
}

std::string TableDescription::insertSql(const ColumnMap& columns, InsertMode mode,
                                        bool returning) const {
  // Indexed by the InsertMode value, so the order here must follow the enum's declaration.
  static const char* verbs[] = {"INSERT", "INSERT OR REPLACE", "INSERT OR IGNORE",
                                "INSERT OR ABORT", "INSERT OR FAIL"};
  std::string out =
      std::string(verbs[static_cast<int>(mode)]) + " INTO " + quoteIdentifier(tableName());
  if (columns.empty()) {
    // An empty column list with empty VALUES is not valid SQLite, so a row made only of defaults
    // needs this form.
    out += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    for (const auto& [name, value] : columns.entries) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quoteIdentifier(name);
      marks += "?";
    }
    out += " (" + names + ") VALUES (" + marks + ")";
  }
  if (returning) out += " RETURNING *";
  return out;
}

// Placeholders run through the inserted values first, then those of update when it is given.
// Without it, the new values come from the "excluded" row and need no further arguments.
std::string TableDescription::upsertSql(const ColumnMap& insert,
                                        const std::vector<std::string>& target,
                                        const ColumnMap* update) const {
  std::string out = insertSql(insert, InsertMode::insert, false);
  std::string targetList;
  for (const auto& name : target) {
    spec().requireColumn(name);
    if (!targetList.empty()) targetList += ", ";
    targetList += quoteIdentifier(name);
  }
  out += " ON CONFLICT (" + targetList + ")";
  std::string sets;
  if (update) {
    for (const auto& [name, value] : update->entries) {
      if (!sets.empty()) sets += ", ";
      sets += quoteIdentifier(name) + " = ?";
    }
  } else {
    for (const auto& [name, value] : insert.entries) {
      bool isTarget = false;
      for (const auto& t : target) isTarget = isTarget || t == name;
      // The conflict target already equals the existing row's value. Inserting id and name with
      // target id leaves SET "name" = "excluded"."name"; inserting id alone leaves nothing to set,
      // hence DO NOTHING.
      if (isTarget || name == "rowid") continue;
      if (!sets.empty()) sets += ", ";
      sets += quoteIdentifier(name) + " = \"excluded\"." + quoteIdentifier(name);
    }
  }
  out += sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets;
  return out;
}

// SET placeholders precede those of the filter, so callers pass the column values first. The map
// must not be empty, or SET has no assignment; TypedTable::update returns before this point in
// that case.
std::string TableDescription::updateSql(const ColumnMap& columns, const Where& where) const {
  std::string out = "UPDATE " + quoteIdentifier(tableName()) + " SET ";
  bool first = true;
  for (const auto& [name, value] : columns.entries) {
    if (!first) out += ", ";
    first = false;
    out += quoteIdentifier(name) + " = ?";
  }
  if (!where.sql.empty()) out += " WHERE " + where.sql;
  return out;
}

// An empty filter adds no WHERE, so the statement deletes every row.
std::string TableDescription::deleteSql(const Where& where) const {
  std::string out = "DELETE FROM " + quoteIdentifier(tableName());
  if (!where.sql.empty()) out += " WHERE " + where.sql;
  return out;
}

// Keeps entry order, the order in which insertSql and updateSql write their marks.
SqlArgs TableDescription::argsOf(const ColumnMap& columns) {
  SqlArgs args;
  args.reserve(columns.size());
  for (const auto& [name, value] : columns.entries) args.push_back(value);
  return args;
}

SqlArgs TableDescription::concat(SqlArgs first, const SqlArgs& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace quenvar
