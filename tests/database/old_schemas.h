// The schemas of the earlier versions of the database file, as those versions created them, for
// the upgrade tests.
#pragma once

#include "platform/sql.h"

#include <string>

namespace quenvar::testing {

// Creates the tables of schema `version` (1 to 5) on an empty file, writes a few rows into them
// and sets user_version.
void createFileOfVersion(Sql& sql, int version);

// A normalised description of a file's schema: per table its columns (by name), keys, foreign
// keys, unique indexes and checks, independent of column order and statement formatting.
std::string normalisedSchema(Sql& sql);

// The column names of a table in their physical order.
std::string columnOrder(Sql& sql, const std::string& table);

}  // namespace quenvar::testing
