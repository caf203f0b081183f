// Start-up and the application root, without drawing.
//
// Start-up (startApplication), in this order: open the database (its file opens on the first
// query), load the settings (that first query), take the version. A failure ends start-up.
//
// AppRootState owns, for the whole run: the database, the settings the current state container
// started from, the version, the generation (0 at start, raised by one by every restore), the
// `restoring` flag and the current StateContainer. The container is made whole for each generation
// with the root's overrides, in this order: databaseProvider, initialSettingsProvider,
// appVersionProvider, restoreDatabaseProvider, channelRegistryProvider (the runner's plug-ins),
// then secureStoreFileProvider (the secure store's file without a keyring, in the folder of the
// database file). It is the only object that closes the database, and only the restore does.
//
// The restore routine (restore, also the value of restoreDatabaseProvider), in this order:
//   1. `restoring` becomes true and restoreStarted() is emitted: the view removes everything that
//      reads the container, synchronously, in its slot (a progress view takes its place);
//   2. one turn of the event loop, then the container ends: every provider of the old generation
//      is disposed, so nothing of the old tree queries the database any more;
//   3. the database is closed (the jobs already given run to their end first, while the event
//      loop keeps turning: the progress view stays live); closing the last connection folds a
//      write-ahead log into the file, and replaceDatabase settles any journal or log still beside
//      it before it copies the file;
//   4. with a KeepServer (the device's own "server.url"), that setting is written into the given
//      file, whatever the file held; then the file is replaced with it, on a worker thread
//      (replaceDatabase of backup/backup_files_io.h, which keeps the old file as a
//      "before-restore-..." safety copy first and moves the given file into place); a failure of
//      either is held (a file that cannot take the setting is not put in place);
//   5. a new database is opened over the same file;
//   6. the settings are loaded from it; when the replaced file cannot be opened or upgraded, the
//      safety copy is put back, opened and read instead, and the failure is held (so the user
//      always ends on a working database, with a clear error);
//   7. the database, the settings and the generation change together, `restoring` becomes false,
//      a new container is made and generationStarted() is emitted: every provider starts over;
//   8. the held failure of step 4, if any, is raised to the caller.
// A program that ends during a restore leaves the old book or the new one, and the new one
// always with the kept setting: the setting is in the file before the rename that puts it in
// place, the rename is atomic, and a root that ends while the new book opens stops that open
// (it rolls back; the next start opens the new book again).
// So a failed replacement still ends with a reopened database and a new container, and the caller
// then receives the failure. When the settings cannot be loaded in step 6, the new generation
// starts from the default settings and that failure is raised instead (the application runs, its
// providers report the database's error) rather than leaving the progress view up for ever.
//
// Work of the old generation that still runs when the database closes (a coroutine that keeps the
// std::shared_ptr<AppDatabase> it was given) is safe: the old database object lives as long as
// such a holder, and every job it gives after the close fails with DatabaseClosedError. Jobs must
// not capture the database itself (its last owner would then end on the worker thread).
#pragma once

#include "platform/state_container.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class AppDatabase;
class ChannelRegistry;

// The application version from a product version: the text before the first "+" ("1.0.1+2" ->
// "1.0.1"), the whole text without "+", the empty text when there is none.
std::string applicationVersion(std::optional<std::string_view> productVersion);
// The version of this program (its compiled-in product version).
std::string runningApplicationVersion();

// What start-up hands to the root.
struct AppStartup {
  std::shared_ptr<AppDatabase> database;
  AppSettings settings;
  std::string version;
};

// Opens the database over `databasePath` (empty: "quenvar.sqlite" in the application-support
// folder), loads the settings and takes the version. A failure reaches the caller.
QCoro::Task<AppStartup> startApplication(std::string databasePath = {});
// The same over a database made by the caller (who may listen to its preparing first).
QCoro::Task<AppStartup> startApplication(std::shared_ptr<AppDatabase> database);

// The file given to a restore is not a database file, or the database could not be replaced.
class DatabaseReplaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the server setting `url` (none: no server) into the database file `plainFile`, over
// every row of that key. The file must begin with the SQLite file header and hold the settings
// table. Throws DatabaseReplaceError; the file is left as it was then.
void writeServerSetting(const std::string& plainFile, const NullableText& url);

// Replaces the database file at `databasePath` with the file `plainFile`, which it takes over;
// the database must be closed. The file must begin with the SQLite file header, else nothing is
// touched. The old file is kept as a safety copy in the backups folder beside it, the given file
// becomes "<file>.restore" (moved, or copied from another disk), flushed to the disk, the file's
// "-wal", "-shm" and "-journal" companions are removed, and the new file is renamed over the old
// one; a failure leaves the old file in place and removes the temporary file. Gives the safety
// copy's path (none when there was no file). Throws DatabaseReplaceError.
std::optional<std::string> replaceDatabaseFile(const std::string& databasePath,
                                               const std::string& plainFile);

class AppRootState : public QObject {
  Q_OBJECT
 public:
  // Replaces the (closed) database file with a plain database file; gives the safety copy of the
  // old file.
  using ReplaceDatabase = std::function<QCoro::Task<std::optional<std::string>>(
      std::string databasePath, std::string plainFile)>;

  struct Options {
    // The database file; empty for the default file. The database given to the constructor must
    // be over this same file.
    std::string databasePath;
    // The runner's message channels; none gives an empty registry.
    std::shared_ptr<const ChannelRegistry> channels;
    // The file replacement of the restore; none gives replaceDatabaseFile on a worker thread.
    ReplaceDatabase replaceDatabase;
    // Further overrides of every generation's container, after the root's own (tests).
    std::vector<Override> extraOverrides;
  };

  AppRootState(std::shared_ptr<AppDatabase> database, AppSettings settings, std::string version,
               Options options, QObject* parent = nullptr);
  AppRootState(AppStartup startup, Options options, QObject* parent = nullptr);
  // Ends the container, then closes the database.
  ~AppRootState() override;
  AppRootState(const AppRootState&) = delete;
  AppRootState& operator=(const AppRootState&) = delete;

  // The container of the current generation; null while a restore runs.
  StateContainer* container() const { return container_.get(); }
  int generation() const { return generation_; }
  bool restoring() const { return restoring_; }
  const std::shared_ptr<AppDatabase>& database() const { return database_; }
  const AppSettings& settings() const { return settings_; }
  const std::string& version() const { return version_; }

  // The restore routine (see above). Only one runs at a time; a second call fails at once.
  // With `keep`, that server setting is written into the given file before it is put in place,
  // whatever the file held.
  QCoro::Task<void> restore(std::string plainFile, std::optional<KeepServer> keep = std::nullopt);
  // The value of restoreDatabaseProvider: restore() of this root while it lives.
  RestoreDatabase restoreFunction();

 Q_SIGNALS:
  // A restore began: remove everything that reads the container now, in the slot.
  void restoreStarted();
  // A new container is in place (after a restore; the first one exists from construction).
  void generationStarted(int generation);

 private:
  void buildContainer();

  std::shared_ptr<AppDatabase> database_;
  AppSettings settings_;
  std::string version_;
  Options options_;
  int generation_ = 0;
  bool restoring_ = false;
  std::unique_ptr<StateContainer> container_;
  // The book a restore is opening (steps 5 and 6), stopped when the root ends.
  std::shared_ptr<AppDatabase> opening_;
};

}  // namespace quenvar
