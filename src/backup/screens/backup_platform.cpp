#include "backup/screens/backup_platform.h"

#include "ledger/screens/share_preview.h"
#include "ledger/share_rules.h"
#include "platform/channels.h"
#include "ui/app_language.h"
#include "ui/file_chooser.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

namespace quenvar {

namespace {

void writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

QCoro::Task<std::optional<QString>> saveWithDialog(QWidget* context, QString title,
                                                   QString suggestedName, QByteArray bytes) {
  const FileKind kind = fileKindOfName(suggestedName);
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(context, FileChooserRequest{.title = std::move(title),
                                             .key = QStringLiteral("backup.saveDialog"),
                                             .save = true,
                                             .kind = kind,
                                             .suggestedName = std::move(suggestedName),
                                             .language = languageOf(context)});
  std::optional<QString> path = co_await std::move(choosing);
  if (path) writeWhole(*path, bytes);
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
                                      QByteArray bytes, QString fileName, QString mimeType) {
  // The shared copy goes to the program's own share folder (only this user may read it), never
  // to the common temporary folder: a backup holds the whole of the books.
  std::string safe = sanitizeFileName(fileName.toStdString());
  if (safe.empty() || safe == "." || safe == "..") safe = "file";
  const QString name = QString::fromStdString(safe);
  const QString path = writeShareFile(name, bytes);
  nlohmann::ordered_json file = {{"path", QDir::toNativeSeparators(path).toStdString()},
                                 {"name", name.toStdString()},
                                 {"mimeType", mimeType.toStdString()}};
  channels->invoke(channels::kShare, "shareFiles", {{"files", nlohmann::ordered_json::array({file})}});
  co_return;
}

}  // namespace

BackupPlatform BackupPlatform::system(std::shared_ptr<const ChannelRegistry> channels) {
  BackupPlatform platform;
  platform.saveFile = saveWithDialog;
  platform.pickFile = pickWithDialog;
  platform.shareFile = [channels](QWidget*, QByteArray bytes, QString fileName, QString mimeType) {
    return shareThroughChannel(channels, std::move(bytes), std::move(fileName),
                               std::move(mimeType));
  };
  return platform;
}

}  // namespace quenvar
