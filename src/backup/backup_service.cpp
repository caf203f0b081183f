#include "backup/backup_service.h"

#include "backup/backup_errors.h"
#include "core/date_display.h"
#include "core/describe_error.h"
#include "core/server_url.h"
#include "database/app_database.h"
#include "localization/app_localizations.h"
#include "localization/texts/backup_texts.h"

namespace quenvar {

QCoro::Task<std::optional<DeviceBackup>> BackupService::automaticBackup(
    std::shared_ptr<AppDatabase> database) {
  QCoro::Task<std::optional<DeviceBackup>> writing =
      quenvar::automaticBackup(std::move(database), QDateTime::currentDateTime());
  co_return co_await std::move(writing);
}

QString backupFileName(const QDateTime& local, bool encrypted) {
  return QStringLiteral("Tolumbra-backup-") + local.toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
         (encrypted ? QStringLiteral(".quenvarbackup") : QStringLiteral(".sqlite"));
}

std::string backupErrorText(const AppLocalizations& l10n, const std::exception_ptr& failure) {
  namespace t = texts::backup;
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
