// The developer's render command. With QUENVAR_RENDER set in the environment, the first test
// runs that command line instead (see tools/render_command.h).
#include "tools/render_command.h"
#include "support/screens/screen_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <iostream>

namespace quenvar {
namespace {

QStringList splitCommandLine(const QString& line) { return QProcess::splitCommand(line); }

TEST(RenderCommand, RendersTheRequestedTargetToAPng) {
  const QString requested = qEnvironmentVariable("QUENVAR_RENDER");
  if (!requested.isEmpty()) {
    QString message;
    const int code = runRenderCommand(splitCommandLine(requested), &message);
    std::cout << message.toStdString() << std::endl;
    EXPECT_EQ(code, 0) << message.toStdString();
    return;
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("splash.png");
  QString message;
  ASSERT_EQ(runRenderCommand(
                {"splash", "--lang", "en", "--theme", "dark", "--size", "640x480", "--out", out},
                &message),
            0)
      << message.toStdString();
  QImage image(out);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(640, 480));
  EXPECT_EQ(image.pixelColor(3, 3), QColor(0x0E, 0x17, 0x26));  // the dark surface
  // The logo sits in the middle: navy somewhere on the centre column.
  bool navy = false;
  for (int y = 0; y < image.height(); ++y) {
    navy = navy || image.pixelColor(image.width() / 2, y) == QColor(0x0B, 0x1F, 0x3A);
  }
  EXPECT_TRUE(navy);

  const QString picker = dir.filePath("picker.png");
  ASSERT_EQ(runRenderCommand({"date-picker", "--lang", "fa", "--date", "2024-03-20", "--today",
                              "2024-03-25", "--out", picker},
                             &message),
            0)
      << message.toStdString();
  EXPECT_EQ(QImage(picker).width(), 320);
}

TEST(RenderCommand, TheDrawnApplicationWritesNoDailyCopyAndLeavesNothingRunning) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath("book");
  QString message;
  ASSERT_EQ(runRenderCommand({"route", "--lang", "en", "--business", "Shop", "--route", "/",
                              "--folder", folder, "--out", dir.filePath("route.png")},
                             &message),
            0)
      << message.toStdString();
  EXPECT_FALSE(QImage(dir.filePath("route.png")).isNull());
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath("quenvar.sqlite")));
  // A run started by the drawing would have made the backups folder by now: the database job
  // that locates it was given before the drawing's database closed, and its answer has arrived.
  testing::pump();
  EXPECT_FALSE(QDir(QDir(folder).filePath("backups")).exists());
}

TEST(RenderCommand, RefusesArgumentsItDoesNotUnderstand) {
  const struct {
    QStringList arguments;
    const char* complaint;
  } cases[] = {
      {{}, "no target"},
      {{"nothing"}, "unknown target"},
      {{"splash", "--size", "wide"}, "--size"},
      {{"splash", "--lang", "de"}, "--lang"},
      {{"splash", "--theme"}, "needs a value"},
      {{"splash", "--date", "2024-02-30"}, "--date"},
      {{"splash", "--colour", "red"}, "unknown option"},
      {{"route", "--route", "/", "--fill", "search.query"}, "--fill must be KEY=TEXT"},
  };
  for (const auto& c : cases) {
    QString message;
    EXPECT_EQ(runRenderCommand(c.arguments, &message), 2) << c.complaint;
    EXPECT_TRUE(message.contains(c.complaint)) << message.toStdString();
  }
}

}  // namespace
}  // namespace quenvar
