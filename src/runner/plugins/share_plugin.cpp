/*
 * Serves the share calls by asking the user in a modal sheet and then acting on the answer. The
 * handler picks shareFiles or shareText by method name; each checks its arguments first, so a bad
 * call fails before a window opens, then runs `ask`, which blocks until the sheet closes. Refusals
 * and failures leave as ChannelException, while a cancelled sheet or save dialog is an ordinary
 * "dismissed" answer. The save dialog and the file opener are reached through ShareDesktop.
 */
#include "runner/plugins/share_plugin.h"

#include "localization/texts/localization_texts.h"
#include "localization/texts/runner_share_texts.h"
#include "runner/plugins/plugin_ui.h"
#include "runner/plugins/plugins.h"
#include "ui/forms/file_chooser.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quenvar::runner {

namespace {

using Json = nlohmann::ordered_json;
namespace shareTexts = texts::shareSheet;

QString text(const Text& text) { return pluginText(text); }

// Must not return: fileOf and shareText dereference their iterators right after the check that
// calls this.
[[noreturn]] void invalid(const std::string& message) {
  throw ChannelException("invalid_arguments", message);
}

// As fileOf returns it, `path` is absolute and named an existing file when checked, and `name`
// holds no slash or backslash. `mimeType` is the caller's word and may be empty.
struct SharedFile {
  QString path;
  QString mimeType;
  QString name;
};

// Reads the first entry of "files" and ignores later ones. A missing field counts as empty text,
// so a missing path is refused below.
SharedFile fileOf(const Json& args) {
  const auto files = args.find("files");
  if (files == args.end() || !files->is_array() || files->empty() || !(*files)[0].is_object()) {
    invalid("shareFiles needs one file");
  }
  const Json& file = (*files)[0];
  SharedFile shared;
  shared.path = QString::fromStdString(file.value("path", std::string()));
  shared.mimeType = QString::fromStdString(file.value("mimeType", std::string()));
  shared.name = QString::fromStdString(file.value("name", std::string()));
  const QFileInfo info(shared.path);
  if (shared.path.isEmpty() || !info.isAbsolute() || !info.isFile()) {
    invalid("The shared file does not exist");
  }
  // The name is later joined to the save folder, so one with a separator could point elsewhere:
  // "a/b.pdf" gives way to the file's own name on disk.
  if (shared.name.isEmpty() || shared.name.contains('/') || shared.name.contains('\\')) {
    shared.name = info.fileName();
  }
  return shared;
}

// A click writes `action` through `chosen` and then accepts the sheet, in that order, so the
// choice is set when exec() returns. `chosen` and `action` are kept as pointers and must outlive
// the sheet; `key` is copied at once.
QPushButton* button(QDialog& sheet, QHBoxLayout* row, const char* key, const QString& label,
                    QString* chosen, const char* action) {
  auto* b = new QPushButton(label, &sheet);
  b->setObjectName(QString::fromLatin1(key));
  // Keeps the Enter key from triggering an action the user did not pick.
  b->setAutoDefault(false);
  row->addWidget(b);
  QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, chosen, action] {
    *chosen = QString::fromLatin1(action);
    sheet.accept();
  });
  return b;
}

// Shows the sheet with the given action buttons; gives the chosen action, or none.
std::optional<QString> ask(const QString& heading, QWidget* body,
                           const std::vector<std::pair<const char*, const Text*>>& actions) {
  QDialog sheet(dialogParent());
  sheet.setObjectName(QStringLiteral("shareSheet"));
  sheet.setWindowTitle(text(shareTexts::title));
  sheet.setLayoutDirection(QGuiApplication::layoutDirection());
  auto* column = new QVBoxLayout(&sheet);
  auto* title = new QLabel(heading, &sheet);
  title->setWordWrap(true);
  column->addWidget(title);
  if (body != nullptr) {
    // The sheet now owns the body and deletes it when this function returns; callers must not
    // touch the widget afterwards.
    body->setParent(&sheet);
    column->addWidget(body);
  }
  auto* row = new QHBoxLayout;
  QString chosen;
  for (const auto& [action, label] : actions) {
    button(sheet, row, (std::string("shareSheet.") + action).c_str(), text(*label), &chosen,
           action);
  }
  row->addStretch(1);
  auto* cancel = new QPushButton(text(texts::common::cancel), &sheet);
  cancel->setObjectName(QStringLiteral("shareSheet.cancel"));
  cancel->setAutoDefault(false);
  QObject::connect(cancel, &QPushButton::clicked, &sheet, &QDialog::reject);
  row->addWidget(cancel);
  column->addLayout(row);
  if (sheet.exec() != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
  return chosen;
}

Json success(const char* action) { return Json{{"status", "success"}, {"action", action}}; }
Json dismissed() { return Json{{"status", "dismissed"}}; }

// The sheet shows the file's name as its heading and has no body. Cancelling the sheet and
// cancelling the save dialog give the same "dismissed" answer.
Json shareFiles(const ShareDesktop& desktop, const Json& args) {
  const SharedFile file = fileOf(args);
  const std::optional<QString> action = ask(
      file.name, nullptr,
      {{"save", &shareTexts::saveAs}, {"copy", &shareTexts::copy}, {"open", &shareTexts::open}});
  if (!action) return dismissed();
  if (*action == QLatin1String("save")) {
    const QString target =
        desktop.chooseSavePath(dialogParent(), QDir(fileChooserStartFolder()).filePath(file.name));
    if (target.isEmpty()) return dismissed();
    // The user chose the shared file itself: it is already in place, so nothing is copied or
    // removed.
    if (QFileInfo(target) == QFileInfo(file.path)) return success("save");
    // The save dialog asked before replacing a file; the copy goes to a temporary name first.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left from an earlier attempt would make it
    // fail.
    QFile::remove(partial);
    if (!QFile::copy(file.path, partial)) throw ChannelException("save_failed", "Copy failed");
    // QFile::rename does not overwrite either. The old file is removed only after the whole copy
    // exists beside it.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
      QFile::remove(partial);
      throw ChannelException("save_failed", "Could not replace the file");
    }
    return success("save");
  }
  if (*action == QLatin1String("copy")) {
    // The clipboard takes ownership of `data`, so it is not deleted here.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file.path)});
    if (file.mimeType.startsWith(QLatin1String("image/"))) {
      const QImage image(file.path);
      // A picture that Qt cannot decode is still copied as a file link.
      if (!image.isNull()) data->setImageData(image);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    return success("copy");
  }
  if (!desktop.openUrl(QUrl::fromLocalFile(file.path))) {
    throw ChannelException("open_failed", "No application opened the file");
  }
  return success("open");
}

// An empty text is accepted; only a missing or non-text value is refused.
Json shareText(const Json& args) {
  const auto found = args.find("text");
  if (found == args.end() || !found->is_string()) invalid("shareText needs a text");
  const QString message = QString::fromStdString(found->get<std::string>());
  auto* shown = new QPlainTextEdit(message);
  shown->setObjectName(QStringLiteral("shareSheet.text"));
  shown->setReadOnly(true);
  // "copy" is the only action offered, so having any answer at all means it was chosen.
  if (!ask(text(shareTexts::title), shown, {{"copy", &shareTexts::copyText}})) return dismissed();
  // Copies from `message`, because the text widget was destroyed together with the sheet.
  QGuiApplication::clipboard()->setText(message);
  return success("copy");
}

}  // namespace

// Fills in only the members left empty, so a caller may replace one and keep the default of the
// other.
ChannelHandler shareHandler(ShareDesktop desktop) {
  if (!desktop.chooseSavePath) {
    desktop.chooseSavePath = [](QWidget* parent, const QString& suggested) {
      const QString name = QFileInfo(suggested).fileName();
      return chooseFileNow(parent,
                           FileChooserRequest{.title = text(shareTexts::saveAs),
                                              .key = QStringLiteral("shareSheet.saveDialog"),
                                              .save = true,
                                              .kind = fileKindOfName(name),
                                              .suggestedName = name,
                                              .language = pluginLanguage()});
    };
  }
  if (!desktop.openUrl)
    desktop.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // Captures `desktop` by value, since the handler is used after this function has returned.
  return [desktop](const std::string& method, const Json& args) -> Json {
    if (method == "shareFiles") return shareFiles(desktop, args);
    if (method == "shareText") return shareText(args);
    throw ChannelException("not_implemented", "Unknown method " + method);
  };
}

void registerSharePlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kShare, shareHandler());
}

}  // namespace quenvar::runner
