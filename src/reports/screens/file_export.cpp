/*
 * Writes exported bytes to disk on a worker thread and hands the resulting path to a platform
 * channel, or hands a web address to one. saveAndOpen goes through writeReportFile and then the
 * URL launcher; shareFile goes through writeShareFile and then the share channel. In both, the
 * channel is called only once the write has finished, so it is not given the path of a
 * half-written file. A failed write leaves as an exception and skips the channel call.
 */
#include "reports/screens/file_export.h"

#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "platform/async.h"
#include "reports/reports_repository.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace quenvar {

using Json = nlohmann::ordered_json;

QString documentsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString reportsFolder(const QString& documents) {
  return QDir(documents).filePath(QString::fromUtf8(kReportsFolderName.data(),
                                                    static_cast<qsizetype>(kReportsFolderName.size())));
}

QString writeReportFile(const QByteArray& bytes, const QString& fileName,
                        const QString& documents) {
  const std::string name = fileName.toStdString();
  // The name is refused, not repaired: it must come out of sanitizeFileName unchanged. The two dot
  // names are tested apart because they stand for folders, not files.
  if (name.empty() || sanitizeFileName(name) != name || name == "." || name == "..") {
    throw std::invalid_argument("Refused to save a report under this name.");
  }
  const QString folder = reportsFolder(documents);
  if (!QDir().mkpath(folder)) throw std::runtime_error("The reports folder cannot be made.");
  const QString path = QDir(folder).filePath(fileName);
  QSaveFile file(path);
  // The steps run left to right and stop at the first failure, a short write included. Until
  // commit() renames the temporary file, an older report of this name stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw std::runtime_error("The report file could not be written.");
  }
  return path;
}

QCoro::Task<QString> saveAndOpen(std::shared_ptr<const ChannelRegistry> channels, QByteArray bytes,
                                 QString fileName, QString documents) {
  QCoro::Task<QString> writing =
      runInBackground([bytes = std::move(bytes), fileName, documents = std::move(documents)] {
        return writeReportFile(bytes, fileName, documents);
      });
  const QString path = co_await std::move(writing);
  bool opened = false;
  try {
    const Json answer = channels->invoke(
        channels::kUrlLauncher, "launch",
        Json{{"url", QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString()}});
    // An answer without "launched" counts as not opened, the same as a channel failure.
    opened = answer.value("launched", false);
  } catch (const ChannelException&) {
    opened = false;
  }
  if (!opened) throw FileOpenError("No application opens this file", path);
  co_return path;
}

QCoro::Task<void> shareFile(std::shared_ptr<const ChannelRegistry> channels, QByteArray bytes,
                            QString fileName, QString mimeType, std::optional<std::string> text) {
  QCoro::Task<QString> writing = runInBackground(
      [bytes = std::move(bytes), fileName] { return writeShareFile(fileName, bytes); });
  const QString path = co_await std::move(writing);
  Json args{{"files", Json::array({Json{{"path", path.toStdString()},
                                        {"mimeType", mimeType.toStdString()},
                                        {"name", fileName.toStdString()}}})}};
  if (text) args["text"] = *text;
  channels->invoke(channels::kShare, "shareFiles", args);
}

bool openHttpLink(const ChannelRegistry& channels, const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // The scheme test drops mailto and file addresses, the host test an http address that names no
  // server. What is launched below is the caller's own text, not the parsed form.
  if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      parsed.host().isEmpty()) {
    return false;
  }
  try {
    return channels.invoke(channels::kUrlLauncher, "launch", Json{{"url", url}})
        .value("launched", false);
  } catch (const ChannelException&) {
    return false;
  }
}

}  // namespace quenvar
