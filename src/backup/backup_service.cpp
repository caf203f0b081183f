/*
 * Runs backup and restore as separate coroutine steps; what one step leaves for the next travels
 * in a shared BackupScratch or in the staged path. A backup runs snapshot, then encrypt if wanted,
 * which reads the snapshot and deletes it. A restore runs probeRestore, whose answer selects the
 * branch in stageRestore, then inspectRestore on the staged copy, then replace. Failures travel as
 * exceptions through the awaits, and backupErrorText turns them into text.
 */
#include "backup/backup_service.h"

#include "backup/backup_crypto.h"
#include "backup/backup_errors.h"
#include "core/date_display.h"
#include "core/describe_error.h"
#include "core/server_url.h"
#include "database/app_database.h"
#include "localization/app_localizations.h"
#include "localization/texts/backup_texts.h"
#include "platform/async.h"
#include "sync/sync_queue_repository.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace quenvar {

QCoro::Task<std::optional<DeviceBackup>> BackupService::automaticBackup(
    std::shared_ptr<AppDatabase> database) {
  // The namespace must be spelled out: inside the class the bare name finds this member, which
  // hides the free function of the same name.
  QCoro::Task<std::optional<DeviceBackup>> writing =
      quenvar::automaticBackup(std::move(database), QDateTime::currentDateTime());
  co_return co_await std::move(writing);
}

QCoro::Task<void> BackupService::snapshot(std::shared_ptr<AppDatabase> database,
                                          std::shared_ptr<BackupScratch> scratch) {
  QCoro::Task<ScratchFile> copying = snapshotFile(std::move(database));
  scratch->snapshot = co_await std::move(copying);
}

QCoro::Task<void> BackupService::encrypt(std::shared_ptr<BackupScratch> scratch,
                                         std::string password,
                                         std::shared_ptr<StreamProgress> progress) {
  // The target is named in scratch before the worker starts, so that discard can reach a
  // half-written file when encryption fails.
  scratch->encrypted = ScratchFile::named("quenvar-backup-", ".quenvarbackup");
  QCoro::Task<void> encrypting = runInBackground(
      [from = scratch->snapshot.path(), to = scratch->encrypted.path(), password, progress] {
        encryptBackupFile(from, to, password, progress.get());
        // Reached only when encryptBackupFile has returned: if it throws, the plain snapshot stays
        // until discard. Deleting on the worker keeps the freeing of a large file off the calling
        // thread.
        QFile::remove(from);
      });
  co_await std::move(encrypting);
  scratch->snapshot.remove();
}

QCoro::Task<void> BackupService::discard(std::shared_ptr<BackupScratch> scratch) {
  QCoro::Task<void> removing = runInBackground([scratch] {
    scratch->snapshot.remove();
    scratch->encrypted.remove();
  });
  co_await std::move(removing);
}

QCoro::Task<bool> BackupService::probeRestore(QString source, std::string databasePath) {
  QCoro::Task<bool> probing = runInBackground([source, databasePath] {
    const bool encrypted = BackupCrypto::isEncryptedFile(source);
    checkRoomForRestore(QFileInfo(source).size(), databasePath);
    return encrypted;
  });
  co_return co_await std::move(probing);
}

QCoro::Task<void> BackupService::stageRestore(QString source, QString staged, bool encrypted,
                                              std::string password,
                                              std::shared_ptr<StreamProgress> progress) {
  QCoro::Task<void> staging =
      runInBackground([source, target = staged, encrypted, password, progress] {
        if (encrypted) {
          stageEncryptedBackup(source, target, password, progress.get());
        } else {
          stagePlainBackup(source, target, progress.get());
        }
      });
  co_await std::move(staging);
}

QCoro::Task<BackupInspection> BackupService::inspectRestore(QString staged,
                                                            std::string databasePath) {
  QCoro::Task<BackupInspection> inspecting = runInBackground([target = staged, databasePath] {
    BackupInspection inspection = inspectFile(target);
    // This must follow inspectFile, whose result supplies the figures and the free bytes. The size
    // is now that of the plain copy, where probeRestore measured the source.
    checkRoomForRestore(QFileInfo(target).size(), databasePath,
                        RestoreRoom{.figures = storedFiguresEstimate(inspection),
                                    .freeInBook = inspection.freeBytes,
                                    .staged = true});
    return inspection;
  });
  co_return co_await std::move(inspecting);
}

QCoro::Task<void> BackupService::refuseUnsentChanges(std::shared_ptr<SyncQueueRepository> queue) {
  QCoro::Task<std::int64_t> counting = queue->outstandingCountAll();
  const std::int64_t outstanding = co_await std::move(counting);
  if (outstanding > 0) throw BackupException("unsent_changes");
}

std::optional<std::string> BackupService::serverOfBackup(
    const BackupInspection& inspection, const std::optional<std::string>& builtIn) {
  std::optional<std::string> inBackup = builtIn;
  // With a built-in address A: nothing stored gives A, an empty stored text gives none, and a
  // stored B gives B normalised. An empty text is thus a setting of its own and does not fall back
  // to A.
  if (inspection.storedServerUrl) {
    inBackup = inspection.storedServerUrl->empty()
                   ? std::nullopt
                   : normalizeServerUrl(*inspection.storedServerUrl);
  }
  return inBackup;
}

QCoro::Task<void> BackupService::replace(RestoreDatabase restore, QString staged,
                                         std::optional<KeepServer> keep) {
  QCoro::Task<void> restoring = restore(staged.toStdString(), std::move(keep));
  co_await std::move(restoring);
}

QString backupFileName(const QDateTime& local, bool encrypted) {
  return QStringLiteral("Tolumbra-backup-") + local.toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
         (encrypted ? QStringLiteral(".quenvarbackup") : QStringLiteral(".sqlite"));
}

std::string backupErrorText(const AppLocalizations& l10n, const std::exception_ptr& failure) {
  namespace t = texts::backup;
  // Rethrowing lets the handlers sort the failure by type. The first match wins, so specific types
  // must stay above broader ones. A null pointer throws nothing and reaches the last return.
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const BackupPasswordException&) {
    return tr(l10n, t::wrongPassword);
  } catch (const BackupSpaceException& e) {
    // The amount is a left-to-right run in the language's digits.
    const std::string megabytes =
        displayDigits(DisplayOptions{l10n.language()}, std::to_string(e.missingMegabytes()));
    return tr(l10n, t::noSpace, {{"size", "\u2066" + megabytes + "\u2069"}});
  } catch (const BackupException& e) {
    // The codes are compared as text; one without a line of its own here gets the not-a-backup
    // wording.
    if (e.code() == "newer_version") return tr(l10n, t::newerVersion);
    if (e.code() == "damaged") return tr(l10n, t::damaged);
    if (e.code() == "unsent_changes") return tr(l10n, t::unsentChanges);
    return tr(l10n, t::notABackup);
  } catch (const BackupFormatError&) {
    return tr(l10n, t::notABackup);
  } catch (...) {
    return describeError(l10n, std::current_exception());
  }
  return describeError(l10n, failure);
}

bool restoreChangesServer(const std::optional<std::string>& current,
                          const std::optional<std::string>& storedInBackup,
                          const std::optional<std::string>& builtIn) {
  // Stays empty when the backup stores an empty address. Only the stored address is normalised, so
  // current and builtIn must already be in that form to compare equal. With current A, a stored B
  // or an empty text gives true; nothing stored with builtIn A gives false.
  std::optional<std::string> after;
  if (!storedInBackup) {
    after = builtIn;
  } else if (!storedInBackup->empty()) {
    after = normalizeServerUrl(*storedInBackup);
  }
  return after != current;
}

namespace backup_builders {

QCoro::Task<std::vector<DeviceBackup>> deviceBackups(Ref ref) {
  std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
  QCoro::Task<std::string> locating = databasePathOf(database);
  const std::string path = co_await std::move(locating);
  co_return quenvar::deviceBackups(backupsFolderFor(path));
}

}  // namespace backup_builders

}  // namespace quenvar
