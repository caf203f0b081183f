#include "app/app_root.h"

#include "backup/backup_files_io.h"
#include "backup/foreign_database.h"
#include "core/fallback_secure_store.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "services/settings_repository.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <chrono>
#include <cstring>
#include <utility>

#ifndef QUENVAR_VERSION_FULL
#define QUENVAR_VERSION_FULL ""
#endif

namespace quenvar {

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes

std::string resolvedPath(const std::string& path) {
  return path.empty() ? AppDatabase::defaultPath() : path;
}

QCoro::Task<std::optional<std::string>> replaceOnWorker(std::string databasePath,
                                                        std::string plainFile) {
  QCoro::Task<std::optional<std::string>> replacing =
      runInBackground([path = std::move(databasePath), file = std::move(plainFile)] {
        return replaceDatabaseFile(path, file);
      });
  co_return co_await replacing;
}

QCoro::Task<void> putBackOnWorker(std::string databasePath, std::string safetyCopy) {
  QCoro::Task<void> writing =
      runInBackground([path = std::move(databasePath), copy = std::move(safetyCopy)] {
        putBack(path, copy);
      });
  co_await writing;
}

QCoro::Task<AppSettings> loadSettings(std::shared_ptr<AppDatabase> database) {
  SettingsRepository repository(std::move(database));
  QCoro::Task<AppSettings> loading = repository.load();
  co_return co_await loading;
}

QCoro::Task<void> restoreWith(QPointer<AppRootState> root, std::string plainFile,
                              std::optional<KeepServer> keep) {
  if (!root) throw std::runtime_error("The application root has ended; nothing was restored.");
  QCoro::Task<void> restoring = root->restore(std::move(plainFile), std::move(keep));
  co_await restoring;
}

// Refuses a file that does not begin with the SQLite file header; nothing is touched.
void requireDatabaseFile(const QString& file) {
  QFile source(file);
  const QByteArray head =
      source.open(QIODevice::ReadOnly) ? source.read(sizeof kSqliteHeader) : QByteArray();
  if (head.size() < static_cast<qsizetype>(sizeof kSqliteHeader) ||
      std::memcmp(head.constData(), kSqliteHeader, sizeof kSqliteHeader) != 0) {
    throw DatabaseReplaceError("The data to restore is not a database file; nothing was changed.");
  }
}

QCoro::Task<void> keepServerOnWorker(std::string plainFile, NullableText url) {
  QCoro::Task<void> writing = runInBackground(
      [file = std::move(plainFile), url = std::move(url)] { writeServerSetting(file, url); });
  co_await writing;
}

}  // namespace

std::string applicationVersion(std::optional<std::string_view> productVersion) {
  if (!productVersion) return std::string();
  return std::string(productVersion->substr(0, productVersion->find('+')));
}

std::string runningApplicationVersion() {
  std::string_view full = QUENVAR_VERSION_FULL;
  return applicationVersion(full.empty() ? std::nullopt : std::optional<std::string_view>(full));
}

QCoro::Task<AppStartup> startApplication(std::string databasePath) {
  QCoro::Task<AppStartup> starting =
      startApplication(std::make_shared<AppDatabase>(resolvedPath(databasePath)));
  co_return co_await starting;
}

QCoro::Task<AppStartup> startApplication(std::shared_ptr<AppDatabase> database) {
  // Scratch copies of backups and Kelvo files that a crash left behind.
  ForeignDatabase::removeLeftoverCopies();
  AppStartup startup;
  startup.database = std::move(database);
  SettingsRepository repository(startup.database);
  QCoro::Task<AppSettings> loading = repository.load();
  startup.settings = co_await loading;
  startup.version = runningApplicationVersion();
  co_return startup;
}

void writeServerSetting(const std::string& plainFile, const NullableText& url) {
  requireDatabaseFile(QString::fromStdString(plainFile));
  try {
    // The file's own journal mode (a staged copy is a rollback-journal file): the commit is
    // durable before the file is moved into place. The settings table has had the same two
    // columns and key in every schema version, and the inspection held it to that.
    Sql sql(plainFile, Sql::OpenMode::readWrite);
    sql.transaction([&sql, &url] { SettingsRepository::writeServerUrl(sql, url); });
  } catch (const SqlError& e) {
    throw DatabaseReplaceError(std::string("The server setting could not be kept: ") + e.what() +
                               "; nothing was changed.");
  }
}

std::optional<std::string> replaceDatabaseFile(const std::string& databasePath,
                                               const std::string& plainFile) {
  const QString file = QString::fromStdString(plainFile);
  requireDatabaseFile(file);
  try {
    ReplaceOptions options;
    options.takeFile = true;
    return replaceDatabase(databasePath, file, options);
  } catch (const std::exception& e) {
    throw DatabaseReplaceError(std::string("The database file could not be replaced: ") +
                               e.what());
  }
}

// ---- AppRootState ------------------------------------------------------------------------------

AppRootState::AppRootState(std::shared_ptr<AppDatabase> database, AppSettings settings,
                           std::string version, Options options, QObject* parent)
    : QObject(parent),
      database_(std::move(database)),
      settings_(std::move(settings)),
      version_(std::move(version)),
      options_(std::move(options)) {
  options_.databasePath = resolvedPath(options_.databasePath);
  if (!options_.channels) options_.channels = std::make_shared<const ChannelRegistry>();
  if (!options_.replaceDatabase) options_.replaceDatabase = replaceOnWorker;
  buildContainer();
}

AppRootState::AppRootState(AppStartup startup, Options options, QObject* parent)
    : AppRootState(std::move(startup.database), std::move(startup.settings),
                   std::move(startup.version), std::move(options), parent) {}

AppRootState::~AppRootState() {
  container_.reset();
  // A restore that is opening the replaced book stops there: its open rolls back, and the file,
  // already in place with the kept server, is opened again at the next start.
  if (opening_) {
    opening_->interruptOpening();
    opening_->close();
  }
  if (database_) database_->close();
}

RestoreDatabase AppRootState::restoreFunction() {
  QPointer<AppRootState> self(this);
  return RestoreDatabase([self](std::string plainFile, std::optional<KeepServer> keep) {
    return restoreWith(self, std::move(plainFile), std::move(keep));
  });
}

void AppRootState::buildContainer() {
  std::vector<Override> overrides = {
      databaseProvider.overrideWithValue(database_),
      initialSettingsProvider.overrideWithValue(settings_),
      appVersionProvider.overrideWithValue(version_),
      restoreDatabaseProvider.overrideWithValue(restoreFunction()),
      channelRegistryProvider.overrideWithValue(options_.channels),
  };
  if (options_.databasePath != ":memory:") {
    const QString folder = QFileInfo(QString::fromStdString(options_.databasePath)).absolutePath();
    overrides.push_back(secureStoreFileProvider.overrideWithValue(
        FallbackSecureStore::defaultPath(folder.toStdString())));
  }
  for (const auto& extra : options_.extraOverrides) overrides.push_back(extra);
  container_ = std::make_unique<StateContainer>(std::move(overrides));
}

QCoro::Task<void> AppRootState::restore(std::string plainFile, std::optional<KeepServer> keep) {
  if (restoring_) throw std::logic_error("A restore is already running.");
  QPointer<AppRootState> self(this);
  const auto requireRoot = [&self] {
    if (!self) throw std::runtime_error("The application ended during the restore.");
  };

  // 1-2: the view drops the old tree; after one turn of the event loop the container ends.
  restoring_ = true;
  Q_EMIT restoreStarted();
  requireRoot();
  QCoro::Task<void> frame = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await frame;
  requireRoot();
  self->container_.reset();

  // 3: the jobs already given end first (the daily copy may be one: the event loop keeps turning
  // meanwhile); later ones fail with DatabaseClosedError. The frame keeps the database alive.
  const std::shared_ptr<AppDatabase> closing = self->database_;
  QCoro::Task<void> closed = closing->closeAsync();
  co_await closed;
  requireRoot();

  // 4: with `keep`, the setting goes into the given file before it is moved into place, so
  // whatever ends the program from then on, the book in place holds it. A failure of either is
  // held until the application runs again.
  std::exception_ptr held;
  std::optional<std::string> safetyCopy;
  try {
    if (keep) {
      QCoro::Task<void> keeping = keepServerOnWorker(plainFile, keep->url);
      co_await keeping;
      requireRoot();
    }
    QCoro::Task<std::optional<std::string>> replacing =
        self->options_.replaceDatabase(self->options_.databasePath, plainFile);
    safetyCopy = co_await replacing;
  } catch (...) {
    held = std::current_exception();
  }
  requireRoot();

  // 5-6; a replaced file that does not open is swapped back for the safety copy.
  auto reopened = std::make_shared<AppDatabase>(self->options_.databasePath);
  self->opening_ = reopened;
  AppSettings settings;
  std::exception_ptr loadFailure;
  try {
    QCoro::Task<AppSettings> loading = loadSettings(reopened);
    settings = co_await loading;
  } catch (...) {
    loadFailure = std::current_exception();
  }
  requireRoot();
  if (loadFailure && safetyCopy && self) {
    std::string why = "unknown failure";
    try {
      std::rethrow_exception(loadFailure);
    } catch (const std::exception& e) {
      why = e.what();
    } catch (...) {
    }
    reopened->close();
    try {
      QCoro::Task<void> writing = putBackOnWorker(self->options_.databasePath, *safetyCopy);
      co_await writing;
      held = std::make_exception_ptr(DatabaseReplaceError(
          "The restored database could not be opened (" + why +
          "); the data from before the restore was put back."));
      loadFailure = nullptr;
    } catch (...) {
      held = std::current_exception();
    }
    requireRoot();
    reopened = std::make_shared<AppDatabase>(self->options_.databasePath);
    self->opening_ = reopened;
    try {
      QCoro::Task<AppSettings> loading = loadSettings(reopened);
      settings = co_await loading;
    } catch (...) {
      loadFailure = std::current_exception();
    }
  }
  if (!self) {
    reopened->close();
    requireRoot();
  }

  // 7: one change of state, then the new generation.
  self->opening_.reset();
  self->database_ = std::move(reopened);
  self->settings_ = std::move(settings);
  self->generation_ += 1;
  self->restoring_ = false;
  self->buildContainer();
  Q_EMIT self->generationStarted(self->generation_);

  // 8
  if (held) std::rethrow_exception(held);
  if (loadFailure) std::rethrow_exception(loadFailure);
}

}  // namespace quenvar
