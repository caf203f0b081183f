#include "ui/forms/file_chooser.h"

#include "core/date_display.h"
#include "localization/app_localizations.h"
#include "localization/texts/app_texts.h"
#include "ui/navigation/dialog_result.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QComboBox>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

namespace quenvar {
namespace {

// Share of the screen's free area a chooser takes, and the most it needs.
constexpr double kScreenShare = 0.8;
constexpr int kMostWidth = 1100;
constexpr int kMostHeight = 760;

struct KindFilter {
  const Text* label;
  QStringList suffixes;
};

KindFilter filterOf(FileKind kind) {
  switch (kind) {
    case FileKind::backup:
      return {&texts::app::backupFiles, {"quenvarbackup", "sqlite"}};
    case FileKind::pdf:
      return {&texts::app::pdfFiles, {"pdf"}};
    case FileKind::png:
      return {&texts::app::pngFiles, {"png"}};
    case FileKind::picture:
      return {&texts::app::pictureFiles, {"png", "jpg", "jpeg"}};
    case FileKind::receipt:
      return {&texts::app::receiptFiles, {"pdf", "png", "jpg", "jpeg"}};
    case FileKind::any:
      break;
  }
  return {nullptr, {}};
}

QString textIn(AppLanguage language, const Text& text) {
  return QString::fromUtf8(lookupAppLocalizations(language).text(text));
}

// A left-to-right run inside a right-to-left text (U+2066 ... U+2069). (The runner's plug-ins
// build this file without the application's widget kit: ui/text/bidi_text.h is not theirs.)
QString leftToRight(const QString& run) { return QChar(0x2066) + run + QChar(0x2069); }

// "label (*.a *.b *.A *.B)": both cases, as a file system that tells them apart needs.
QString nameFilter(const QString& label, const QStringList& suffixes) {
  QStringList patterns;
  for (const QString& suffix : suffixes) patterns << QStringLiteral("*.") + suffix;
  for (const QString& suffix : suffixes) patterns << QStringLiteral("*.") + suffix.toUpper();
  return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The columns of the chooser's file list in the interface's words and digits: the size in bytes,
// KB, MB or GB, the type as "Folder" or the suffix's file ("PDF file"), the date of the last change
// in the display calendar. Qt's model would give the system's units ("KiB"), the type database's
// English ("unknown") and the system's dates.
class ChooserColumns final : public QIdentityProxyModel {
 public:
  ChooserColumns(DisplayOptions options, QObject* parent)
      : QIdentityProxyModel(parent), options_(options) {}

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.column() < 1 || index.column() > 3) {
      return QIdentityProxyModel::data(index, role);
    }
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    switch (index.column()) {
      case 1:
        return info.isDir() ? QString() : sizeText(files->size(source));
      case 2:
        if (info.isDir()) return text(texts::app::chooserFolder);
        if (info.suffix().isEmpty()) return text(texts::app::chooserFile);
        return text(texts::app::chooserFileOfType, "suffix", leftToRight(info.suffix().toUpper()));
      default:
        return dateText(files->lastModified(source));
    }
  }

 private:
  QString text(const Text& text, const char* name = nullptr, const QString& value = {}) const {
    QString shown = textIn(options_.language, text);
    if (name != nullptr) {
      shown.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), value);
    }
    return shown;
  }

  QString digits(const QString& number) const {
    return QString::fromStdString(displayDigits(options_, number.toStdString()));
  }

  QString sizeText(qint64 bytes) const {
    constexpr double kUnit = 1024.0;
    const Text* units[] = {&texts::app::chooserKilobytes, &texts::app::chooserMegabytes,
                           &texts::app::chooserGigabytes};
    if (bytes < 1024) {
      return text(texts::app::chooserBytes, "size", digits(QString::number(bytes)));
    }
    double value = static_cast<double>(bytes) / kUnit;
    std::size_t unit = 0;
    while (value >= kUnit && unit + 1 < std::size(units)) {
      value /= kUnit;
      ++unit;
    }
    return text(*units[unit], "size", leftToRight(digits(QString::number(value, 'f', 1))));
  }

  QString dateText(const QDateTime& time) const {
    if (!time.isValid()) return {};
    const QDate day = time.date();
    const std::chrono::year_month_day date{std::chrono::year(day.year()),
                                           std::chrono::month(static_cast<unsigned>(day.month())),
                                           std::chrono::day(static_cast<unsigned>(day.day()))};
    return QString::fromStdString(formatDate(options_, date)) + QLatin1Char(' ') +
           leftToRight(digits(time.time().toString(QStringLiteral("HH:mm"))));
  }

  DisplayOptions options_;
};

// The look-in box's folders as left-to-right runs: right to left, "/home/ali/Documents" would
// show its first slash at the far end. Its rows keep their folder (Qt's dialog goes where a row's
// folder says, not by its text); a row without a folder ("Recent Places") cannot be chosen, as
// Qt's own model has it.
class FolderRuns final : public QIdentityProxyModel {
 public:
  explicit FolderRuns(QObject* parent) : QIdentityProxyModel(parent) {}

  QVariant data(const QModelIndex& index, int role) const override {
    QVariant value = QIdentityProxyModel::data(index, role);
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && hasFolder(index)) {
      const QString text = value.toString();
      if (!text.isEmpty()) return leftToRight(text);
    }
    return value;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
    return hasFolder(index) ? flags : flags & ~Qt::ItemIsEnabled;
  }

 private:
  // The role under which Qt's list of places keeps a row's folder.
  static constexpr int kFolderRole = Qt::UserRole + 1;

  bool hasFolder(const QModelIndex& index) const {
    return index.isValid() && QIdentityProxyModel::data(index, kFolderRole).toUrl().isValid();
  }
};

// Paths left to right in a right-to-left chooser: the name field (a typed path reads
// "/home/ali/a.pdf", not "home/ali/a.pdf/"), standing at the side the dialog's text starts from,
// and the look-in box.
void showPathsLeftToRight(QFileDialog* dialog) {
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    name->setLayoutDirection(Qt::LeftToRight);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  if (lookIn == nullptr || lookIn->model() == nullptr) return;
  // The box's own model stays Qt's (the box fills it); it is shown through the runs, and kept
  // by the dialog, as the box would delete a model of its own when given another.
  QAbstractItemModel* places = lookIn->model();
  places->setParent(dialog);
  auto* runs = new FolderRuns(lookIn);
  runs->setSourceModel(places);
  lookIn->setModel(runs);
}

void sizeToScreen(QFileDialog* dialog, const QWidget* parent) {
  QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // A share of the screen, at least what the dialog's content needs, never more than the screen.
  const QSize size = QSize(std::min(kMostWidth, static_cast<int>(area.width() * kScreenShare)),
                           std::min(kMostHeight, static_cast<int>(area.height() * kScreenShare)))
                         .expandedTo(dialog->minimumSizeHint())
                         .boundedTo(area.size());
  dialog->resize(size);
  // Moved by us: Qt leaves it where it is instead of centring it over the window under it.
  dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

FileKind fileKindOfName(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("quenvarbackup") || suffix == QLatin1String("sqlite")) {
    return FileKind::backup;
  }
  if (suffix == QLatin1String("pdf")) return FileKind::pdf;
  if (suffix == QLatin1String("png")) return FileKind::png;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return FileKind::picture;
  return FileKind::any;
}

QStringList fileChooserFilters(const FileChooserRequest& request) {
  QStringList filters;
  const KindFilter kind = filterOf(request.kind);
  if (kind.label != nullptr) {
    QStringList suffixes = kind.suffixes;
    // Saving offers the suffix of the name suggested, so the file is what it says it is.
    const QString suggested = QFileInfo(request.suggestedName).suffix().toLower();
    if (request.save && suffixes.contains(suggested)) suffixes = {suggested};
    filters << nameFilter(textIn(request.language, *kind.label), suffixes);
  }
  if (!request.save || filters.isEmpty()) {
    filters << textIn(request.language, texts::app::allFiles) + QStringLiteral(" (*)");
  }
  return filters;
}

QString fileChooserStartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QFileDialog* makeFileChooser(QWidget* parent, const FileChooserRequest& request) {
  auto* dialog = new QFileDialog(parent, request.title);
  dialog->setObjectName(request.key);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setLocale(
      QLocale(QString::fromLatin1(languageCode(request.language).data(),
                                  static_cast<qsizetype>(languageCode(request.language).size()))));
  dialog->setLayoutDirection(isRightToLeft(request.language) ? Qt::RightToLeft : Qt::LeftToRight);
  dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setDirectory(fileChooserStartFolder());
  // Right to left, a filter shows its label alone: the patterns in brackets would come out torn.
  dialog->setOption(QFileDialog::HideNameFilterDetails, isRightToLeft(request.language));
  dialog->setNameFilters(fileChooserFilters(request));
  if (request.save) {
    const QString suffix = QFileInfo(request.suggestedName).suffix();
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
    if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
  }
  // The list's columns in the interface's words and digits. (The runner's plug-ins use this
  // chooser too: it reads no display preferences of the application's window.)
  dialog->setProxyModel(new ChooserColumns(DisplayOptions{request.language}, dialog));
  if (isRightToLeft(request.language)) showPathsLeftToRight(dialog);
  sizeToScreen(dialog, parent);
  return dialog;
}

QString chooseFileNow(QWidget* parent, const FileChooserRequest& request) {
  QPointer<QFileDialog> dialog = makeFileChooser(parent, request);
  const int result = dialog->exec();
  if (!dialog) return {};
  const QStringList files = dialog->selectedFiles();
  delete dialog;
  return result == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString();
}

QCoro::Task<std::optional<QString>> chooseFile(QWidget* parent, FileChooserRequest request) {
  QFileDialog* dialog = makeFileChooser(parent, request);
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  if (!result) co_return std::nullopt;  // gone with its window
  const QStringList files = dialog->selectedFiles();
  dialog->deleteLater();
  if (*result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
  co_return files.constFirst();
}

}  // namespace quenvar
