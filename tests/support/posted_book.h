// A device-mode book whose rows are posted by the posting engine (for the tests of what an open
// builds from a book's rows): a business with four customers (one in dollars) and four
// suppliers, and sales (some with a supplier's share), purchases and expenses over six months.
// kEarlierBuildScript makes a current file look as the build before the party entries left it.
#pragma once

#include "database/tables.h"
#include "ledger/local/local_posting_engine.h"
#include "platform/clock.h"

#include <string>
#include <vector>

namespace quenvar::testing {

// Every stored figure as it is today but the party entries, and one version (2) for every object.
inline constexpr const char* kEarlierBuildScript =
    "DROP TABLE ledger_party_entries; "
    "DROP TRIGGER ledger_lines_entries_insert; DROP TRIGGER ledger_lines_entries_delete; "
    "DROP TRIGGER ledger_lines_entries_update; DROP TRIGGER ledger_transactions_entries_insert; "
    "DROP TRIGGER ledger_transactions_entries_delete; "
    "DROP TRIGGER ledger_transactions_entries_update; "
    "DROP TABLE ledger_derived_state; "
    "CREATE TABLE ledger_derived_state (version INTEGER NOT NULL); "
    "INSERT INTO ledger_derived_state VALUES (2)";

class PostedBook {
 public:
  // Makes the business and its parties on `sql` (a migrated file).
  explicit PostedBook(Sql& sql);

  // Posts `count` more transactions.
  void post(Sql& sql, int count);

 private:
  std::string category(Sql& sql, const char* name);

  int owner_ = 0;
  DatabaseTables tables_{&owner_};
  FakeClock clock_;
  LocalPostingEngine engine_;
  std::string business_, sales_, purchases_, rent_, cash_;
  std::vector<std::string> customers_, suppliers_;
  int requests_ = 0;
};

}  // namespace quenvar::testing
