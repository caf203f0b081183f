// The share folder: files handed to other programs stay the user's alone. The folder is made
// private, made private again when its mode was widened, and a link put in its place (to a
// folder others can read) is refused before anything is written through it.
#include "database/app_database.h"
#include "ledger/screens/sharing/share_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace quenvar::share_folder_test {

const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteOther | QFileDevice::ExeOther;

// The folder is the owner's alone: every right of the owner, none of anyone else.
bool ownersAlone(const QString& folder) {
  const QFileDevice::Permissions mode = QFile::permissions(folder);
  return (mode & kOwnerOnly) == kOwnerOnly && (mode & kOthers) == 0;
}

QString shareFolderPath() {
  return QDir(QString::fromStdString(AppDatabase::applicationSupportFolder())).filePath("share");
}

TEST(ShareFolder, IsTheUsersAloneAndNeverALink) {
  const QString folder = shareFolder();
  EXPECT_EQ(folder, shareFolderPath());
  EXPECT_TRUE(ownersAlone(folder));

  // Widened by someone: the next file made private again first.
  QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther);
  const QString written = writeShareFile(QStringLiteral("receipt.png"), QByteArray("png"));
  EXPECT_TRUE(QFile::exists(written));
  EXPECT_TRUE(ownersAlone(folder));

  // A link in its place, to a folder of the system's shared temporary space: refused.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir(folder).removeRecursively());
  ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
  EXPECT_THROW(writeShareFile(QStringLiteral("statement.pdf"), QByteArray("pdf")),
               std::runtime_error);
  EXPECT_FALSE(QFile::exists(QDir(elsewhere.path()).filePath("statement.pdf")));
  EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  QFile::remove(folder);
}

}  // namespace quenvar::share_folder_test
