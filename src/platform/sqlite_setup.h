// Process-wide settings of SQLite, made once, before it starts.
#pragma once

namespace quenvar {

// Makes SQLite's process-wide settings, once: savepoint and statement journals stay in memory up
// to 1 MiB, and no count of SQLite's memory is kept. The first connection calls it, and so must
// any other first use of SQLite's functions (SQLite started before it keeps its defaults).
void configureSqliteOnce();

}  // namespace quenvar
