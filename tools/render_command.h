// The developer's render command: draws a widget of the application into a PNG file at a given
// size, language and theme, to look at a screen without running the program.
//
//   <target> [--out FILE] [--size WIDTHxHEIGHT] [--lang fa|ps|en] [--theme light|dark]
//            [--calendar shamsi|gregorian] [--latin-digits] [--scale FACTOR]
//            [--date YYYY-MM-DD] [--today YYYY-MM-DD] [--text TEXT]
//            [--route PATH [--demo] [--owner NAME] [--business NAME] [--server URL] [--pin DIGITS]]
//   --help prints the usage.
//
// Targets: "splash" (the splash page), "brand" (the brand block, --text as its subtitle),
// "logo" (the logo, as large as the smaller edge of --size), "date-picker" (the picker of
// --calendar), "shamsi-picker", "gregorian-picker" (both open on --date, "today" being --today),
// "confirm" (the confirmation dialog with --text), "message" and "message-error" (a snack bar
// with --text over an empty page), "route" (the whole application over a fresh database at
// --route, after its redirect; --owner NAME sets the device owner's name and --business NAME makes
// a device-mode business of that name and selects it; the device has no server unless --server
// URL gives its address, which is not contacted for the drawing; --pin DIGITS turns the app lock
// on with that PIN, so the application is drawn locked; --folder DIR makes the database in DIR
// and keeps it, instead of a temporary folder; the drawn application writes no automatic daily
// copy; --click KEY presses the button or menu action of that key, once the page is shown, and
// draws the dialog it opens: "--click party.statement,share.close" presses two in turn),
// "pin-dialog" (the PIN dialog with --text as its title); --demo puts the demo book of
// tools/demo_book.h under the route, selected, with the pages standing on its day. A route
// is drawn once its page's data has arrived (no busy indicator left; at most 10 s). The route's
// secure storage is kept in memory for the drawing. Pages are drawn at --size (default 800x600),
// dialogs at their own size. Defaults: --out render.png, --lang fa, --theme light, --calendar
// shamsi, --scale 1,
// --date and --today today.
//
// Until the program has its own developer executable, the screen tests run it:
//   QUENVAR_RENDER="splash --lang en --theme dark --out /tmp/splash.png"
//   build/dev/tests/tests_app_screens --gtest_filter='RenderCommand.*'
// (the variable set in the environment of the test program).
#pragma once

#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quenvar {

struct RenderRequest {
  QString target;
  QString out = QStringLiteral("render.png");
  QSize size{800, 600};
  AppLanguage language = AppLanguage::dari;
  bool dark = false;
  AppCalendar calendar = AppCalendar::shamsi;
  bool latinDigits = false;
  double textScale = 1.0;
  std::optional<std::chrono::year_month_day> date;
  std::optional<std::chrono::year_month_day> today;
  QString text;
  QString route;      // "route": the location to show
  QString owner;      // "route": the device owner's name
  QString business;   // "route": the name of a device-mode business to make and select
  QString server;     // "route": the server address of the device (none: no server)
  QString pin;        // "route": the app lock's PIN (none: the lock is off)
  QString folder;     // "route": the folder of the database (none: a temporary one)
  bool demo = false;  // "route": the demo book of tools/demo_book.h, selected
  // "route": keys of buttons (or menu actions) pressed in turn once the page is shown; the
  // dialog they leave open is drawn instead of the page.
  QStringList clicks;
  // "route": texts typed into fields once the page is shown, before the clicks: KEY=TEXT, the
  // field's key first (a search's query).
  QStringList fills;
};

// The usage text (--help).
QUENVAR_APP_EXPORT QString renderUsage();

// The names of the targets, in the order of the list above.
QUENVAR_APP_EXPORT QStringList renderTargets();

// Reads the arguments; nullopt with `error` set when they are not understood.
QUENVAR_APP_EXPORT std::optional<RenderRequest> parseRenderRequest(const QStringList& arguments,
                                                                   QString* error);

// Draws the target; a null image when the target is unknown. Needs the QApplication.
QUENVAR_APP_EXPORT QImage renderTarget(const RenderRequest& request);

// Parses, draws and writes the PNG; 0 on success, 2 for bad arguments, 1 when drawing or writing
// failed. Messages go to `message`.
QUENVAR_APP_EXPORT int runRenderCommand(const QStringList& arguments, QString* message);

}  // namespace quenvar
