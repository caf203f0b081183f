// The platform services of the backup and import screens, as replaceable functions: a real save
// dialog that copies a file, a file picker, and the sharing channel. Tests give their own (the
// system dialogs and the share sheet cannot be driven here); the application uses the defaults.
// The file to hand out (a backup of any size) is given by its path and copied a chunk at a time
// on a worker thread, never read into memory whole.
//
//   saveFile   a save dialog titled `title`, offering `suggestedName` in the documents folder; the
//              file `source` is copied to the chosen file (a temporary name, synced, then
//              renamed); gives the path, or none when cancelled. A failed write is raised.
//   pickFile   an open dialog for one existing file, offering the kind's filter first; gives its
//              path or none.
//   shareFile  copies the file `source` to a file of that name in the program's own share folder
//              (the name reduced to [A-Za-z0-9._-]) and sends it on the sharing channel: method
//              "shareFiles", arguments {"files": [{"path", "name", "mimeType"}]}. A channel
//              failure is raised as it is.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "ui/app_export.h"
#include "ui/forms/file_chooser.h"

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
                                                    QString suggestedName, QString source)>
      saveFile;
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title, FileKind kind)>
      pickFile;
  std::function<QCoro::Task<void>(QWidget* context, QString source, QString fileName,
                                  QString mimeType)>
      shareFile;

  static BackupPlatform system(std::shared_ptr<const ChannelRegistry> channels);
};

}  // namespace quenvar
