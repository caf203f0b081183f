// Test entry point: makes the Qt application object the tests need (a QApplication for screen
// tests, a QCoreApplication otherwise) before GoogleTest runs, on the offscreen platform when no
// display is set. In screen tests snack bars and the payment form made ahead wait for virtual time
// (see HoldSnackBars).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <utility>

#ifdef QUENVAR_TEST_GUI
#include <QApplication>
#include <QEvent>
#include <QTimer>
using TestApplication = QApplication;

namespace {
// A snack bar's message closes after 4 s of real time; a test on a loaded machine can take longer
// than that between the message and its check. Here the bar stays until it is replaced, dismissed
// or its timer is fired with advanceTimers (which moves virtual time). So too a party's page
// makes the payment form ahead only when a test moves its timer: a test that sat on the page a
// moment longer on a loaded machine would otherwise open a form made ahead where it meant to open
// one made on the spot.
class HoldSnackBars : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) != nullptr &&
           (watched->objectName() == QLatin1String("snackBar.timer") ||
            watched->objectName() == QLatin1String("party.preparePayment"));
  }
};
}  // namespace
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {
// Several cases run in one process: each starts with data, configuration and cache folders of its
// own, as if it had the process to itself, so no case sees the files an earlier one left.
class FreshFoldersPerCase : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshFoldersPerCase(QString root) : root_(std::move(root)) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    const QString base = root_ + QStringLiteral("/case-%1").arg(++count_);
    for (const auto& [variable, folder] : {std::pair{"XDG_DATA_HOME", "data"},
                                           std::pair{"XDG_CONFIG_HOME", "config"},
                                           std::pair{"XDG_CACHE_HOME", "cache"}}) {
      QDir(base).mkpath(QLatin1String(folder));
      setenv(variable, (base + QLatin1Char('/') + QLatin1String(folder)).toUtf8().constData(), 1);
    }
  }

 private:
  QString root_;
  int count_ = 0;
};
}  // namespace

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
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8().constData(), 1);

  TestApplication app(argc, argv);
#ifdef QUENVAR_TEST_GUI
  HoldSnackBars holdSnackBars;
  app.installEventFilter(&holdSnackBars);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFoldersPerCase(home.path()));
  return RUN_ALL_TESTS();
}
