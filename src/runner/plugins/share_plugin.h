// The share channel on Linux. Linux has no system share sheet, so the plug-in offers what a
// desktop user expects instead, in a small modal sheet over the application:
//   shareFiles {"files": [{"path", "mimeType", "name"}]}
//       "Save as…" (a save dialog, then a copy of the file), "Copy" (a picture as an image and as
//       a file; any other file as a file), "Open" (the default application), Cancel;
//   shareText {"text"}
//       the text, "Copy the text", Cancel.
// Answers {"status": "success", "action": "save" | "copy" | "open"} or {"status": "dismissed"}.
// Refuses ("invalid_arguments") a call without files, a path that is not an existing regular
// file, or a missing text; an unknown method is "not_implemented". A failed copy on saving is
// "save_failed".
//
// The sheet's texts follow the application's language (the default locale the application sets).
// Keys: "shareSheet", "shareSheet.save", "shareSheet.copy", "shareSheet.open",
// "shareSheet.cancel", "shareSheet.text".
#pragma once

#include "platform/channels.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace quenvar::runner {

// What the plug-in asks of the desktop; tests replace what a headless machine lacks.
struct ShareDesktop {
  // The path to save to (empty: cancelled); default: the application's file chooser
  // (ui/forms/file_chooser.h).
  std::function<QString(QWidget* parent, const QString& suggestedPath)> chooseSavePath;
  // Opens a file with its default application; default: QDesktopServices::openUrl.
  std::function<bool(const QUrl& url)> openUrl;
};

ChannelHandler shareHandler(ShareDesktop desktop = {});

}  // namespace quenvar::runner
