// The file choosers: Qt's own dialog in the interface language, in the user's Documents, with
// the filter of the kind of file, sized to the screen rather than to the window under it.
#include "ui/forms/file_chooser.h"

#include "localization/texts/app_texts.h"
#include "platform/async.h"
#include "support/screens/screen_harness.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace quenvar {
namespace {

using namespace quenvar::testing;

// These tests check the file chooser from its parts up to the open dialog: the filters made from a
// request, the starting folder, then the dialog's texts, size and result. chooseFile returns a
// task with the dialog already open, so a test inspects it, rejects it and runs the task to its
// end, while chooseFileNow blocks and has to be answered from a timer. documentsFolder writes the
// desktop's folder settings and must run before a dialog that should open there. The interface
// language is shared state, which the fixture puts back to English.
TEST(FileChooserTest, EachKindOffersItsFilter) {
  struct Case {
    FileChooserRequest request;
    QStringList filters;
  } cases[] = {
      {{.save = true, .kind = FileKind::backup, .suggestedName = "tolumbra-2025.quenvarbackup"},
       {"Tolumbra backups (*.quenvarbackup *.QUENVARBACKUP)"}},
      {{.save = true, .kind = FileKind::backup, .suggestedName = "tolumbra-2025.sqlite"},
       {"Tolumbra backups (*.sqlite *.SQLITE)"}},
      {{.kind = FileKind::backup},
       {"Tolumbra backups (*.quenvarbackup *.sqlite *.QUENVARBACKUP *.SQLITE)", "All files (*)"}},
      {{.save = true, .kind = FileKind::pdf, .suggestedName = "day.pdf"},
       {"PDF documents (*.pdf *.PDF)"}},
      {{.save = true, .kind = FileKind::png, .suggestedName = "receipt.png"},
       {"PNG pictures (*.png *.PNG)"}},
      {{.kind = FileKind::picture},
       {"Pictures (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)", "All files (*)"}},
      {{.kind = FileKind::receipt},
       {"Receipts (PDF or picture) (*.pdf *.png *.jpg *.jpeg *.PDF *.PNG *.JPG *.JPEG)",
        "All files (*)"}},
      {{.save = true, .kind = FileKind::any, .suggestedName = "notes.txt"}, {"All files (*)"}},
      {{.kind = FileKind::any, .language = AppLanguage::dari},
       {QString::fromUtf8("همه فایل‌ها (*)")}},
  };
  // Saving a backup, PDF or PNG offers one filter, and for a backup the suggested name picks the
  // suffix: "tolumbra-2025.sqlite" gives only *.sqlite and *.SQLITE. Opening a backup lists both
  // of its suffixes and adds "All files". Patterns come in lower and upper case.
  for (const Case& c : cases) {
    EXPECT_EQ(fileChooserFilters(c.request), c.filters) << c.filters.join(" | ").toStdString();
  }
  // The suffix is matched without regard to case. A .png name gives the png kind, not the wider
  // picture kind that .jpeg gets, and an unknown or absent suffix gives any.
  EXPECT_EQ(fileKindOfName("a/b/tolumbra.QuenvarBackup"), FileKind::backup);
  EXPECT_EQ(fileKindOfName("book.sqlite"), FileKind::backup);
  EXPECT_EQ(fileKindOfName("Statement.PDF"), FileKind::pdf);
  EXPECT_EQ(fileKindOfName("receipt.png"), FileKind::png);
  EXPECT_EQ(fileKindOfName("photo.jpeg"), FileKind::picture);
  EXPECT_EQ(fileKindOfName("report.csv"), FileKind::any);
  EXPECT_EQ(fileKindOfName("no-suffix"), FileKind::any);
}

// The user's Documents folder, as the desktop names it (XDG_DOCUMENTS_DIR in the case's own
// configuration folder), made when `made`.
QString documentsFolder(bool made) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A sibling of the configuration folder with a name outside ASCII, so the path also tests the
  // encoding. cleanPath later removes the "..": a configuration folder /t/config gives /t/اسناد.
  const QString documents = QDir(config).filePath(QStringLiteral("../اسناد"));
  QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
  // The folder is made first because opening a file for writing does not create its parents.
  // Opening also empties the file, so each call replaces the earlier setting.
  EXPECT_TRUE(QDir().mkpath(config) && dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"" + QDir::cleanPath(documents).toUtf8() + "\"\n");
  // Closed here so that the setting is on disk before the code under test reads it.
  dirs.close();
  // With `made` false the folder is only named, not removed if it is already there.
  if (made) QDir().mkpath(documents);
  return QDir::cleanPath(documents);
}

TEST(FileChooserTest, StartsInDocumentsOrElseHome) {
  // An empty variable would turn the settings path into a relative one, and the file would be
  // written to the current directory.
  ASSERT_FALSE(qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
  // The missing folder has to be tried first, since the later call creates it and nothing here
  // takes it away again.
  documentsFolder(false);
  EXPECT_EQ(fileChooserStartFolder(), QDir::homePath());
  const QString documents = documentsFolder(true);
  EXPECT_EQ(fileChooserStartFolder(), documents);
}

// TearDown also runs when an ASSERT ends a test early, so a failure in Dari or Pashto does not
// leave that language to the tests that follow.
class FileChooserLanguageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    applyLanguage(AppLanguage::english);
    pump();
  }
};

TEST_F(FileChooserLanguageTest, QtsOwnDialogInTheLanguageInDocumentsSizedToTheScreen) {
  // Debian's qt6-translations-l10n (scripts/install-deps.sh) has Persian and no Pashto.
  const bool qtPersian = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                           QStringLiteral("/qtbase_fa.qm"));
  ASSERT_TRUE(qtPersian) << "Qt's translations are missing: run scripts/install-deps.sh";
  const QString documents = documentsFolder(true);
  // Made before any dialog opens, with the suffix of the file being saved, so the save filter lets
  // it show in the list.
  const QString earlier = QDir(documents).filePath(QStringLiteral("earlier.quenvarbackup"));
  {
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 bytes are exactly 2.0 kilobytes of 1024, the figure expected in the size column below.
    file.write(QByteArray(2048, 'x'));
  }
  for (AppLanguage language : {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english}) {
    SCOPED_TRACE(std::string(languageCode(language)));
    applyLanguage(language);
    // Deliberately small, so that a dialog sized to its parent would fail the size checks further
    // down.
    ScreenWindow window(language, Brightness::light, QSize(420, 300));
    QCoro::Task<std::optional<QString>> choosing =
        chooseFile(window.window(), FileChooserRequest{.title = "Save the backup",
                                                       .key = "test.chooser",
                                                       .save = true,
                                                       .kind = FileKind::backup,
                                                       .suggestedName = "b.quenvarbackup",
                                                       .language = language});
    // The request's key is the dialog's object name.
    auto* dialog = find<QFileDialog>("test.chooser");
    ASSERT_NE(dialog, nullptr);
    pump();
    EXPECT_TRUE(dialog->isVisible());
    // The checks below reach into child widgets by Qt's own object names, which exist only when Qt
    // draws the dialog itself.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle(), "Save the backup");
    // Compared as QFileInfo, so the two sides need to be the same folder and not the same spelling
    // of it.
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(documents));
    EXPECT_EQ(dialog->layoutDirection(),
              language == AppLanguage::english ? Qt::LeftToRight : Qt::RightToLeft);
    // Right to left the filter shows its label alone ("(*.quenvarbackup)" would be torn).
    EXPECT_EQ(dialog->testOption(QFileDialog::HideNameFilterDetails),
              language != AppLanguage::english);
    // The catalogue's words in Dari and Pashto (Qt's own are Iranian Persian), Qt's in English:
    // labels, buttons, column heads, and a file's size and type in the interface's digits.
    auto* nameLabel = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->text(), language == AppLanguage::english
                                     ? QStringLiteral("File &name:")
                                     : textFor(language, texts::app::chooserFileName));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // The ampersand marks a keyboard shortcut and is not part of the word, so it is removed before
    // comparing.
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              textFor(language, texts::app::chooserCancel));
    // Headings and cells are read through the proxy, because that is what the view shows; the file
    // system model lies beneath it.
    const QAbstractProxyModel* shown = dialog->proxyModel();
    ASSERT_NE(shown, nullptr);
    for (const auto& [column, head] : {std::pair{0, &texts::app::chooserName},
                                       {1, &texts::app::chooserSize},
                                       {2, &texts::app::chooserType}}) {
      EXPECT_EQ(shown->headerData(column, Qt::Horizontal).toString(), textFor(language, *head));
    }
    auto* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    ASSERT_NE(files, nullptr);
    QModelIndex size;
    // QFileSystemModel gathers files in the background, so the row may not exist yet or may lack
    // its size. The index is mapped afresh on each try, and both the row and the 2048 bytes must
    // be there.
    ASSERT_TRUE(waitUntil([&] {
      size = shown->mapFromSource(files->index(earlier, 1));
      return size.isValid() && files->size(files->index(earlier)) == 2048;
    }));
    // The right-to-left form has Persian digits around an ordinary full stop, and isolateLtr then
    // keeps the number together inside the sentence.
    const QString digits =
        language == AppLanguage::english ? QStringLiteral("2.0") : QStringLiteral("\u06F2.\u06F0");
    EXPECT_EQ(size.data().toString(), textFor(language, texts::app::chooserKilobytes,
                                              {{"size", isolateLtr(digits).toStdString()}}));
    // The type is read from the same row, two columns along from the name, and shows the suffix in
    // capitals.
    EXPECT_EQ(size.siblingAtColumn(2).data().toString(),
              textFor(language, texts::app::chooserFileOfType,
                      {{"suffix", isolateLtr(QStringLiteral("QUENVARBACKUP")).toStdString()}}));
    // Right to left, paths are left-to-right runs: the name field and the look-in box.
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    ASSERT_TRUE(nameEdit != nullptr && lookIn != nullptr);
    const QString shownFolder = QDir::toNativeSeparators(QFileInfo(documents).absoluteFilePath());
    // The name field runs left to right in each language; the look-in box differs, showing the
    // bare path in English and an isolated one otherwise.
    if (language == AppLanguage::english) {
      EXPECT_EQ(nameEdit->layoutDirection(), Qt::LeftToRight);
      EXPECT_EQ(lookIn->currentText(), shownFolder);
    } else {
      EXPECT_EQ(nameEdit->layoutDirection(), Qt::LeftToRight);
      EXPECT_EQ(lookIn->currentText(), isolateLtr(shownFolder));
    }
    // Larger than the small window it opens over, inside the screen.
    const QRect screen = window.window()->screen()->availableGeometry();
    EXPECT_GT(dialog->width(), window.window()->width());
    EXPECT_GT(dialog->height(), window.window()->height());
    // frameGeometry includes the window frame, so the title bar must fit on the screen too.
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->width() << "x" << dialog->height();
    // Rejecting gives an empty result and finishes the task before this turn's window is
    // destroyed.
    dialog->reject();
    EXPECT_EQ(runToCompletion(std::move(choosing)), std::nullopt);
  }
}

// Right to left, the look-in box shows its folders as runs and still goes where a row says.
TEST_F(FileChooserLanguageTest, LookInBoxGoesToTheFolderOfTheRowChosen) {
  applyLanguage(AppLanguage::pashto);
  const QString documents = documentsFolder(true);
  // A folder inside Documents, so that Documents appears among the parents listed by the look-in
  // box.
  const QString inner = QDir(documents).filePath(QStringLiteral("ننګرهار"));
  ASSERT_TRUE(QDir().mkpath(inner));
  ScreenWindow window(AppLanguage::pashto, Brightness::light, QSize(420, 300));
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(window.window(), {.title = "Open",
                                   .key = "test.lookIn",
                                   .kind = FileKind::pdf,
                                   .language = AppLanguage::pashto});
  auto* dialog = find<QFileDialog>("test.lookIn");
  ASSERT_NE(dialog, nullptr);
  pump();
  // Moved by code after opening, which shows that the box's text follows the dialog's folder and
  // is not set just once.
  dialog->setDirectory(inner);
  pump();
  auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->currentText(), isolateLtr(QDir::toNativeSeparators(inner)));
  // The list of the folder's parents (and the places visited), each a run; the heading of the
  // places visited cannot be chosen.
  lookIn->showPopup();
  pump();
  int parentRow = -1;
  for (int row = 0; row < lookIn->count(); ++row) {
    const QModelIndex index = lookIn->model()->index(row, lookIn->modelColumn());
    if (!(lookIn->model()->flags(index) & Qt::ItemIsEnabled)) continue;
    // Adding the isolating marks must change nothing, which holds only for a row that already
    // carries them.
    EXPECT_EQ(lookIn->itemText(row), isolateLtr(lookIn->itemText(row)));
    if (lookIn->itemText(row) == isolateLtr(QDir::toNativeSeparators(documents))) parentRow = row;
  }
  // Without a matching row the index would stay -1, and choosing that would clear the box instead
  // of going to a folder.
  ASSERT_GE(parentRow, 0);
  lookIn->hidePopup();
  lookIn->setCurrentIndex(parentRow);
  // setCurrentIndex does not emit textActivated, which Qt reserves for a choice by the user, so
  // the signal is sent by hand to set off the change of folder.
  Q_EMIT lookIn->textActivated(lookIn->currentText());
  pump();
  // The row's text carries direction marks that are not part of any path, so arriving in Documents
  // shows that the marks do not get in the way of the move.
  EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(documents));
  EXPECT_EQ(lookIn->currentText(), isolateLtr(QDir::toNativeSeparators(documents)));
  dialog->reject();
  EXPECT_EQ(runToCompletion(std::move(choosing)), std::nullopt);
}

TEST(FileChooserTest, ChoosingNowGivesThePathTypedWithTheKindsSuffix) {
  ScreenWindow window;
  // chooseFileNow does not return until the dialog is answered, so the answer is queued beforehand
  // and runs inside the chooser's own event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = find<QFileDialog>("test.saveNow");
    ASSERT_NE(dialog, nullptr);
    // Replaces the suggested "day.pdf" with a name that has no suffix, leaving the chooser to add
    // one.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("statement");
    // accept is protected in QFileDialog, so it is called by name through the meta-object; the
    // direct connection runs it at once.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  const QString path = chooseFileNow(window.window(), {.title = "Save",
                                                       .key = "test.saveNow",
                                                       .save = true,
                                                       .kind = FileKind::pdf,
                                                       .suggestedName = "day.pdf"});
  // The kind turns "statement" into "statement.pdf". The folder comes from the same function the
  // chooser starts from, so the check holds whether that is Documents or home.
  EXPECT_EQ(path, QDir(fileChooserStartFolder()).filePath("statement.pdf"));
}

}  // namespace
}  // namespace quenvar
