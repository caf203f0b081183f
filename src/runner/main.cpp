// quenvar: the Linux desktop runner (the Windows one is windows/runner_main.cpp). Opens the window
// "Tolumbra", starts the application library from data/app.so beside the program, serves the
// seven plug-in channels and runs the event loop. Exits 0 when the window closes, 1 when the
// window or the application cannot be made.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "runner/host_window.h"
#include "runner/portable/command_line.h"

namespace {

// For the start-up check with QUENVAR_REPORT_READY: after the first frame, waits until the app
// lock's gate ("lock.gate") has read the lock, prints what it shows and closes: "usable window"
// (no cover), "locked" (the lock screen, "lock.screen"), "lock unreadable: <sentence>" (the cover
// that says the lock cannot be read, "lock.unreadable"), or "still covered" after 60 s.
void reportWhenReady(QWidget* window) {
  auto* poll = new QTimer(window);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, window, [window, poll, started] {
    const auto visible = [window](const char* key) {
      for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(key))) {
        if (w->isVisible()) return w;
      }
      return static_cast<QWidget*>(nullptr);
    };
    QWidget* gate = visible("lock.gate");
    const bool cover = visible("lock.cover") != nullptr;
    QWidget* unreadable = visible("lock.unreadable");
    if (gate && visible("lock.screen")) {
      std::printf("quenvar: locked\n");
    } else if (gate && !cover) {
      std::printf("quenvar: usable window\n");
    } else if (unreadable) {
      std::printf(
          "quenvar: lock unreadable: %s\n",
          qPrintable(qobject_cast<QLabel*>(unreadable) ? qobject_cast<QLabel*>(unreadable)->text()
                                                       : QString()));
    } else if (started->elapsed() > 60000) {
      std::printf("quenvar: still covered\n");
    } else {
      return;
    }
    std::fflush(stdout);
    poll->stop();
    QTimer::singleShot(0, window, &QWidget::close);
  });
  poll->start(50);
}

bool displayAvailable() {
  return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::fprintf(stderr, "quenvar: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  QApplication qtApp(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("com.quenvarapp"));
  QApplication::setApplicationName(QStringLiteral("QUENVAR"));
  QApplication::setApplicationVersion(QStringLiteral(QUENVAR_VERSION_FULL));

  auto* window =
      new quenvar::runner::HostWindow(quenvar::runner::argumentsAfterProgram(argc, argv));
  if (!window->create(QStringLiteral("Tolumbra"), QPoint(10, 10), QSize(1280, 720))) {
    std::fprintf(stderr, "quenvar: %s\n", qPrintable(window->lastError()));
    delete window;
    return 1;
  }
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setQuitOnClose(true);

  // For the start-up check: close as soon as the first frame is drawn.
  if (qEnvironmentVariableIsSet("QUENVAR_EXIT_AFTER_FIRST_FRAME")) {
    QObject::connect(window, &quenvar::runner::HostWindow::firstFrameDrawn, window, [window] {
      std::string channels;
      for (const auto& name : window->channels().channelNames()) channels += " " + name;
      std::printf("quenvar: first frame drawn; channels%s\n", channels.c_str());
      std::fflush(stdout);
      QTimer::singleShot(0, window, &QWidget::close);
    });
  }
  if (qEnvironmentVariableIsSet("QUENVAR_REPORT_READY")) {
    QObject::connect(window, &quenvar::runner::HostWindow::firstFrameDrawn, window,
                     [window] { reportWhenReady(window); });
  }
  window->show();
  QPointer<quenvar::runner::HostWindow> alive(window);
  const int code = qtApp.exec() == 0 ? 0 : 1;
  delete alive.data();  // the application's widgets and services go before the library does
  return code;
}
