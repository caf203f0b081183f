// Starts the real program offscreen and checks how it starts and ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "runner/portable/command_line.h"
#include "support/test_paths.h"

namespace {

using quenvar::testing::buildDir;

// A copy of the test's own environment with two entries set. The offscreen platform lets Qt start
// without a display. The tests never close the program themselves: they only wait for its process
// to end.
QProcessEnvironment offscreenEnvironment() {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QUENVAR_EXIT_AFTER_FIRST_FRAME", "1");
  return env;
}

TEST(Runner, OpensItsWindowDrawsAFrameAndExitsZeroWhenClosed) {
  ASSERT_FALSE(buildDir().isEmpty());
  QProcess process;
  process.setProcessEnvironment(offscreenEnvironment());
  // Started from another folder: the library is found beside the program, not here.
  process.setWorkingDirectory(QDir::tempPath());
  process.start(buildDir() + "/quenvar", {"one", "two words"});
  // False on a timeout of 60 seconds and also when the program never started, so the checks below
  // run only on a finished process.
  ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // The seven plug-ins serve their channels, registered in their fixed order.
  EXPECT_TRUE(process.readAllStandardOutput().contains(
      "first frame drawn; channels quenvar/audio quenvar/connectivity quenvar/secure_storage "
      "quenvar/local_auth quenvar/printing quenvar/url_launcher quenvar/share\n"));
}

TEST(Runner, ExitsOneWhenTheApplicationLibraryIsMissing) {
  QTemporaryDir dir;
  // Only the program itself is copied, so the new folder holds no library beside it.
  ASSERT_TRUE(QFile::copy(buildDir() + "/quenvar", dir.filePath("quenvar")));
  // The copy must keep its execute permission, or the process could not start and there would be
  // no exit code to check.
  QFile::setPermissions(dir.filePath("quenvar"), QFile::permissions(buildDir() + "/quenvar"));
  QProcess process;
  process.setProcessEnvironment(offscreenEnvironment());
  process.start(dir.filePath("quenvar"), {});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 1);
}

TEST(RunnerCommandLine, NarrowArgumentsAfterTheProgram) {
  const char* argv[] = {"quenvar", "a", "two words", ""};
  // The count bounds what is read: 4 gives the three entries after the program, the empty one
  // kept, while 1 gives none although the array holds more.
  EXPECT_EQ(quenvar::runner::argumentsAfterProgram(4, argv),
            (std::vector<std::string>{"a", "two words", ""}));
  EXPECT_TRUE(quenvar::runner::argumentsAfterProgram(1, argv).empty());

  using quenvar::runner::utf16ToUtf8;
  EXPECT_EQ(utf16ToUtf8(u"کابل"), "کابل");
  EXPECT_EQ(utf16ToUtf8(u"a\U0001F600"), "a\U0001F600");
  // A lone surrogate has no UTF-8 form and yields an empty text. The next case shows that the
  // valid "x" before it is dropped too.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "");
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"x") + char16_t(0xDC00)), "");
  // The result is capped: 40000 one-byte letters come back as 32767 bytes.
  EXPECT_EQ(utf16ToUtf8(std::u16string(40000, u'a')).size(), 32767u);
}

}  // namespace
