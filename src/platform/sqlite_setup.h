// Process-wide settings of SQLite, made once, before it starts.
#pragma once

namespace quenvar {

// Makes SQLite's process-wide settings, once: savepoint and statement journals stay in memory up
// to 1 MiB, and no count of SQLite's memory is kept. The first connection calls it, and so must
// any other first use of SQLite's functions (SQLite started before it keeps its defaults).
void configureSqliteOnce();

// Makes SQLite's default file layer one that hands every write to the layer it replaces in pieces
// of at most 64 KiB. SQLite's Unix layer writes at most 128 KiB at once: it cuts a longer write to
// the low 17 bits of its length and takes the short write for a full disk, and a journal that
// outgrows its memory (1 MiB) is written to its file in blocks that large, so every such journal
// failed its statement with "database or disk is full" (a merge of the search indexes inside a
// posting, a savepoint rewriting megabytes). Called by configureSqliteOnce.
void registerWholeWrites();

}  // namespace quenvar
