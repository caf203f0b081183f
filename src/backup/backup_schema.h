// The tables of a backup against the program's own definitions of them.
//
// A restored file becomes the book: the program then reads and writes its tables as its own. A
// table defined otherwise changes what those reads and writes do (a key compared without case
// finds a row of another key, a column default written with every new row, a constraint or a
// generated column that runs an expression of the file's author), so each table of the program
// that the file holds is compared with the definition the file's schema version gives it:
//
//   - the tables a version added exist from that version on; a table the file holds although its
//     version came before the table is compared with the table as it is made today (the upgrade
//     keeps it as it is);
//   - a column that a later version added (ALTER TABLE ... ADD COLUMN) may be missing: the upgrade
//     adds it; every other column of the definition must be there, and no column of another name;
//   - each column by name: its declared type, NOT NULL, default (as written), collation, place in
//     the primary key, and no generated column;
//   - the keys (primary key and UNIQUE: their columns, collations and order), the foreign keys,
//     WITHOUT ROWID and STRICT;
//   - CHECK constraints: only the program's own (the text of each, blanks outside quotes aside);
//   - indexes: one of the program's under its name exactly as the program makes it, or a plain
//     index over named columns (no UNIQUE, no WHERE, no expression), which changes no result.
//
// A table the file lacks is not judged here (the inspection asks for the tables it needs), nor is
// a table of another name (the program never reads it). Schema version 0 is a file that the
// program has not set up yet: every table it holds must be today's.
#pragma once

#include <optional>
#include <string>

namespace quenvar {

class Sql;

// The first way in which the tables of `backup` (an open connection) differ from the program's
// definitions of schema version `version` (0 to 6); nothing when they do not.
std::optional<std::string> differenceFromOwnTables(Sql& backup, int version);

}  // namespace quenvar
