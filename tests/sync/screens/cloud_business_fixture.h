// The fixture of the sync screen tests: the started application (AdminScreenTest) signed in on
// the server business "b-1", whose replica row (mode "cloud") is in the database file before the
// application starts, and the loopback server's sync endpoints.
#pragma once

#include "administration/screens/admin_screen_fixture.h"
#include "support/fake_sync_server.h"

#include <functional>
#include <string>

namespace quenvar::testing {

class CloudBusinessScreenTest : public AdminScreenTest {
 protected:
  // Writes the replica row of "b-1", and whatever `more` writes, in one job before the start.
  void writeReplica(std::function<void(Sql&)> more = {}) {
    AppDatabase db(path());
    runToCompletion(db.run([more](Sql& sql) {
      LedgerBusinessesCompanion business = LedgerBusinessesCompanion::insert(
          kBusinessId, "Cloud Shop", "AFN", DateTime::utcFromParts(2025, 3, 1, 8, 0));
      business.mode = std::string("cloud");
      LedgerBusinesses().insert(sql, business);
      if (more) more(sql);
    }));
    db.close();
  }

  FakeSyncServer sync_{server_};
};

}  // namespace quenvar::testing
