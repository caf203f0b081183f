// Where exported report files go and how they leave the program.
//
// saveAndOpen(channels, bytes, fileName, documents): writes the bytes into the folder
// "Tolumbra Reports" inside `documents` (made with any missing parents) under `fileName`,
// replacing a file of that name (written to a temporary name, flushed, then renamed), and asks the
// URL-launching channel to open its file URI with the default application. Gives the path when it
// opened; otherwise throws FileOpenError "No application opens this file" with the path (the
// file stays written). A name that is not a plain file name is refused before anything is written.
//
// shareFile(channels, bytes, fileName, mimeType, text): writes the file into the program's share
// folder and hands it (and the text, when given) to the share channel.
//
// Both write on a worker thread (writeReportFile, writeShareFile) and call the channel back on
// the caller's thread: a large export never stops the event loop.
//
// openHttpLink(channels, url): hands an address to the URL-launching channel only when it is an
// http or https address; gives whether it was opened.
//
// documentsFolder(): the user's documents folder (QStandardPaths).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/channels.h"
#include "ui/app_export.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quenvar {

class QUENVAR_APP_EXPORT FileOpenError : public std::runtime_error {
 public:
  FileOpenError(const std::string& message, QString path)
      : std::runtime_error(message), path_(std::move(path)) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

QUENVAR_APP_EXPORT QString documentsFolder();
QUENVAR_APP_EXPORT QString reportsFolder(const QString& documents);
// The write of saveAndOpen alone, synchronous: gives the file's path.
QUENVAR_APP_EXPORT QString writeReportFile(const QByteArray& bytes, const QString& fileName,
                                           const QString& documents);
QUENVAR_APP_EXPORT QCoro::Task<QString> saveAndOpen(std::shared_ptr<const ChannelRegistry> channels,
                                                    QByteArray bytes, QString fileName,
                                                    QString documents);
QUENVAR_APP_EXPORT QCoro::Task<void> shareFile(std::shared_ptr<const ChannelRegistry> channels,
                                               QByteArray bytes, QString fileName, QString mimeType,
                                               std::optional<std::string> text);
QUENVAR_APP_EXPORT bool openHttpLink(const ChannelRegistry& channels, const std::string& url);

}  // namespace quenvar
