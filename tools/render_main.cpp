// quenvar_render: draws a page of the application to a PNG without a display, for looking at a
// screen at a given size, language and theme. Run it without arguments for its usage.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/screens/render_command.h"

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  QApplication app(argc, argv);
  QString message;
  int code = quenvar::runRenderCommand(app.arguments().mid(1), &message);
  std::fprintf(code == 0 ? stdout : stderr, "%s\n", qPrintable(message));
  return code;
}
