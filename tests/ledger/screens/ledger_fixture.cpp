/*
 * Puts a real application over a database file in the test's directory and gives tests short ways
 * to act on it. Starting creates a business in that file and then runs the application with it
 * selected; the helpers work through the running application's router and ledger, so start comes
 * first. Table renaming instead goes straight to the file.
 */
#include "ledger_fixture.h"

#include "app/screens/quenvar_app.h"
#include "books/ledger_providers.h"
#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "platform/async.h"
#include "platform/sql.h"
#include "platform/uuid.h"
#include "support/screens/started_app.h"

#include <utility>

namespace quenvar::testing {

void LedgerScreenTest::TearDown() {
  // The window goes first, while the root and channels it was started with still exist.
  window_.reset();
  root_.reset();
  channels_.reset();
}

void LedgerScreenTest::start(AppLanguage language, QSize size, std::vector<Override> overrides) {
  const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
  {
    // Creates the business through a connection of its own, closed before startApp is given the
    // same path. The id must be known before the settings below select it.
    auto db = std::make_shared<AppDatabase>(path);
    EngineDeviceLedger device(*db);
    businessId_ = runToCompletion(device.createBusiness("AFN", 1, std::string("en"), "Shop"));
    db->close();
  }
  const AppSettings stored = AppSettings()
                                 .withLanguage(language)
                                 .withServerUrl(std::string())
                                 .withDeviceOwnerName(std::string("Owner"))
                                 .withSelectedBusinessId(businessId_);
  StartedApp app = startApp(path, stored, size, std::move(overrides));
  channels_ = app.channels;
  root_ = std::move(app.root);
  window_ = std::move(app.window);
  view_ = app.view;
  pump();
}

Router* LedgerScreenTest::router() const { return view_->app()->router(); }

std::shared_ptr<LedgerApi> LedgerScreenTest::ledger() {
  return container().read(ledgerRepositoryProvider);
}

Party LedgerScreenTest::addParty(PartyKind kind, const std::string& name, const std::string& code,
                                 std::optional<std::string> phone, std::optional<Decimal> opening) {
  PartyInput input;
  // A new id per call keeps each party a request of its own, even with equal names.
  input.clientRequestId = uuid::v4();
  input.currencyCode = "AFN";
  input.name = name;
  input.code = code;
  input.phone = std::move(phone);
  input.openingBalance = std::move(opening);
  return runToCompletion(ledger()->saveParty(businessId_, kind, input));
}

void LedgerScreenTest::go(const QString& location) {
  router()->go(location);
  pump();
}

void LedgerScreenTest::renameTable(const char* from, const char* to) {
  // Names are joined into the SQL unquoted, so pass plain identifiers; swapping the two arguments
  // in a second call restores the table.
  Sql file(dir_.filePath("quenvar.sqlite").toStdString());
  file.execute(std::string("ALTER TABLE ") + from + " RENAME TO " + to);
}

}  // namespace quenvar::testing
