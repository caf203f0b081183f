#include "backup/kelvo_reader_io.h"

#include "backup/foreign_database.h"

#include <QFileInfo>

#include <set>

namespace quenvar {

namespace {

std::vector<KelvoRow> readTable(Sql& sql, const std::set<std::string>& tables,
                                const std::string& name) {
  std::vector<KelvoRow> rows;
  if (!tables.count(name)) return rows;
  // The name is one of four constants of ours, present in the file's own table list.
  sql.forEach("SELECT * FROM \"" + name + "\"", {}, [&rows](const SqlRow& row) {
    KelvoRow values;
    for (std::size_t i = 0; i < row.size(); ++i) values.emplace(row.columnNames()[i], row[i]);
    rows.push_back(std::move(values));
  });
  return rows;
}

}  // namespace

KelvoFile readKelvoDatabase(Sql& sql) {
  std::set<std::string> tables;
  for (const SqlRow& row : sql.select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    tables.insert(row.text("name"));
  }
  if (!tables.count("Customer") || !tables.count("Transactions")) {
    throw KelvoException("not_kelvo");
  }
  return KelvoFile::fromTables(
      readTable(sql, tables, "Customer"), readTable(sql, tables, "Transactions"),
      readTable(sql, tables, "Income"), readTable(sql, tables, "Expenses"));
}

namespace {

KelvoFile readCopy(ForeignDatabase& copy) {
  // A truncated or overwritten page reads as rows of empty values; the check tells it first.
  const auto check = copy.sql().select("PRAGMA quick_check");
  if (check.empty() || check.front().size() == 0 || !check.front()[0].isText() ||
      check.front()[0].asText() != "ok") {
    throw KelvoException("damaged");
  }
  return readKelvoDatabase(copy.sql());
}

}  // namespace

KelvoFile readKelvo(const QByteArray& bytes) {
  if (!ForeignDatabase::hasSqliteHeader(bytes)) throw KelvoException("not_kelvo");
  if (bytes.size() > kMaxKelvoBytes) throw KelvoException("too_large");
  try {
    ForeignDatabase copy(bytes, QStringLiteral("kelvo-"), QStringLiteral(".db"));
    return readCopy(copy);
  } catch (const SqlError&) {
    throw KelvoException("damaged");
  }
}

KelvoFile readKelvoFile(const QString& path) {
  if (!startsAsDatabase(path)) throw KelvoException("not_kelvo");
  // The write-ahead log beside a file is read with it (ForeignDatabase).
  if (QFileInfo(path).size() + QFileInfo(path + "-wal").size() > kMaxKelvoBytes) {
    throw KelvoException("too_large");
  }
  try {
    ForeignDatabase copy(path, QStringLiteral("kelvo-"), QStringLiteral(".db"));
    return readCopy(copy);
  } catch (const SqlError&) {
    throw KelvoException("damaged");
  }
}

}  // namespace quenvar
