// The platform services of the backup and import screens, as replaceable functions: a real save
// dialog that writes the bytes, a file picker, and the sharing channel. Tests give their own (the
// system dialogs and the share sheet cannot be driven here); the application uses the defaults.
//
//   saveFile   a save dialog titled `title`, offering `suggestedName` in the documents folder; the
//              bytes are written to the chosen file (a temporary name, synced, then renamed); gives
//              the path, or none when cancelled. A failed write is raised.
//   pickFile   an open dialog for one existing file, offering the kind's filter first; gives its
//              path or none.
//   shareFile  writes the bytes to a file of that name in a folder of the program's own in the
//              temporary folder (the name reduced to [A-Za-z0-9._-]) and sends it on the sharing
//              channel: method "shareFiles", arguments {"files": [{"path", "name", "mimeType"}]}.
//              A channel failure is raised as it is.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/file_chooser.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quenvar {

class ChannelRegistry;

struct QUENVAR_APP_EXPORT BackupPlatform {
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title,
                                                    QString suggestedName, QByteArray bytes)>
      saveFile;
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title, FileKind kind)>
      pickFile;
  std::function<QCoro::Task<void>(QWidget* context, QByteArray bytes, QString fileName,
                                  QString mimeType)>
      shareFile;

  static BackupPlatform system(std::shared_ptr<const ChannelRegistry> channels);
};

}  // namespace quenvar
