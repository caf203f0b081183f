// Report files leave the program through a worker: saveAndOpen writes into "Tolumbra Reports" and
// asks for the default application, a file nobody opens stays written and is named in the error,
// a name that is not a plain file name writes nothing, and shareFile writes into the program's
// share folder and hands the file and the text to the share channel.
#include "reports/screens/file_export.h"

#include "ledger/screens/sharing/share_preview.h"
#include "platform/async.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace quenvar::file_export_test {

using Json = nlohmann::ordered_json;

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FileExportTest, SavesOpensAndSharesTheFile) {
  QTemporaryDir documents;
  ASSERT_TRUE(documents.isValid());
  auto channels = std::make_shared<ChannelRegistry>();
  bool opens = true;
  std::vector<Json> launched;
  std::vector<Json> shared;
  channels->registerChannel(channels::kUrlLauncher, [&](const std::string&, const Json& args) {
    launched.push_back(args);
    return Json{{"launched", opens}};
  });
  channels->registerChannel(channels::kShare, [&](const std::string& method, const Json& args) {
    EXPECT_EQ(method, "shareFiles");
    shared.push_back(args);
    return Json{{"status", "success"}};
  });
  const QByteArray bytes(3 << 20, 'r');

  const QString path =
      runToCompletion(saveAndOpen(channels, bytes, "report.pdf", documents.path()));
  EXPECT_EQ(path, QDir(reportsFolder(documents.path())).filePath("report.pdf"));
  EXPECT_EQ(contentOf(path), bytes);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0]["url"],
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString());

  opens = false;
  try {
    runToCompletion(saveAndOpen(channels, "unopened", "second.pdf", documents.path()));
    FAIL() << "opened";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(contentOf(e.path()), "unopened");
  }
  EXPECT_THROW(runToCompletion(saveAndOpen(channels, "x", "../evil.pdf", documents.path())),
               std::invalid_argument);
  EXPECT_FALSE(QFile::exists(QDir(documents.path()).filePath("evil.pdf")));

  runToCompletion(shareFile(channels, bytes, "report.pdf", "application/pdf", std::string("hi")));
  ASSERT_EQ(shared.size(), 1u);
  const Json& file = shared[0]["files"].at(0);
  const QString sharedPath = QString::fromStdString(file["path"].get<std::string>());
  EXPECT_EQ(QFileInfo(sharedPath).absolutePath(), QDir(shareFolder()).absolutePath());
  EXPECT_EQ(file["mimeType"], "application/pdf");
  EXPECT_EQ(shared[0]["text"], "hi");
  EXPECT_EQ(contentOf(sharedPath), bytes);
}

}  // namespace quenvar::file_export_test
