// quenvar_render: draws a page of the application to a PNG without a display, for looking at a
// screen at a given size, language and theme. Run it without arguments for its usage.
//
// One option is this program's own: --welcome-page N shows page N (0 to 3; 3 is the owner page)
// of the welcome pages wherever they appear, for instance with "route --route /welcome".
#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

#include "onboarding/screens/welcome_screen.h"
#include "tools/render_command.h"

namespace {

// Turns every welcome screen that is shown to one page, without sliding.
class WelcomePageChooser final : public QObject {
 public:
  explicit WelcomePageChooser(int page) : page_(page) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* screen = qobject_cast<quenvar::WelcomeScreen*>(watched)) screen->showPage(page_);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int page_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication app(argc, argv);
  QStringList arguments = app.arguments().mid(1);
  if (arguments.isEmpty() || arguments.contains(QStringLiteral("--help")) ||
      arguments.contains(QStringLiteral("-h"))) {
    std::fprintf(
        arguments.isEmpty() ? stderr : stdout, "%s%s", qPrintable(quenvar::renderUsage()),
        "  --welcome-page N          the welcome pages wherever they appear stand on page\n"
        "                            N (0 to 3; 3 is the owner page)\n");
    return arguments.isEmpty() ? 2 : 0;
  }
  WelcomePageChooser* chooser = nullptr;
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--welcome-page")); at >= 0) {
    bool ok = false;
    const int page = at + 1 < arguments.size() ? arguments.at(at + 1).toInt(&ok) : -1;
    if (!ok || page < 0 || page >= quenvar::WelcomeScreen::kPageCount) {
      std::fprintf(stderr, "--welcome-page takes a page from 0 to %d\n",
                   quenvar::WelcomeScreen::kPageCount - 1);
      return 2;
    }
    arguments.remove(at, 2);
    chooser = new WelcomePageChooser(page);
    app.installEventFilter(chooser);
  }
  QString message;
  int code = quenvar::runRenderCommand(arguments, &message);
  std::fprintf(code == 0 ? stdout : stderr, "%s\n", qPrintable(message));
  delete chooser;
  return code;
}
