// The table generator: a build-time program that reads the declarations of table_declarations.h
// and writes <out>/database/tables.h and tables.cpp (row types, value-set types, table
// descriptions, table specs and the holder of one description per table). cmake/Generated.cmake
// builds and runs it; the output is not kept in the source tree.
//
// The file is compiled only for the generator (QUENVAR_TABLE_GENERATOR); in the core library,
// whose sources are collected by pattern, it is empty.
#ifdef QUENVAR_TABLE_GENERATOR

#include "database/generator/table_declarations.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quenvar::tablegen::ColumnDecl;
using quenvar::tablegen::Kind;
using quenvar::tablegen::TableDecl;

std::string camel(const std::string& snake, bool upperFirst) {
  std::string out;
  bool upper = upperFirst;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string field(const ColumnDecl& c) { return camel(c.sqlName, false); }
std::string descriptionName(const TableDecl& t) { return camel(t.sqlName, true); }
std::string getterName(const TableDecl& t) { return camel(t.sqlName, false); }
std::string companionName(const TableDecl& t) { return descriptionName(t) + "Companion"; }
bool required(const ColumnDecl& c) { return !c.nullable && !c.defaultLiteral; }

std::string cppString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string baseType(const ColumnDecl& c) {
  switch (c.kind) {
    case Kind::text:
      return "std::string";
    case Kind::integer:
      return "std::int64_t";
    case Kind::boolean:
      return "bool";
    case Kind::dateTime:
      return "DateTime";
    case Kind::enumeration:
      return c.enumType;
  }
  return "";
}

std::string fieldType(const ColumnDecl& c) {
  return c.nullable ? "std::optional<" + baseType(c) + ">" : baseType(c);
}

std::string kindName(Kind kind) {
  switch (kind) {
    case Kind::text:
      return "ColumnKind::text";
    case Kind::integer:
      return "ColumnKind::integer";
    case Kind::boolean:
      return "ColumnKind::boolean";
    case Kind::dateTime:
      return "ColumnKind::dateTime";
    case Kind::enumeration:
      return "ColumnKind::enumeration";
  }
  return "";
}

std::string constraintOf(const ColumnDecl& c) {
  std::string out;
  auto add = [&out](const std::string& part) {
    if (!out.empty()) out += " ";
    out += part;
  };
  if (c.unique) add("UNIQUE");
  if (!c.references.empty()) add("REFERENCES " + c.references + " (id)");
  if (c.kind == Kind::boolean) add("CHECK (\"" + c.sqlName + "\" IN (0, 1))");
  return out;
}

std::string readExpression(const ColumnDecl& c) {
  std::string key = "typed::columnKey(prefix, " + cppString(c.sqlName) + ")";
  switch (c.kind) {
    case Kind::text:
      return c.nullable ? "row.optionalText(" + key + ")" : "row.text(" + key + ")";
    case Kind::integer:
      return c.nullable ? "row.optionalInteger(" + key + ")" : "row.integer(" + key + ")";
    case Kind::boolean:
      return c.nullable ? "row.optionalBoolean(" + key + ")" : "row.boolean(" + key + ")";
    case Kind::dateTime:
      return c.nullable ? "typed::readOptionalDateTime(row, " + key + ")"
                        : "typed::readDateTime(row, " + key + ")";
    case Kind::enumeration:
      return std::string(c.nullable ? "typed::readOptionalEnum<" : "typed::readEnum<") +
             c.enumType + ">(row, " + key + ", " + cppString(c.enumType) + ")";
  }
  return "";
}

void check(const std::vector<TableDecl>& tables) {
  std::set<std::string> names;
  for (const auto& t : tables) {
    if (!names.insert(t.sqlName).second) throw std::runtime_error("table twice: " + t.sqlName);
    std::set<std::string> columns;
    for (const auto& c : t.columns) {
      if (!columns.insert(c.sqlName).second) {
        throw std::runtime_error("column twice: " + t.sqlName + "." + c.sqlName);
      }
      if (c.kind == Kind::enumeration && c.enumType.empty()) {
        throw std::runtime_error("enumeration without a type: " + t.sqlName + "." + c.sqlName);
      }
    }
    if (t.primaryKeyColumns.empty()) throw std::runtime_error("no primary key: " + t.sqlName);
    auto known = [&columns, &t](const std::vector<std::string>& key) {
      for (const auto& name : key) {
        if (!columns.count(name)) {
          throw std::runtime_error("unknown key column: " + t.sqlName + "." + name);
        }
      }
    };
    known(t.primaryKeyColumns);
    for (const auto& key : t.uniqueKeys) known(key);
    for (const auto& index : t.indexes) {
      if (!names.insert(index.name).second) throw std::runtime_error("name twice: " + index.name);
      if (index.columns.empty()) throw std::runtime_error("index without columns: " + index.name);
      known(index.columns);
    }
  }
}

// ---- header ---------------------------------------------------------------------------------

void writeHeader(std::ostream& h, const std::vector<TableDecl>& tables) {
  h << "// Generated by the table generator from src/database/generator/table_declarations.h.\n"
       "// Do not edit.\n"
       "#pragma once\n\n"
       "#include \"database/sync_status.h\"\n"
       "#include \"platform/date_time.h\"\n"
       "#include \"platform/typed_table.h\"\n\n"
       "#include <nlohmann/json_fwd.hpp>\n\n"
       "#include <cstdint>\n#include <optional>\n#include <string>\n#include <string_view>\n"
       "#include <vector>\n\n"
       "namespace quenvar {\n\n"
       "// The schema version these tables describe.\n"
       "inline constexpr int kGeneratedSchemaVersion = "
    <<
      [&] {
        int v = 1;
        for (const auto& t : tables) {
          v = std::max(v, t.addedIn);
          for (const auto& c : t.columns) v = std::max(v, c.addedIn);
        }
        return v;
      }()
    << ";\n\n";

  for (const auto& t : tables) {
    const std::string desc = descriptionName(t);
    const std::string comp = t.hasCompanion ? companionName(t) : "NoCompanion";
    h << "// ---- " << t.sqlName << " ----\n\n";

    // Row type.
    h << "struct " << t.rowName << " {\n";
    for (const auto& c : t.columns) h << "  " << fieldType(c) << " " << field(c) << "{};\n";
    h << "\n"
         "  // Reads one result row by column name (\"prefix.column\" when a prefix is given).\n"
         "  static "
      << t.rowName
      << " read(const SqlRow& row, std::string_view prefix = {});\n"
         "  // Every column in order; nullable columns that are null are left out unless "
         "includeNulls.\n"
         "  ColumnMap toColumns(bool includeNulls = false) const;\n"
         "  nlohmann::ordered_json toJson() const;\n"
         "  std::string toString() const;\n"
         "  std::size_t hash() const;\n"
         "  bool operator==(const "
      << t.rowName << "& other) const = default;\n};\n\n";

    // Value-set type.
    if (t.hasCompanion) {
      h << "struct " << comp << " {\n";
      for (const auto& c : t.columns) {
        h << "  Value<" << fieldType(c) << "> " << field(c) << ";\n";
      }
      h << "  Value<std::int64_t> rowid;\n\n";
      h << "  // Every column required on insert given; every other entry absent.\n";
      h << "  static " << comp << " insert(";
      bool first = true;
      for (const auto& c : t.columns) {
        if (!required(c)) continue;
        if (!first) h << ", ";
        first = false;
        h << fieldType(c) << " " << field(c);
      }
      h << ");\n";
      if (t.hasCopyWith) {
        h << "  // A copy in which every entry given in `replacements` replaces the old one.\n"
          << "  " << comp << " copyWith(const " << comp << "& replacements) const;\n";
      }
      h << "  // The given entries only, in column order; rowid last when given.\n"
           "  ColumnMap toColumns() const;\n"
           "  std::string toString() const;\n"
           "  std::size_t hash() const;\n"
           "  bool operator==(const "
        << comp << "& other) const { return toColumns() == other.toColumns(); }\n};\n\n";
    }

    // Table description.
    h << "class " << desc << " final : public TypedTable<" << t.rowName << ", " << comp
      << "> {\n public:\n"
      << "  static constexpr std::string_view kTableName = " << cppString(t.sqlName) << ";\n"
      << "  explicit " << desc << "(const void* owner = nullptr, std::string alias = {})\n"
      << "      : TypedTable(tableSpec(), owner, std::move(alias)) {}\n"
      << "  static const TableSpec& tableSpec();\n"
      << "  " << desc << " createAlias(std::string alias) const { return " << desc
      << "(owner(), std::move(alias)); }\n};\n\n";
  }

  h << "// The specs of every table, in schema entity order.\n"
       "const std::vector<const TableSpec*>& allTableSpecs();\n\n";

  h << "// One description of each table, made for one database object.\n"
       "class DatabaseTables {\n public:\n"
       "  explicit DatabaseTables(const void* owner);\n\n";
  for (const auto& t : tables) {
    h << "  const " << descriptionName(t) << "& " << getterName(t) << "() const { return "
      << getterName(t) << "_; }\n";
  }
  h << "\n private:\n";
  for (const auto& t : tables) h << "  " << descriptionName(t) << " " << getterName(t) << "_;\n";
  h << "};\n\n}  // namespace quenvar\n";
}

// ---- source ---------------------------------------------------------------------------------

void writeSource(std::ostream& s, const std::vector<TableDecl>& tables) {
  s << "// Generated by the table generator from src/database/generator/table_declarations.h.\n"
       "// Do not edit.\n"
       "#include \"database/tables.h\"\n\n"
       "#include <nlohmann/json.hpp>\n\n"
       "namespace quenvar {\n\n"
       "namespace {\n"
       "using Json = nlohmann::ordered_json;\n"
       "Json jsonOf(const std::string& v) { return Json(v); }\n"
       "Json jsonOf(std::int64_t v) { return Json(v); }\n"
       "Json jsonOf(bool v) { return Json(v); }\n"
       "Json jsonOf(const DateTime& v) { return Json(v.millisecondsSinceEpoch()); }\n"
       "template <typename E>\n  requires std::is_enum_v<E>\n"
       "Json jsonOf(E v) { return Json(std::string(enumValueName(v))); }\n"
       "template <typename T>\n"
       "Json jsonOf(const std::optional<T>& v) { return v ? jsonOf(*v) : Json(nullptr); }\n"
       "}  // namespace\n\n";

  for (const auto& t : tables) {
    const std::string desc = descriptionName(t);
    const std::string comp = companionName(t);
    const std::string& row = t.rowName;
    s << "// ---- " << t.sqlName << " ----\n\n";

    // Spec.
    s << "const TableSpec& " << desc << "::tableSpec() {\n"
      << "  // Never destroyed: the database worker may still read it while the process exits.\n"
      << "  static const TableSpec& spec = *new TableSpec([] {\n"
      << "    TableSpec s;\n"
      << "    s.sqlName = " << cppString(t.sqlName) << ";\n"
      << "    s.descriptionName = " << cppString(desc) << ";\n"
      << "    s.getterName = " << cppString(getterName(t)) << ";\n"
      << "    s.rowName = " << cppString(row) << ";\n"
      << "    s.companionName = " << cppString(t.hasCompanion ? comp : "") << ";\n"
      << "    s.addedInVersion = " << t.addedIn << ";\n";
    for (const auto& c : t.columns) {
      s << "    s.columns.push_back(ColumnSpec{.sqlName = " << cppString(c.sqlName)
        << ", .fieldName = " << cppString(field(c)) << ", .kind = " << kindName(c.kind)
        << ", .nullable = " << (c.nullable ? "true" : "false");
      s << ", .defaultLiteral = "
        << (c.defaultLiteral ? cppString(*c.defaultLiteral) : std::string("std::nullopt"));
      s << ", .constraint = " << cppString(constraintOf(c));
      s << ", .minLength = "
        << (c.minLength ? std::to_string(*c.minLength) : std::string("std::nullopt"));
      s << ", .maxLength = "
        << (c.maxLength ? std::to_string(*c.maxLength) : std::string("std::nullopt"));
      s << ", .requiredOnInsert = " << (required(c) ? "true" : "false")
        << ", .addedInVersion = " << c.addedIn << "});\n";
    }
    s << "    s.primaryKey = {";
    for (std::size_t i = 0; i < t.primaryKeyColumns.size(); ++i) {
      s << (i ? ", " : "") << cppString(t.primaryKeyColumns[i]);
    }
    s << "};\n";
    for (const auto& key : t.uniqueKeys) {
      s << "    s.uniqueKeys.push_back({";
      for (std::size_t i = 0; i < key.size(); ++i) s << (i ? ", " : "") << cppString(key[i]);
      s << "});\n";
    }
    for (const auto& constraint : t.customConstraints) {
      s << "    s.customConstraints.push_back(" << cppString(constraint) << ");\n";
    }
    for (const auto& index : t.indexes) {
      s << "    s.indexes.push_back(IndexSpec{.name = " << cppString(index.name)
        << ", .columns = {";
      for (std::size_t i = 0; i < index.columns.size(); ++i) {
        s << (i ? ", " : "") << cppString(index.columns[i]);
      }
      s << "}, .addedInVersion = " << index.addedIn << ", .where = " << cppString(index.where)
        << "});\n";
    }
    s << "    return s;\n  }());\n  return spec;\n}\n\n";

    // Row reader.
    s << row << " " << row << "::read(const SqlRow& row, std::string_view prefix) {\n"
      << "  " << row << " out;\n";
    for (const auto& c : t.columns) {
      s << "  out." << field(c) << " = " << readExpression(c) << ";\n";
    }
    s << "  return out;\n}\n\n";

    // Row column map.
    s << "ColumnMap " << row << "::toColumns(bool includeNulls) const {\n"
      << "  ColumnMap map;\n";
    for (const auto& c : t.columns) {
      if (c.nullable) {
        s << "  if (" << field(c) << " || includeNulls) map.add(" << cppString(c.sqlName)
          << ", typed::toSql(" << field(c) << "));\n";
      } else {
        s << "  map.add(" << cppString(c.sqlName) << ", typed::toSql(" << field(c) << "));\n";
      }
    }
    s << "  (void)includeNulls;\n  return map;\n}\n\n";

    // Row JSON.
    s << "Json " << row << "::toJson() const {\n  Json out = Json::object();\n";
    for (const auto& c : t.columns) {
      s << "  out[" << cppString(field(c)) << "] = jsonOf(" << field(c) << ");\n";
    }
    s << "  return out;\n}\n\n";

    // Row text.
    s << "std::string " << row << "::toString() const {\n"
      << "  std::string out = " << cppString(row + "(") << ";\n";
    bool first = true;
    for (const auto& c : t.columns) {
      s << "  out += " << cppString((first ? "" : ", ") + field(c) + ": ") << ";\n"
        << "  out += typed::text(" << field(c) << ");\n";
      first = false;
    }
    s << "  return out + \")\";\n}\n\n";

    // Row hash.
    s << "std::size_t " << row << "::hash() const {\n  std::size_t seed = 0;\n";
    for (const auto& c : t.columns) {
      s << "  seed = typed::combine(seed, typed::hashOf(" << field(c) << "));\n";
    }
    s << "  return seed;\n}\n\n";

    if (!t.hasCompanion) continue;

    // Insert constructor.
    s << comp << " " << comp << "::insert(";
    first = true;
    for (const auto& c : t.columns) {
      if (!required(c)) continue;
      s << (first ? "" : ", ") << fieldType(c) << " " << field(c);
      first = false;
    }
    s << ") {\n  " << comp << " out;\n";
    for (const auto& c : t.columns) {
      if (required(c)) s << "  out." << field(c) << " = std::move(" << field(c) << ");\n";
    }
    s << "  return out;\n}\n\n";

    if (t.hasCopyWith) {
      s << comp << " " << comp << "::copyWith(const " << comp << "& replacements) const {\n"
        << "  " << comp << " out = *this;\n";
      for (const auto& c : t.columns) {
        s << "  if (replacements." << field(c) << ".present()) out." << field(c)
          << " = replacements." << field(c) << ";\n";
      }
      s << "  if (replacements.rowid.present()) out.rowid = replacements.rowid;\n"
        << "  return out;\n}\n\n";
    }

    // Value-set column map.
    s << "ColumnMap " << comp << "::toColumns() const {\n  ColumnMap map;\n";
    for (const auto& c : t.columns) {
      s << "  typed::addGiven(map, " << cppString(c.sqlName) << ", " << field(c) << ");\n";
    }
    s << "  typed::addGiven(map, \"rowid\", rowid);\n  return map;\n}\n\n";

    // Value-set text.
    s << "std::string " << comp << "::toString() const {\n"
      << "  std::string out = " << cppString(comp + "(") << ";\n";
    for (const auto& c : t.columns) {
      s << "  out += " << cppString(field(c) + ": ") << ";\n"
        << "  out += typed::text(" << field(c) << ");\n"
        << "  out += \", \";\n";
    }
    s << "  out += \"rowid: \";\n  out += typed::text(rowid);\n  return out + \")\";\n}\n\n";

    s << "std::size_t " << comp << "::hash() const { return toColumns().hash(); }\n\n";
  }

  s << "const std::vector<const TableSpec*>& allTableSpecs() {\n"
       "  static const std::vector<const TableSpec*>& specs = *new std::vector<const "
       "TableSpec*>{\n";
  for (const auto& t : tables) s << "      &" << descriptionName(t) << "::tableSpec(),\n";
  s << "  };\n  return specs;\n}\n\n";

  s << "DatabaseTables::DatabaseTables(const void* owner)\n";
  bool first = true;
  for (const auto& t : tables) {
    s << (first ? "    : " : ",\n      ") << getterName(t) << "_(owner)";
    first = false;
  }
  s << " {}\n\n}  // namespace quenvar\n";
}

// Writes the file only when its content changed, so that an unchanged output does not rebuild
// everything that includes it.
void writeIfChanged(const std::filesystem::path& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: table_generator <output folder>\n";
    return 2;
  }
  try {
    auto tables = quenvar::tablegen::tableDeclarations();
    check(tables);
    std::ostringstream header, source;
    writeHeader(header, tables);
    writeSource(source, tables);
    std::filesystem::path out(argv[1]);
    writeIfChanged(out / "database" / "tables.h", header.str());
    writeIfChanged(out / "database" / "tables.cpp", source.str());
  } catch (const std::exception& e) {
    std::cerr << "table_generator: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

#endif  // QUENVAR_TABLE_GENERATOR
