// Shared pieces of the backup tests: a private folder (also the temporary folder while a test
// runs), real books written by the posting engine, and small Kelvo files made with plain SQL.
// tempFiles() counts what was left in the temporary folder and in the program's scratch folder.
#pragma once

#include "backup/foreign_database.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/async.h"
#include "platform/sql.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quenvar::backup_test {

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class BackupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    savedTmp_ = qgetenv("TMPDIR");
    QDir(dir_.path()).mkpath("tmp");
    qputenv("TMPDIR", tempFolder().toUtf8());
  }
  void TearDown() override {
    if (savedTmp_.isEmpty()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", savedTmp_);
    }
  }

  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QString tempFolder() const { return path("tmp"); }
  QStringList tempFiles() const {
    const auto filter = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    return QDir(tempFolder()).entryList(filter) + QDir(scratchFolder()).entryList(filter);
  }

  // Books over `file`: one business of each name, `customers` customers in the first, and one
  // income; gives the file's bytes (the database closed).
  QByteArray books(const QString& file, const std::vector<std::string>& businesses,
                   int customers = 0) {
    auto db = std::make_shared<AppDatabase>(file.toStdString());
    auto engine = std::make_shared<LocalPostingEngine>(*db);
    runToCompletion(db->transaction([engine, businesses, customers](Sql& sql) {
      std::string first;
      for (const auto& name : businesses) {
        std::string id = engine->createBusiness(sql, name, "AFN", 1, std::string("en"));
        if (first.empty()) first = id;
      }
      for (int i = 0; i < customers; ++i) {
        PartyInput input;
        input.name = "Customer " + std::to_string(i);
        input.phone = "0700000" + std::to_string(100 + i);
        input.currencyCode = "AFN";
        engine->createParty(sql, first, PartyKind::customer, "c-" + std::to_string(i), input);
      }
    }));
    db->close();
    return fileBytes(file);
  }

  QTemporaryDir dir_;
  QByteArray savedTmp_;
};

// Makes the closed database file `file` larger by `megabytes` MiB of real pages (a table of
// zero-filled blobs, written in rollback-journal mode so nothing passes through a log).
inline void addFiller(const QString& file, int megabytes) {
  Sql sql(file.toStdString(), Sql::OpenMode::readWrite);
  sql.select("PRAGMA journal_mode = DELETE");
  sql.execute("CREATE TABLE IF NOT EXISTS test_filler(b BLOB)");
  sql.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "INSERT INTO test_filler SELECT zeroblob(1048576) FROM n",
      {SqlValue(static_cast<std::int64_t>(megabytes))});
}

// A SQLite file made by `script` (statements separated by ";"), as bytes.
inline QByteArray sqliteFile(const QString& path, const std::string& script) {
  QFile::remove(path);
  {
    Sql sql(path.toStdString());
    sql.executeScript(script);
  }
  return fileBytes(path);
}

}  // namespace quenvar::backup_test
