// Test entry point: makes the Qt application object the tests need (a QApplication for screen
// tests, a QCoreApplication otherwise) before GoogleTest runs, on the offscreen platform when no
// display is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#ifdef QUENVAR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  // A private runtime and data folder, so that no test touches the user's own files.
  QTemporaryDir home;
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    QDir(home.path()).mkpath("runtime");
    setenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8().constData(), 1);
  }
  setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);

  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
