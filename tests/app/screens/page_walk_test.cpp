// Every registered route over the demo book, in Dari, Pashto and English, at 840 and 1920 wide,
// and in Pashto with Latin digits and the Gregorian calendar saved before the start (1366 wide):
// each route shows its own screen, and each page is drawn once its data has arrived and checked
// by the page checks (cut text, missing glyphs, the floating button over text, Latin digits,
// widgets that leave the window), at the top of its lists and again scrolled to their end; at 840
// wide the dialogs its buttons open are drawn at 840 by 700 and checked the same way, and must
// show their content without an inner scroll bar. A failure names the route, the language, the
// width and the widget.
//
// One test case per language and width, so that they run side by side.
#include "app/route_table.h"
#include "app/screens/page_readiness.h"
#include "app/screens/quenvar_app.h"
#include "businesses/screens/selected_business_view.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "services/app_settings.h"
#include "services/shared_providers.h"
#include "support/screens/page_checks.h"
#include "support/screens/screen_harness.h"
#include "support/screens/started_app.h"
#include "support/test_server.h"
#include "tools/demo_book.h"
#include "ui/navigation/router.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>
#include <optional>

namespace quenvar::testing {
namespace {

using namespace std::chrono_literals;

struct WalkCase {
  AppLanguage language;
  QSize size;
  const char* name;
  // The display preferences saved before the start: Latin digits and the Gregorian calendar.
  bool latinGregorian = false;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

// What the user typed into the demo book: these keep their digits as typed.
const QStringList kTypedTexts = {
    QStringLiteral("700123456"),
    QStringLiteral("799555010"),
    QStringLiteral("788100200"),
    QStringLiteral("777300400"),
    QStringLiteral("780222333"),
    QStringLiteral("+93"),
    QStringLiteral("BL-4471"),
    // The digit setting's own labels show the Latin digits it offers.
    QStringLiteral("123"),
    QStringLiteral("0-9"),
    // ... and, with Latin digits chosen, the Persian ones it offers back.
    QStringLiteral("\u06F1\u06F2\u06F3"),
};

// The class of the screen a page shows; a page that follows the selected business holds it.
QString screenName(const QWidget* page) {
  if (const auto* follower = qobject_cast<const SelectedBusinessView*>(page))
    page = follower->page();
  return page ? QString::fromLatin1(page->metaObject()->className()) : QStringLiteral("no page");
}

class PageWalk : public ::testing::TestWithParam<WalkCase> {
 protected:
  void SetUp() override {
    const WalkCase& c = GetParam();
    const std::string path = dir_.filePath("quenvar.sqlite").toStdString();
    {
      auto db = std::make_shared<AppDatabase>(path);
      book_ = runToCompletion(demo_book::seed(*db, std::string(languageCode(c.language))));
      db->close();
    }
    // A server that answers nothing, so that the sign-in pages and the server's pages show.
    const AppSettings stored =
        AppSettings()
            .withLanguage(c.language)
            .withServerUrl(server_.url())
            .withDeviceOwnerName(std::string("Karim"))
            .withSelectedBusinessId(book_.businessId)
            .withLatinDigits(c.latinGregorian)
            .withCalendar(c.latinGregorian ? AppCalendar::gregorian : AppCalendar::shamsi);
    app_ =
        startApp(path, stored, c.size, {clockProvider.overrideWithValue(demo_book::demoClock())});
  }

  void TearDown() override {
    app_.window.reset();
    app_.root.reset();
  }

  // A location of the route over the demo book.
  QString locationOf(const Route& route) const {
    static const std::map<std::string, std::string> fixed = {
        {"/transactions/new/:kind", "/transactions/new/expense"},
        {"/transactions/invoice",
         "/transactions/invoice?customer=" + std::string(demo_book::kCustomerPashto)},
        {"/reports/:kind",
         "/reports/CustomerLedger?party=" + std::string(demo_book::kCustomerDari)},
        {"/settings/roles/:roleId", "/settings/roles/role-1"},
        {"/settings/currencies/:code", "/settings/currencies/USD"},
        {"/settings/cash-accounts/:id", "/settings/cash-accounts/" + book_.cashAccountId},
        {"/settings/accounts/:id", "/settings/accounts/" + book_.receivableAccountId},
        {"/transactions/:id", "/transactions/" + std::string(demo_book::kLargeSale)},
    };
    if (auto it = fixed.find(route.path); it != fixed.end())
      return QString::fromStdString(it->second);
    std::string location = route.path;
    if (const auto at = location.find(":id"); at != std::string::npos) {
      // The customer with the long name: its pages must not widen the window.
      const std::string_view id =
          route.partyKind == PartyKind::supplier || route.path.starts_with("/suppliers")
              ? demo_book::kSupplierPashto
              : demo_book::kCustomerLongName;
      location.replace(at, 3, id);
    }
    return QString::fromStdString(location);
  }

  // The problems of the page shown now, at the top and at the end of its lists.
  QStringList check(const PageCheckOptions& options) {
    QWidget* window = app_.window->window();
    QStringList found;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        scrollAllToEnd(window);
        pump();
      }
      for (const PageProblem& problem : pageProblems(window, options)) {
        if (!found.contains(problem.text())) found.push_back(problem.text());
      }
    }
    return found;
  }

  // The problems of the menus that the page's buttons open.
  QStringList checkMenus(const PageCheckOptions& options) {
    QStringList found;
    for (QToolButton* button : findAllOfType<QToolButton>(app_.window->window())) {
      QMenu* menu = button->menu();
      if (menu == nullptr || !button->isVisible()) continue;
      menu->popup(button->mapToGlobal(QPoint(0, button->height())));
      pump();
      for (const PageProblem& problem : pageProblems(menu, options)) {
        found.push_back(QStringLiteral("menu of ") + widgetName(button) + QStringLiteral(": ") +
                        problem.text());
      }
      menu->hide();
      pump();
    }
    return found;
  }

  // The dialogs that the page's buttons open, drawn in a window of 840 by 700: a dialog shows its
  // content whole (it grows to it) instead of behind an inner scroll bar.
  QStringList checkDialogs(const PageCheckOptions& options) {
    static const QStringList openers = {
        QStringLiteral("cash.new"),        QStringLiteral("cash.move"),
        QStringLiteral("cash.ownerMoney"), QStringLiteral("cash.correct"),
        QStringLiteral("category.new"),    QStringLiteral("accounts.new"),
        QStringLiteral("currencies.add"),  QStringLiteral("rates.add"),
        QStringLiteral("items.new"),       QStringLiteral("members.add"),
        QStringLiteral("roles.new")};
    QWidget* window = app_.window->window();
    const QSize made = window->size();
    window->resize(840, 700);
    pump();
    QStringList found;
    for (const QString& key : openers) {
      const QList<QWidget*> buttons = findAllByKey(key, window);
      if (buttons.size() != 1 || !buttons.front()->isVisible()) continue;
      tap(buttons.front());
      QDialog* dialog = nullptr;
      waitUntil(
          [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
              if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) dialog = d;
            }
            return dialog != nullptr;
          },
          5s);
      if (dialog == nullptr) continue;
      pump();
      // Every page check, an inner scroll bar and a Latin digit the dialog wrote into one of
      // its fields included.
      PageCheckOptions inDialog = options;
      inDialog.windowWidth = 0;
      for (const PageProblem& problem : pageProblems(dialog, inDialog)) {
        found.push_back(QStringLiteral("dialog of %1 at 840x700: ").arg(key) + problem.text());
      }
      dialog->reject();
      pump();
    }
    window->resize(made);
    pump();
    return found;
  }

  QTemporaryDir dir_;
  TestServer server_;
  demo_book::DemoBook book_;
  StartedApp app_;
};

TEST_P(PageWalk, EveryRouteReadsWhole) {
  const WalkCase& c = GetParam();
  PageCheckOptions options;
  options.persianDigits = c.language != AppLanguage::english && !c.latinGregorian;
  options.latinDigits = c.latinGregorian;
  // Document numbers and party codes are identifiers in Latin letters and digits, shown as they
  // are stored and searched; every other number follows the digit rule.
  options.latinIdentifiers = QRegularExpression(QStringLiteral("\\b[A-Z]{2,5}-[0-9]+\\b"));
  options.typedTexts = kTypedTexts;
  // Nothing is typed during the walk: the digits in a field are the program's own.
  options.fieldDigits = true;
  // The server's address as it was typed.
  options.typedTexts.push_back(QString::fromStdString(server_.url()));
  options.windowWidth = c.size.width();
  Router* router = app_.view->app()->router();
  QStringList failures;
  for (const Route* route : allRoutes()) {
    // The splash and the welcome pages are not reachable once an owner and a business exist.
    if (route->path == "/" || route->path == "/welcome") continue;
    const QString location = locationOf(*route);
    router->go(location);
    const bool settled = waitForPageData(20s);
    pump();
    const QString where = QStringLiteral("%1 (shown: %2) [%3, %4 wide]")
                              .arg(location, router->currentLocation(), QString::fromLatin1(c.name))
                              .arg(c.size.width());
    if (!settled) failures.push_back(where + QStringLiteral(": still busy after 20 s"));
    // The page is the screen of the route shown (a redirect may lead elsewhere), not a
    // placeholder or the page before.
    const std::optional<RouteMatch> shownRoute =
        matchLocation(router->currentLocation().toStdString());
    const QString expected =
        shownRoute ? QStringLiteral("quenvar::") + QString::fromStdString(shownRoute->route->screen)
                   : QStringLiteral("a route's screen");
    const QString shown = screenName(router->currentPage());
    if (shown != expected) {
      failures.push_back(where + QStringLiteral(": shows ") + shown + QStringLiteral(", not ") +
                         expected);
    }
    QStringList problems = check(options);
    problems += checkMenus(options);
    if (c.size.width() == 840) problems += checkDialogs(options);
    for (const QString& problem : problems)
      failures.push_back(where + QStringLiteral(": ") + problem);
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.size() << " problems:\n"
                                  << failures.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PageWalk,
    ::testing::Values(WalkCase{AppLanguage::dari, {840, 800}, "Dari840"},
                      WalkCase{AppLanguage::dari, {1920, 1080}, "Dari1920"},
                      WalkCase{AppLanguage::pashto, {840, 800}, "Pashto840"},
                      WalkCase{AppLanguage::pashto, {1920, 1080}, "Pashto1920"},
                      WalkCase{AppLanguage::english, {840, 800}, "English840"},
                      WalkCase{AppLanguage::english, {1920, 1080}, "English1920"},
                      // Saved preferences hold from the start: every page's numbers in Latin.
                      WalkCase{AppLanguage::pashto, {1366, 768}, "PashtoLatin1366", true}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenvar::testing
