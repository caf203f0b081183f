// The program's open and save dialogs, made in one place.
//
// Every chooser is Qt's own file dialog, never the desktop's: a window of this program, so the
// app lock's cover puts it out of sight with the program's other windows (LockedWindows) and no
// file chooser stays above the cover. It speaks the interface language (its labels, buttons and
// column heads from the catalogue in Dari and Pashto, control_labels.h; Qt's other texts from
// Qt's translations), shows sizes, types and dates in the interface's words, digits and calendar,
// starts in the user's Documents folder (the home folder when there is none), offers the filter
// of the kind of file asked for ("All files" after it when opening; right to left the filters
// show their labels without the patterns), and is sized to the screen it opens on, not to the
// window under it.
//
// FileKind         what is chosen: a backup (.quenvarbackup, or .sqlite without a password), a
//                  PDF, a PNG picture, a picture (PNG or JPEG), a receipt (PDF or picture), any.
// fileKindOfName   the kind a file name's suffix gives ("day.pdf": pdf); any for other suffixes.
// makeFileChooser  the dialog, not yet shown. Saving offers `suggestedName` and adds the kind's
//                  suffix to a name typed without one.
// chooseFileNow    shows it in a loop of its own; the chosen path, or empty when cancelled.
// chooseFile       shows it window-modal and completes with the chosen path, or none when it is
//                  cancelled or goes away with its window.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/language.h"
#include "ui/app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace quenvar {

enum class FileKind { backup, pdf, png, picture, receipt, any };

struct FileChooserRequest {
  QString title{};
  QString key{};  // the dialog's objectName
  bool save = false;
  FileKind kind = FileKind::any;
  QString suggestedName{};  // saving only
  AppLanguage language = AppLanguage::english;
};

QUENVAR_APP_EXPORT FileKind fileKindOfName(const QString& fileName);
// The name filters a chooser of `request` offers, in order ("PDF documents (*.pdf *.PDF)", ...).
QUENVAR_APP_EXPORT QStringList fileChooserFilters(const FileChooserRequest& request);
// The folder a chooser starts in: Documents, else home.
QUENVAR_APP_EXPORT QString fileChooserStartFolder();

QUENVAR_APP_EXPORT QFileDialog* makeFileChooser(QWidget* parent, const FileChooserRequest& request);
QUENVAR_APP_EXPORT QString chooseFileNow(QWidget* parent, const FileChooserRequest& request);
QUENVAR_APP_EXPORT QCoro::Task<std::optional<QString>> chooseFile(QWidget* parent,
                                                                  FileChooserRequest request);

}  // namespace quenvar
