// The fixture of the sync screen tests: the started application (AdminScreenTest) signed in on
// the server business "b-1", whose replica row (mode "cloud") is in the database file before the
// application starts, and the loopback server's sync endpoints; settle() waits for the sync runs
// that start-up triggers.
#pragma once

#include "accounts/account_providers.h"
#include "administration/screens/admin_screen_fixture.h"
#include "books/sync_providers.h"
#include "services/shared_providers.h"
#include "support/fake_sync_server.h"

#include <chrono>
#include <optional>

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

  // Waits for the runs that start-up triggers to end. The scheduler starts one after the first
  // frame, one when the business arrives and one when connectivity turns online; once the
  // business is selected, connectivity is known to be online and a run of the business has been
  // reported, every trigger has fired, and the runs have ended when none is going.
  void settle() {
    ASSERT_TRUE(waitUntil(
        [this] {
          const std::optional<BusinessSummary> selected =
              container().read(selectedBusinessProvider);
          const AsyncValue<bool> online = container().read(connectivityProvider);
          return selected && selected->id == kBusinessId && online.hasValue() &&
                 online.requireValue() &&
                 container().read(lastSyncReportProvider).contains(kBusinessId) &&
                 !container().read(syncRunningProvider).contains(kBusinessId);
        },
        std::chrono::seconds(60)))
        << "the start-up runs did not end";
  }

  FakeSyncServer sync_{server_};
};

}  // namespace quenvar::testing
