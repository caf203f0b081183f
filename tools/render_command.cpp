/*
 * Turns a command line into one PNG of an application page or widget. runRenderCommand() parses
 * the arguments into a RenderRequest, has renderTarget() draw it, saves the image and answers with
 * an exit code. Targets other than "route" put a single widget or dialog into a bare window;
 * "route" goes to renderRoute(), which starts the whole application over its own database, fills
 * fields, presses buttons and grabs what is left showing. The code pumps Qt's event loop itself,
 * so a QApplication must exist before. Theme and language belong to the whole process, so earlier
 * ones are put back after a drawing.
 */
#include "tools/render_command.h"

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "backup/backup_service.h"
#include "core/secure_store.h"
#include "database/app_database.h"
#include "ledger/local/engine_device_ledger.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "platform/clock.h"
#include "security/app_lock.h"
#include "security/screens/lock_screen.h"
#include "tools/demo_book.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/date_picker.h"
#include "ui/forms/file_chooser.h"
#include "ui/forms/show_message.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

namespace quenvar {
namespace {

using namespace std::chrono;

// Lets layouts and posted events settle before drawing.
void settle() {
  // Handling one event can post others, such as a layout request after a resize, so one pass may
  // not be enough. The count is bounded because a widget that keeps posting events would hold an
  // open-ended loop forever.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

QImage grabOf(QWidget* widget) {
  settle();
  return widget->grab().toImage();
}

bool readDate(const QString& text, year_month_day& out) {
  return parseIsoDate(text.toStdString(), out);
}

// A FakeClock standing at noon UTC of `today`, with no offset.
std::unique_ptr<FakeClock> clockAt(year_month_day today) {
  return std::make_unique<FakeClock>(sys_days{today} + hours{12});
}

// Reduces the free factor to three steps: 1.2 becomes large, 1.25 and above larger, and a factor
// under 1.1, even 0.5, normal. Only renderRoute() uses this; the other targets hand the exact
// factor to buildTheme().
TextSize textSizeOf(double scale) {
  if (scale >= 1.25) return TextSize::larger;
  if (scale >= 1.1) return TextSize::large;
  return TextSize::normal;
}

// Channels whose secure storage lives in memory for the time of one drawing.
std::shared_ptr<ChannelRegistry> drawingChannels() {
  auto channels = std::make_shared<ChannelRegistry>();
  // The handler holds the map through a shared pointer, so the stored values live as long as the
  // handler and are gone with it.
  auto values = std::make_shared<std::map<std::string, std::string>>();
  channels->registerChannel(channels::kSecureStorage, [values](const std::string& method,
                                                               const nlohmann::ordered_json& args) {
    const std::string key = args.value("key", std::string());
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    if (method == secure_storage::kRead) {
      const auto it = values->find(key);
      // A missing key answers with a null value, which keeps it apart from a key stored with an
      // empty text.
      answer["value"] = nullptr;
      if (it != values->end()) answer["value"] = it->second;
    } else if (method == secure_storage::kWrite) {
      (*values)[key] = args.value("value", std::string());
    } else {
      // A method that is neither a read nor a write ends up here and removes the key, so a further
      // method of the channel would need its own branch.
      values->erase(key);
    }
    return answer;
  });
  return channels;
}

// Runs events until every app lock gate under `window` has read the lock's state (at most 3 s).
void settleAppLock(QWidget* window) {
  // A window without gates passes on the first turn because settled starts true. When the turns
  // run out, the drawing goes ahead with whatever the gates show.
  for (int i = 0; i < 300; ++i) {
    bool settled = true;
    for (AppLockGate* gate : window->findChildren<AppLockGate*>()) settled &= gate->settled();
    if (settled) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  settle();
}

// Presses the buttons or menu actions of `keys` in turn, letting the page settle after each, and
// gives the dialog left open (the window when none is).
QWidget* clickThrough(QWidget* window, const QStringList& keys) {
  QWidget* shown = window;
  for (const QString& key : keys) {
    bool pressed = false;
    // Other top-level windows are searched too, so a key can name a button inside the dialog
    // opened by the key before it. Hidden ones are skipped, except the main window.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() && top != window) continue;
      for (QAbstractButton* button : top->findChildren<QAbstractButton*>(key)) {
        // Several widgets may carry the same name; the first visible one is pressed and the rest
        // are passed over.
        if (!button->isVisible() || pressed) continue;
        button->click();
        pressed = true;
      }
      if (pressed) break;
      // Actions are tried after the buttons of the same top-level window. Their visibility is not
      // asked, so a menu entry can be triggered without opening its menu.
      if (auto* action = top->findChild<QAction*>(key)) {
        action->trigger();
        pressed = true;
        break;
      }
    }
    // A key that is not found is reported and the run goes on, so a picture can still come out.
    if (!pressed) std::fprintf(stderr, "--click: no button or action %s\n", qPrintable(key));
    // A dialog may open after its data has been read: wait for one up to 10 s.
    shown = window;
    QElapsedTimer waited;
    waited.start();
    // Ends on the first turn that finds a visible dialog, including one still open from an earlier
    // key. A key that leaves no dialog open uses up the full 10 s, so two such keys add at least
    // 20 s to the run.
    while (shown == window && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top) != nullptr && top->isVisible()) shown = top;
      }
    }
    // A dialog may still be loading its own data when it appears, so the data is awaited again
    // before the next key or the drawing.
    waitForPageData(seconds(10));
    settle();
  }
  return shown;
}

// Types each KEY=TEXT of `fills` into the visible field of that key, as a user would (what the
// field starts - a search's delay, its request - runs to its end before the next).
void fillIn(QWidget* window, const QStringList& fills) {
  for (const QString& fill : fills) {
    // The text is cut at the first equals sign alone: "note=a=b" gives the key note and the text
    // a=b.
    const QString key = fill.section(QLatin1Char('='), 0, 0);
    const QString text = fill.section(QLatin1Char('='), 1);
    QLineEdit* field = nullptr;
    // A field on a hidden page does not count; among several visible ones the last found is used.
    for (QLineEdit* candidate : window->findChildren<QLineEdit*>(key)) {
      if (candidate->isVisible()) field = candidate;
    }
    if (field == nullptr) {
      std::fprintf(stderr, "--fill: no field %s\n", qPrintable(key));
      continue;
    }
    field->setFocus();
    field->setText(text);
    // A field's own delay (a search waits for typing to pause) passes before the page's data.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Must come after the pause: until a delayed search has sent its request, there may be nothing
    // to wait for.
    waitForPageData(seconds(10));
    settle();
  }
}

// The whole application over a fresh database in a temporary folder, at the requested route
// (after the redirect), with settings made from the request.
QImage renderRoute(const RenderRequest& request) {
  // Declared first so that it is destroyed last: the folder is removed after the application that
  // used it is gone. With --folder it is made as well but not used, and the requested folder stays
  // in place.
  QTemporaryDir temporary;
  if (request.folder.isEmpty() && !temporary.isValid()) return {};
  const QString folder = request.folder.isEmpty() ? temporary.path() : request.folder;
  // An empty image is the sign of failure here; runRenderCommand() reports it as "nothing was
  // drawn" with exit code 1.
  if (!QDir().mkpath(folder)) return {};
  const std::string path = QDir(folder).filePath(QStringLiteral("quenvar.sqlite")).toStdString();
  AppSettings settings = AppSettings()
                             .withLanguage(request.language)
                             .withThemeMode(request.dark ? ThemeMode::dark : ThemeMode::light)
                             .withCalendar(request.calendar)
                             .withLatinDigits(request.latinDigits)
                             .withTextSize(textSizeOf(request.textScale))
                             .withServerUrl(request.server.toStdString());
  if (!request.owner.isEmpty())
    settings = settings.withDeviceOwnerName(request.owner.toStdString());
  // A copy, because the placeholders are replaced in it below while the request is const.
  QString route = request.route;
  if (request.demo) {
    // The demo book, named and charted in the drawing's language, with an owner.
    auto db = std::make_shared<AppDatabase>(path);
    // Seeding must finish and this database be closed before the application opens the same file
    // through an AppDatabase of its own. The ids in the result select the business and fill in the
    // route.
    const demo_book::DemoBook book =
        runToCompletion(demo_book::seed(*db, std::string(languageCode(request.language))));
    db->close();
    settings = settings.withSelectedBusinessId(book.businessId);
    // An owner given with --owner was set above and is kept.
    if (request.owner.isEmpty()) settings = settings.withDeviceOwnerName(std::string("Karim"));
    // The demo cash boxes are made with the book: "{cash}" in the route stands for the first's
    // id, "{dollars}" for the dollar box's.
    route.replace(QStringLiteral("{cash}"), QString::fromStdString(book.cashAccountId));
    route.replace(QStringLiteral("{dollars}"), QString::fromStdString(book.dollarCashAccountId));
  } else if (!request.business.isEmpty()) {
    // A device-mode business of that name, made in the fresh database and selected.
    std::string id;
    {
      auto db = std::make_shared<AppDatabase>(path);
      // The ledger works on a reference to the database, so both stay in this inner scope; the id
      // alone is carried out of it to select the business.
      EngineDeviceLedger ledger(*db);
      id = runToCompletion(ledger.createBusiness(
          "AFN", 1, std::string(languageCode(request.language)), request.business.toStdString()));
      db->close();
    }
    settings = settings.withSelectedBusinessId(id);
  }
  // Recorded before the application starts and put back after its scope has ended, so that a later
  // drawing in the same process does not inherit this one's theme or language.
  const std::optional<QuenvarTheme> themeBefore = appliedTheme();
  const AppLanguage languageBefore = languageOfLocale(QLocale());
  QImage image;
  {
    AppRootState::Options options;
    options.databasePath = path;
    // The same registry goes to the application and to the PIN store below, so the PIN written
    // there is in the storage the application is given.
    std::shared_ptr<ChannelRegistry> channels = drawingChannels();
    options.channels = channels;
    // A drawing writes no daily copy: the run would only copy a throwaway book, and one still
    // going when the drawing ends would never finish.
    options.extraOverrides.push_back(autoBackupEnabledProvider.overrideWithValue(false));
    // The demo book's postings are dated from its own today; the pages stand on that day.
    if (request.demo) {
      options.extraOverrides.push_back(clockProvider.overrideWithValue(demo_book::demoClock()));
    }
    if (!request.pin.isEmpty()) {
      // The PIN must be stored before the application is built, or a gate could read the lock as
      // off. The shared pointer handed to lock deletes nothing, since store is a local object that
      // is destroyed at the end of this block, after lock.
      PlatformSecureStore store(*channels);
      AppLockService lock(std::shared_ptr<SecureStore>(&store, [](SecureStore*) {}),
                          SystemClock::instance());
      runToCompletion(lock.setPin(request.pin.toStdString()));
    }
    // The view is built on root, so root is declared before the window and outlives it.
    AppRootState root(std::make_shared<AppDatabase>(path), settings, "1.0.1", options);
    QWidget window;
    window.setObjectName(QStringLiteral("render.window"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new AppRootView(root, &window);
    layout->addWidget(view);
    window.resize(request.size);
    window.show();
    settleAppLock(&window);
    // Without a route the application stays where it starts. app() can be null, and then there is
    // no router to steer.
    if (!route.isEmpty() && view->app() != nullptr) {
      view->app()->router()->go(route);
    }
    // The page's providers answer on later turns of the event loop: draw when they have.
    waitForPageData(seconds(10));
    // Fields are filled before the clicks because a button may act on their text, as one that
    // submits a form does.
    fillIn(&window, request.fills);
    image = grabOf(clickThrough(&window, request.clicks));
    delete view;
  }
  // What the application left waiting for the closed database ends now, not never.
  settle();
  applyLanguage(languageBefore);
  if (themeBefore) applyTheme(*themeBefore);
  return image;
}

}  // namespace

// Decides which names are accepted and is quoted in the error texts. A name added here needs a
// branch in renderTarget() too; without one it would run through to the pickers and draw the solar
// Hijri one.
QStringList renderTargets() {
  return {QStringLiteral("splash"),        QStringLiteral("brand"),
          QStringLiteral("logo"),          QStringLiteral("date-picker"),
          QStringLiteral("shamsi-picker"), QStringLiteral("gregorian-picker"),
          QStringLiteral("confirm"),       QStringLiteral("message"),
          QStringLiteral("message-error"), QStringLiteral("route"),
          QStringLiteral("pin-dialog"),    QStringLiteral("file-chooser")};
}

std::optional<RenderRequest> parseRenderRequest(const QStringList& arguments, QString* error) {
  auto fail = [error](const QString& text) -> std::optional<RenderRequest> {
    if (error != nullptr) *error = text;
    return std::nullopt;
  };
  RenderRequest request;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as a
    // target. Whatever follows is taken, even a word with two dashes: "--text --demo" sets the
    // text to --demo.
    auto value = [&](QString& out) {
      if (i + 1 >= arguments.size()) return false;
      out = arguments[++i];
      return true;
    };
    QString v;
    if (!argument.startsWith(QLatin1String("--"))) {
      if (!request.target.isEmpty()) return fail(QStringLiteral("two targets: ") + argument);
      request.target = argument;
    } else if (argument == QLatin1String("--latin-digits")) {
      // Options without a value must be tested before the branch that calls value(), since that
      // call consumes the next argument: tested later, "--demo route" would lose the word route.
      request.latinDigits = true;
    } else if (argument == QLatin1String("--demo")) {
      request.demo = true;
    } else if (!value(v)) {
      // An unknown option that stands last ends here as well, because the value is fetched before
      // the name is checked.
      return fail(argument + QStringLiteral(" needs a value"));
    } else if (argument == QLatin1String("--out")) {
      request.out = v;
    } else if (argument == QLatin1String("--size")) {
      const QStringList parts = v.split(QLatin1Char('x'));
      bool okWidth = false, okHeight = false;
      // The ok flags stay false unless there are exactly two parts, so "800" and "800x600x2" are
      // refused along with texts that are not numbers. Both edges must lie between 1 and 8000.
      const int width = parts.size() == 2 ? parts[0].toInt(&okWidth) : 0;
      const int height = parts.size() == 2 ? parts[1].toInt(&okHeight) : 0;
      if (!okWidth || !okHeight || width <= 0 || height <= 0 || width > 8000 || height > 8000) {
        return fail(QStringLiteral("--size must be WIDTHxHEIGHT, for instance 800x600"));
      }
      request.size = QSize(width, height);
    } else if (argument == QLatin1String("--lang")) {
      if (v != QLatin1String("fa") && v != QLatin1String("ps") && v != QLatin1String("en")) {
        return fail(QStringLiteral("--lang must be fa, ps or en"));
      }
      request.language = languageFromTag(v.toStdString());
    } else if (argument == QLatin1String("--theme")) {
      if (v != QLatin1String("light") && v != QLatin1String("dark")) {
        return fail(QStringLiteral("--theme must be light or dark"));
      }
      request.dark = v == QLatin1String("dark");
    } else if (argument == QLatin1String("--calendar")) {
      if (v != QLatin1String("shamsi") && v != QLatin1String("gregorian")) {
        return fail(QStringLiteral("--calendar must be shamsi or gregorian"));
      }
      request.calendar = calendarFromName(v.toStdString());
    } else if (argument == QLatin1String("--scale")) {
      bool ok = false;
      request.textScale = v.toDouble(&ok);
      if (!ok || request.textScale < 0.5 || request.textScale > 3) {
        return fail(QStringLiteral("--scale must be a factor between 0.5 and 3"));
      }
    } else if (argument == QLatin1String("--date") || argument == QLatin1String("--today")) {
      year_month_day date;
      if (!readDate(v, date)) return fail(argument + QStringLiteral(" must be YYYY-MM-DD"));
      (argument == QLatin1String("--date") ? request.date : request.today) = date;
    } else if (argument == QLatin1String("--text")) {
      request.text = v;
    } else if (argument == QLatin1String("--route")) {
      if (!v.startsWith(QLatin1Char('/'))) return fail(QStringLiteral("--route must begin with /"));
      request.route = v;
    } else if (argument == QLatin1String("--owner")) {
      request.owner = v;
    } else if (argument == QLatin1String("--server")) {
      request.server = v;
    } else if (argument == QLatin1String("--folder")) {
      request.folder = v;
    } else if (argument == QLatin1String("--click")) {
      // Repeated options add up in order and empty pieces are dropped: "--click a,,b --click c"
      // gives a, b, c.
      request.clicks += v.split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else if (argument == QLatin1String("--fill")) {
      if (!v.contains(QLatin1Char('='))) return fail(QStringLiteral("--fill must be KEY=TEXT"));
      // One pair per option, not split at commas, so the text may contain them.
      request.fills += v;
    } else if (argument == QLatin1String("--business")) {
      request.business = v;
    } else if (argument == QLatin1String("--pin")) {
      if (!AppLockService::isValidPin(v.toStdString())) {
        return fail(QStringLiteral("--pin must be 4 to 8 digits"));
      }
      request.pin = v;
    } else {
      return fail(QStringLiteral("unknown option ") + argument);
    }
  }
  // These checks wait until the loop is done because options and target may come in either order.
  // Options meant for the route, such as --owner or --pin, are not refused with another target;
  // they have no effect there.
  if (request.demo && !request.business.isEmpty()) {
    return fail(QStringLiteral("--demo makes its own business; leave out --business"));
  }
  if (request.demo && request.target != QLatin1String("route")) {
    return fail(QStringLiteral("--demo draws a route; use the target route"));
  }
  if (request.target.isEmpty()) {
    return fail(QStringLiteral("no target; one of: ") + renderTargets().join(QStringLiteral(", ")));
  }
  if (!renderTargets().contains(request.target)) {
    return fail(QStringLiteral("unknown target ") + request.target + QStringLiteral("; one of: ") +
                renderTargets().join(QStringLiteral(", ")));
  }
  return request;
}

QImage renderTarget(const RenderRequest& request) {
  // Repeats the parser's check for a caller that fills in the request itself; past this point an
  // unknown name would be drawn as a picker.
  if (!renderTargets().contains(request.target)) return {};
  loadBundledFonts();
  if (request.target == QLatin1String("route")) return renderRoute(request);

  QWidget window;
  window.setObjectName(QStringLiteral("render.window"));
  setWidgetLanguage(&window, request.language);
  // The theme is the application's for the time of the drawing.
  const std::optional<QuenvarTheme> before = appliedTheme();
  // Puts the theme back on whichever return below is taken. It refers to before, which is declared
  // earlier and so outlives it. With no earlier theme there is nothing to put back, and the
  // drawing's theme stays applied.
  struct Restore {
    const std::optional<QuenvarTheme>& theme;
    ~Restore() {
      if (theme) applyTheme(*theme);
    }
  } restore{before};
  applyTheme(buildTheme(request.language, request.dark ? Brightness::dark : Brightness::light,
                        request.textScale));
  DisplayPrefs::install(&window)->set(request.calendar, request.latinDigits);
  window.resize(request.size);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);

  const QString& target = request.target;
  // Empty without --today, and then clock refers to the system clock. The pickers are given clock
  // by reference, so ownClock is declared before them and destroyed after them.
  const std::unique_ptr<Clock> ownClock =
      request.today ? std::unique_ptr<Clock>(clockAt(*request.today)) : nullptr;
  const Clock& clock = ownClock ? *ownClock : static_cast<const Clock&>(SystemClock::instance());
  const year_month_day date = request.date.value_or(clock.today());
  const year_month_day first{year{2000}, January, day{1}};
  // The range follows the clock in use: --today 2025-03-10 ends it at 2026-03-10.
  const year_month_day last{sys_days{clock.today()} + days{365}};

  if (target == QLatin1String("splash")) {
    auto* splash = new SplashScreen(&window);
    // A share given: the book being prepared, that far.
    bool isShare = false;
    const double share = request.text.toDouble(&isShare);
    if (isShare) splash->showPreparing(share);
    layout->addWidget(splash);
    window.show();
    return grabOf(&window);
  }
  if (target == QLatin1String("brand")) {
    std::optional<QString> subtitle;
    if (!request.text.isEmpty()) subtitle = request.text;
    layout->addWidget(new QuenvarBrand(subtitle, &window), 0, Qt::AlignCenter);
    window.show();
    return grabOf(&window);
  }
  if (target == QLatin1String("logo")) {
    // The smaller edge bounds the logo so that it fits both ways: 800x600 gives 600.
    const int edge = std::min(request.size.width(), request.size.height());
    layout->addWidget(new QuenvarLogo(edge, &window), 0, Qt::AlignCenter);
    window.show();
    return grabOf(&window);
  }
  if (target == QLatin1String("message") || target == QLatin1String("message-error")) {
    window.show();
    // Lets the window take its final layout before the message is put on it.
    settle();
    showMessage(&window, request.text.isEmpty() ? QStringLiteral("Message") : request.text,
                target == QLatin1String("message-error"));
    return grabOf(&window);
  }
  if (target == QLatin1String("pin-dialog")) {
    window.show();
    settle();
    // The task is kept in a variable while its dialog is open. The dialog is looked up by object
    // name straight after the call, so askPin() has to create it before returning; if none is
    // found, the image stays empty and the command fails.
    auto task = askPin(&window, request.text.isEmpty() ? QStringLiteral("PIN") : request.text);
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("pinDialog"));
    QImage image;
    if (dialog != nullptr) {
      image = grabOf(dialog);
      // Rejecting closes the dialog, and the settling after it lets the waiting task go on while
      // the window still exists.
      dialog->reject();
    }
    settle();
    return image;
  }
  if (target == QLatin1String("file-chooser")) {
    // Qt's own words of the dialog follow the application's language.
    const AppLanguage languageBefore = languageOfLocale(QLocale());
    applyLanguage(request.language);
    window.show();
    settle();
    QFileDialog* dialog = makeFileChooser(
        &window,
        FileChooserRequest{.title = request.text.isEmpty() ? QStringLiteral("?") : request.text,
                           .save = true,
                           .kind = FileKind::backup,
                           .suggestedName = QStringLiteral("tolumbra.quenvarbackup"),
                           .language = request.language});
    dialog->show();
    settle();
    QImage image = grabOf(dialog);
    // The grab has already copied the pixels into image, so the dialog can go before the language
    // is put back.
    delete dialog;
    applyLanguage(languageBefore);
    return image;
  }
  if (target == QLatin1String("confirm")) {
    window.show();
    settle();
    // Follows the PIN dialog: the dialog must exist, under the object name searched below, by the
    // time this call returns.
    auto task = confirmAction(&window, request.text.isEmpty() ? QStringLiteral("?") : request.text,
                              QStringLiteral("OK"));
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("confirmAction"));
    QImage image;
    if (dialog != nullptr) {
      image = grabOf(dialog);
      dialog->reject();
    }
    settle();
    return image;
  }
  // The pickers.
  window.show();
  std::unique_ptr<DatePickerDialog> dialog;
  // The two pickers named after a calendar ignore --calendar, while date-picker follows it. A
  // target that is not Gregorian by this test gets the solar Hijri dialog.
  const bool gregorian =
      target == QLatin1String("gregorian-picker") ||
      (target == QLatin1String("date-picker") && request.calendar == AppCalendar::gregorian);
  if (gregorian) {
    dialog = std::make_unique<GregorianDatePickerDialog>(date, first, last, &window, clock);
  } else {
    dialog = std::make_unique<ShamsiDatePickerDialog>(date, first, last, &window, clock);
  }
  dialog->show();
  // The dialog is grabbed and not the window, so the picture has the dialog's own size. The unique
  // pointer deletes the dialog before its parent window is destroyed, so Qt does not delete it a
  // second time.
  QImage image = grabOf(dialog.get());
  dialog->hide();
  return image;
}

QString renderUsage() {
  // Written by hand and not derived from the parser, so a change to an option, limit or default
  // has to be made here too.
  return QStringLiteral(
      "usage: quenvar_render TARGET [options]\n"
      "\n"
      "Draws a page of the application to a PNG without a display.\n"
      "\n"
      "Targets:\n"
      "  splash            the splash page (--text 0.37: while 37 % of the book is prepared)\n"
      "  brand             the brand block (--text: its subtitle)\n"
      "  logo              the logo, as large as the smaller edge of --size\n"
      "  date-picker       the date picker of --calendar, open on --date\n"
      "  shamsi-picker     the solar Hijri picker, open on --date (today: --today)\n"
      "  gregorian-picker  the Gregorian picker, open on --date (today: --today)\n"
      "  confirm           the confirmation dialog with --text\n"
      "  message           a snack bar with --text over an empty page\n"
      "  message-error     the same as an error\n"
      "  route             the whole application at --route, after its redirect; drawn once the\n"
      "                    page's data has arrived (at most 10 s)\n"
      "  pin-dialog        the PIN dialog with --text as its title\n"
      "  file-chooser      the save dialog of a backup, titled --text\n"
      "\n"
      "Options:\n"
      "  --out FILE                the PNG to write (default render.png)\n"
      "  --size WIDTHxHEIGHT       the page's size (default 800x600; dialogs take their own)\n"
      "  --lang fa|ps|en           the interface language (default fa)\n"
      "  --theme light|dark        (default light)\n"
      "  --calendar shamsi|gregorian  (default shamsi)\n"
      "  --latin-digits            Latin digits in Dari and Pashto\n"
      "  --scale FACTOR            the text size, 0.5 to 3 (default 1)\n"
      "  --date YYYY-MM-DD         the pickers' date (default today)\n"
      "  --today YYYY-MM-DD        the pickers' today (default today)\n"
      "  --text TEXT               the text of brand, confirm, message and pin-dialog\n"
      "  --route PATH              route: the location to show, e.g. /dashboard/day\n"
      "  --demo                    route: a demo book (parties in Dari, Pashto and English,\n"
      "                            sales, purchases, payments, an invoice, US dollars) with fixed\n"
      "                            ids, its business selected, the pages standing on its day\n"
      "                            (2025-03-10). Customer 0d3e0c00-0000-4000-8000-000000000001,\n"
      "                            supplier 0d3e0500-0000-4000-8000-000000000001, sale\n"
      "                            0d3e0700-0000-4000-8000-000000000001; {cash} in --route\n"
      "                            stands for its first cash box, {dollars} for its dollar box\n"
      "  --owner NAME              route: the device owner's name\n"
      "  --business NAME           route: a device-mode business of that name, selected\n"
      "  --server URL              route: the device's server (not contacted)\n"
      "  --pin DIGITS              route: the app lock on with that PIN (drawn locked)\n"
      "  --click KEY[,KEY...]      route: presses those buttons or menu actions in turn and\n"
      "                            draws the dialog left open\n"
      "  --fill KEY=TEXT           route: types TEXT into the field KEY before the clicks and\n"
      "                            waits for what it starts (--fill search.query=5000)\n"
      "  --help                    this text\n");
}

int runRenderCommand(const QStringList& arguments, QString* message) {
  // A help option counts wherever it stands, even as the value of another option. An empty command
  // line gives the same text but exit code 2, as an incomplete command.
  if (arguments.isEmpty() || arguments.contains(QLatin1String("--help")) ||
      arguments.contains(QLatin1String("-h"))) {
    if (message != nullptr)
      *message = arguments.isEmpty() ? QStringLiteral("no target given\n\n") + renderUsage()
                                     : renderUsage();
    return arguments.isEmpty() ? 2 : 0;
  }
  QString error;
  const std::optional<RenderRequest> request = parseRenderRequest(arguments, &error);
  if (!request) {
    if (message != nullptr) *message = error;
    // Exit code 2 stands for a command that was not understood, 1 for a drawing or a file that
    // failed.
    return 2;
  }
  const QImage image = renderTarget(*request);
  if (image.isNull()) {
    if (message != nullptr) *message = QStringLiteral("nothing was drawn");
    return 1;
  }
  // The format is fixed, so a file name ending in .jpg still receives PNG data.
  if (!image.save(request->out, "PNG")) {
    if (message != nullptr) *message = QStringLiteral("cannot write ") + request->out;
    return 1;
  }
  // The size reported is the image's, which can differ from --size when a dialog was drawn.
  if (message != nullptr) {
    *message = QStringLiteral("wrote ") + QFileInfo(request->out).absoluteFilePath() +
               QStringLiteral(" (%1x%2)").arg(image.width()).arg(image.height());
  }
  return 0;
}

}  // namespace quenvar
