#include "app/app_root.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "settings/settings_repository.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef QUENVAR_VERSION_FULL
#define QUENVAR_VERSION_FULL ""
#endif

namespace quenvar {

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes

std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void syncToDisk(QFile& file) {
#ifdef _WIN32
  const bool synced = _commit(file.handle()) == 0;
#else
  const bool synced = ::fsync(file.handle()) == 0;
#endif
  if (!synced) {
    throw DatabaseReplaceError("The restored database could not be written to the disk: " +
                               file.fileName().toStdString());
  }
}

// After a rename, the folder's entry reaches the disk too (best effort: the rename is done).
void syncFolder(const QString& folder) {
#ifndef _WIN32
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
#else
  (void)folder;
#endif
}

std::string resolvedPath(const std::string& path) {
  return path.empty() ? AppDatabase::defaultPath() : path;
}

QCoro::Task<void> replaceOnWorker(std::string databasePath, QByteArray bytes) {
  QCoro::Task<void> replacing =
      runInBackground([path = std::move(databasePath), bytes = std::move(bytes)] {
        replaceDatabaseFile(path, bytes);
      });
  co_await replacing;
}

QCoro::Task<void> restoreWith(QPointer<AppRootState> root, QByteArray bytes) {
  if (!root) throw std::runtime_error("The application root has ended; nothing was restored.");
  QCoro::Task<void> restoring = root->restore(std::move(bytes));
  co_await restoring;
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
  AppStartup startup;
  startup.database = std::make_shared<AppDatabase>(resolvedPath(databasePath));
  SettingsRepository repository(startup.database);
  QCoro::Task<AppSettings> loading = repository.load();
  startup.settings = co_await loading;
  startup.version = runningApplicationVersion();
  co_return startup;
}

void replaceDatabaseFile(const std::string& databasePath, const QByteArray& bytes) {
  if (bytes.size() < static_cast<qsizetype>(sizeof kSqliteHeader) ||
      std::memcmp(bytes.constData(), kSqliteHeader, sizeof kSqliteHeader) != 0) {
    throw DatabaseReplaceError("The data to restore is not a database file; nothing was changed.");
  }
  const QString target = QString::fromStdString(databasePath);
  const QString temporary = target + QStringLiteral(".restore");
  auto fail = [&temporary](const std::string& message) {
    QFile::remove(temporary);
    throw DatabaseReplaceError(message);
  };

  QFile file(temporary);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail("The restored database could not be written: " + file.errorString().toStdString());
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const std::string why = file.errorString().toStdString();
    file.close();
    fail("The restored database could not be written: " + why);
  }
  try {
    syncToDisk(file);
  } catch (const DatabaseReplaceError& e) {
    file.close();
    fail(e.what());
  }
  file.close();

  // A journal left beside the old file would be applied to the new one when it opens.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const QString companion = target + QString::fromLatin1(suffix);
    if (QFile::exists(companion) && !QFile::remove(companion)) {
      fail("The database's file " + companion.toStdString() + " could not be removed.");
    }
  }

  std::error_code error;
  std::filesystem::rename(fsPath(temporary), fsPath(target), error);
  if (error) fail("The database file could not be replaced: " + error.message());
  syncFolder(QFileInfo(target).absolutePath());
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
  if (database_) database_->close();
}

RestoreDatabase AppRootState::restoreFunction() {
  QPointer<AppRootState> self(this);
  return [self](QByteArray bytes) { return restoreWith(self, std::move(bytes)); };
}

void AppRootState::buildContainer() {
  std::vector<Override> overrides = {
      databaseProvider.overrideWithValue(database_),
      initialSettingsProvider.overrideWithValue(settings_),
      appVersionProvider.overrideWithValue(version_),
      restoreDatabaseProvider.overrideWithValue(restoreFunction()),
      channelRegistryProvider.overrideWithValue(options_.channels),
  };
  for (const auto& extra : options_.extraOverrides) overrides.push_back(extra);
  container_ = std::make_unique<StateContainer>(std::move(overrides));
}

QCoro::Task<void> AppRootState::restore(QByteArray bytes) {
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

  // 3: the jobs already given end first; later ones fail with DatabaseClosedError.
  self->database_->close();

  // 4: a failure of the replacement is held until the application runs again.
  std::exception_ptr held;
  try {
    QCoro::Task<void> replacing =
        self->options_.replaceDatabase(self->options_.databasePath, bytes);
    co_await replacing;
  } catch (...) {
    held = std::current_exception();
  }
  requireRoot();

  // 5-6
  auto reopened = std::make_shared<AppDatabase>(self->options_.databasePath);
  AppSettings settings;
  std::exception_ptr loadFailure;
  try {
    SettingsRepository repository(reopened);
    QCoro::Task<AppSettings> loading = repository.load();
    settings = co_await loading;
  } catch (...) {
    loadFailure = std::current_exception();
  }
  if (!self) {
    reopened->close();
    requireRoot();
  }

  // 7: one change of state, then the new generation.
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
