#include "app/screens/app_entry.h"

#include "app/app_root.h"
#include "app/screens/app_root_view.h"
#include "core/log_categories.h"
#include "database/app_database.h"
#include "localization/texts/app_frame_texts.h"
#include "platform/channels.h"
#include "platform/detached_task.h"
#include "ui/text/app_language.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/platform_color_scheme.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_theme.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

namespace {

using namespace quenvar;

// Until the settings are loaded the window shows the splash page in the default language (Dari).
constexpr AppLanguage kStartLanguage = AppLanguage::dari;

QString describeStartFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("?");
  }
}

// Opens the database, loads the settings, then hands the window to the application root. The
// root state and its view are children of the window and live as long as it does. While the
// database prepares the book (it builds stored figures the file lacks), the splash shows how far
// it is; a window closed meanwhile stops the preparing (it rolls back: the book stays as it was)
// and ends the database before the program does.
QCoro::Task<void> startInWindow(QPointer<QWidget> window, QPointer<SplashScreen> splash,
                                std::shared_ptr<const ChannelRegistry> channels) {
  std::exception_ptr failure;
  std::optional<AppStartup> startup;
  QMetaObject::Connection closing;
  try {
    auto database = std::make_shared<AppDatabase>(AppDatabase::defaultPath());
    // Told on the database's worker, shown on this thread (a queued connection).
    QObject::connect(database.get(), &AppDatabase::derivedTablesProgress, splash.data(),
                     &SplashScreen::showPreparing);
    closing = QObject::connect(splash.data(), &QObject::destroyed, [database] {
      database->interruptOpening();
      database->close();
    });
    QCoro::Task<AppStartup> starting = startApplication(std::move(database));
    startup.emplace(co_await starting);
  } catch (...) {
    failure = std::current_exception();
  }
  QObject::disconnect(closing);
  if (!window) co_return;
  delete splash.data();
  if (failure) {
    auto* message = new QLabel(textFor(kStartLanguage, texts::app_frame::startFailed,
                                       {{"error", describeStartFailure(failure).toStdString()}}),
                               window);
    message->setObjectName(QStringLiteral("app.startFailed"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    window->layout()->addWidget(message);
    message->show();
    co_return;
  }
  AppRootState::Options options;
  options.channels = std::move(channels);
  auto* root = new AppRootState(std::move(*startup), std::move(options), window);
  auto* view = new AppRootView(*root, window);
  // The view deletes its app first, then its children: the root state, its container and the
  // database go after every screen.
  root->setParent(view);
  window->layout()->addWidget(view);
  view->show();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quenvar_app_main(QuenvarHost* host) {
  if (!host || host->abiVersion != kQuenvarHostAbiVersion || !host->window) return 1;
  QWidget* window = host->window;
  quenvar::loadBundledFonts();
  quenvar::applyLanguage(kStartLanguage);
  // Asked before the first theme replaces the platform's palette, which "system" may fall back on.
  quenvar::PlatformColorScheme::instance();
  quenvar::applyTheme(quenvar::buildTheme(kStartLanguage, quenvar::Brightness::light));
  QGuiApplication::setApplicationDisplayName(quenvar::appDisplayName(kStartLanguage));
  window->setWindowTitle(quenvar::appDisplayName(kStartLanguage));
  if (!window->layout()) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  auto* splash = new quenvar::SplashScreen(window);
  splash->setObjectName(QStringLiteral("app.starting"));
  window->layout()->addWidget(splash);
  // The registry belongs to the runner, which keeps it for the whole run.
  std::shared_ptr<const quenvar::ChannelRegistry> channels(host->channels,
                                                           [](const quenvar::ChannelRegistry*) {});
  startDetached(appLog(), "startInWindow in app entry",
                startInWindow(window, splash, std::move(channels)));
  return 0;
}
