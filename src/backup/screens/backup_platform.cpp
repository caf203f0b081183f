/*
 * Supplies the real save, open and share services behind BackupPlatform. Saving and picking await
 * the file chooser first; sharing goes straight to a copy in the share folder and then tells the
 * channel where it lies. Copies run through runInBackground as streams, and their exceptions come
 * out at the co_await in the calling coroutine. system() puts the three functions together, and
 * the screens call them without knowing which implementation they hold.
 */
#include "backup/screens/backup_platform.h"

#include "backup/foreign_database.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "ui/forms/file_chooser.h"
#include "ui/text/app_language.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

namespace quenvar {

namespace {

// Raises instead of returning false, so a copy does not go on with a source that failed to open.
void openToRead(QFile& file) {
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Could not read " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

// On a worker thread: the whole file through a temporary name.
void copyWhole(const QString& source, const QString& path) {
  QFile in(source);
  openToRead(in);
  // QSaveFile writes to a temporary file and renames it at commit(). If the copy throws, the
  // object is destroyed uncommitted and whatever stood at path before stays as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
  copyStream(in, file);
  if (!file.commit()) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

QCoro::Task<std::optional<QString>> saveWithDialog(QWidget* context, QString title,
                                                   QString suggestedName, QString source) {
  // Taken before suggestedName is moved into the request, which leaves the string unspecified.
  const FileKind kind = fileKindOfName(suggestedName);
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(context, FileChooserRequest{.title = std::move(title),
                                             .key = QStringLiteral("backup.saveDialog"),
                                             .save = true,
                                             .kind = kind,
                                             .suggestedName = std::move(suggestedName),
                                             .language = languageOf(context)});
  std::optional<QString> path = co_await std::move(choosing);
  if (path) {
    // source and target are captured by value, so the worker does not depend on this frame's
    // strings. The path is returned after the copy has succeeded; a failed copy raises instead.
    QCoro::Task<void> copying =
        runInBackground([source, target = *path] { copyWhole(source, target); });
    co_await std::move(copying);
  }
  co_return path;
}

QCoro::Task<std::optional<QString>> pickWithDialog(QWidget* context, QString title, FileKind kind) {
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(context, FileChooserRequest{.title = std::move(title),
                                             .key = QStringLiteral("backup.openDialog"),
                                             .kind = kind,
                                             .language = languageOf(context)});
  co_return co_await std::move(choosing);
}

QCoro::Task<void> shareThroughChannel(std::shared_ptr<const ChannelRegistry> channels,
                                      QString source, QString fileName, QString mimeType) {
  // The shared copy goes to the program's own share folder (only this user may read it), never
  // to the common temporary folder: a backup holds the whole of the books.
  std::string safe = sanitizeFileName(fileName.toStdString());
  // An empty name, "." and ".." name no file in a folder, so they become "file".
  if (safe.empty() || safe == "." || safe == "..") safe = "file";
  const QString name = QString::fromStdString(safe);
  QCoro::Task<QString> copying = runInBackground([source, name] {
    QFile in(source);
    openToRead(in);
    return writeShareFile(name, [&in](QIODevice& out) { copyStream(in, out); });
  });
  const QString path = co_await std::move(copying);
  nlohmann::ordered_json file = {{"path", QDir::toNativeSeparators(path).toStdString()},
                                 {"name", name.toStdString()},
                                 {"mimeType", mimeType.toStdString()}};
  channels->invoke(channels::kShare, "shareFiles",
                   {{"files", nlohmann::ordered_json::array({file})}});
}

}  // namespace

BackupPlatform BackupPlatform::system(std::shared_ptr<const ChannelRegistry> channels) {
  BackupPlatform platform;
  platform.saveFile = saveWithDialog;
  platform.pickFile = pickWithDialog;
  // The captured pointer shares ownership of the registry, which therefore lives at least as long
  // as this function object.
  platform.shareFile = [channels](QWidget*, QString source, QString fileName, QString mimeType) {
    return shareThroughChannel(channels, std::move(source), std::move(fileName),
                               std::move(mimeType));
  };
  return platform;
}

}  // namespace quenvar
