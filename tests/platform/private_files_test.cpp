/*
 * Checks the helpers that make folders with mode 0700 and files with mode 0600. The two treat what
 * already exists differently: an existing folder is narrowed to its owner, while an existing file
 * is left alone and reported by the result. Each test works in a temporary folder of its own and
 * reads the modes back from the file system.
 */
#include "platform/private_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <sys/stat.h>

using namespace quenvar;

namespace {

int modeOf(const QString& path) {
  struct stat status {};
  // lstat describes a link itself and not its target. A failure gives -1, which equals no real
  // mode.
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

TEST(PrivateFiles, FoldersAreTheOwnersAloneAndNoLinkOrFileIsTakenForOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Made with its parents; an existing folder that others may read is closed.
  const QString made = dir.filePath("a/b/scratch");
  makePrivateFolder(made);
  EXPECT_EQ(modeOf(made), 0700);
  const QString open = dir.filePath("open");
  ASSERT_TRUE(QDir().mkpath(open));
  ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
  makePrivateFolder(open);
  EXPECT_EQ(modeOf(open), 0700);
  makePrivateFolder(open);  // again: nothing changes
  EXPECT_EQ(modeOf(open), 0700);

  // A link (to a folder someone else prepared) and a file are refused, and left as they are.
  const QString elsewhere = dir.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
  const QString link = dir.filePath("link");
  ASSERT_TRUE(QFile::link(elsewhere, link));
  EXPECT_THROW(makePrivateFolder(link), std::runtime_error);
  // Still 0705: had the link been followed, this folder would have been closed to 0700.
  EXPECT_EQ(modeOf(elsewhere), 0705);
  const QString file = dir.filePath("file");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_THROW(makePrivateFolder(file), std::runtime_error);
}

TEST(PrivateFiles, NewFilesAreCreatedForTheOwnerOnlyAndExistingOnesAreLeftAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct OpenMask {
    // With no mask the resulting mode is the one the function asked for. Under a mask of 077 even
    // a request for 0666 would give 0600, and the check would prove nothing. The destructor puts
    // the old mask back, also when an ASSERT leaves the test early.
    mode_t saved = ::umask(0);
    ~OpenMask() { ::umask(saved); }
  } mask;

  const QString created = dir.filePath("book.sqlite");
  EXPECT_TRUE(createPrivateFile(created));
  EXPECT_EQ(modeOf(created), 0600);
  EXPECT_EQ(QFile(created).size(), 0);
  ASSERT_TRUE(
      QFile::setPermissions(created, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  // An existing file gives false and keeps its 0640, whereas a missing parent folder throws, so a
  // caller can tell the two apart.
  EXPECT_FALSE(createPrivateFile(created));
  EXPECT_EQ(modeOf(created), 0640);
  EXPECT_THROW(createPrivateFile(dir.filePath("missing/book.sqlite")), std::runtime_error);

  QFile written(dir.filePath("copy.sqlite"));
  ASSERT_TRUE(openPrivateFile(written));
  written.write("bytes");
  written.close();
  EXPECT_EQ(modeOf(written.fileName()), 0600);
  QFile again(written.fileName());
  EXPECT_FALSE(openPrivateFile(again));  // never into a file that is there already
}

}  // namespace
