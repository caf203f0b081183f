// Reading a Kelvo backup file: its bytes are checked, copied (a chunk at a time from a file) to a
// scratch file in the private scratch folder ("kelvo-<micros>.db"), opened read-only and
// defensively (ForeignDatabase: no triggers, views or extensions, schema not trusted), read whole
// and closed; the copy is removed on every path. Nothing is written to this program's own database.
//
//   fewer than 100 bytes, or no "SQLite format 3" at the start   KelvoException "not_kelvo"
//   more than kMaxKelvoBytes (its rows are held in memory)        KelvoException "too_large"
//   SQLite cannot open or read the copy, or its quick check       KelvoException "damaged"
//   finds a damaged page
//   no table "Customer" or "Transactions" (exact case)            KelvoException "not_kelvo"
//   a row that breaks a rule of KelvoFile::fromTables             that failure, unchanged
// Only the four tables Customer, Transactions, Income and Expenses are read ("SELECT *" of a name
// taken from the file's own list, quoted); a missing Income or Expenses reads as empty.
#pragma once

#include "backup/kelvo_import.h"

#include <QByteArray>
#include <QString>

namespace quenvar {

class Sql;

// A Kelvo book is a shop's customer list: its rows are read into memory, so larger files are
// refused before they are copied.
inline constexpr qint64 kMaxKelvoBytes = qint64{1} << 30;  // 1 GiB

KelvoFile readKelvo(const QByteArray& bytes);
// The same from the file at `path`, never read into memory whole; runs on a worker thread.
KelvoFile readKelvoFile(const QString& path);
KelvoFile readKelvoDatabase(Sql& sql);

}  // namespace quenvar
