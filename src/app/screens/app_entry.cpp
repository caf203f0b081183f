#include "app/screens/app_entry.h"

#include "app/screens/app_fonts.h"
#include "app/screens/app_language.h"
#include "app/screens/quenvar_brand.h"
#include "app/screens/quenvar_theme.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The first page until the routed application takes over: the splash page in the default
// language (Dari) and the light theme.
QWidget* buildPlaceholderPage(QWidget* parent) {
  auto* page = new quenvar::SplashScreen(parent);
  page->setObjectName("app.placeholder");
  return page;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quenvar_app_main(QuenvarHost* host) {
  if (!host || host->abiVersion != kQuenvarHostAbiVersion || !host->window) return 1;
  QWidget* window = host->window;
  quenvar::loadBundledFonts();
  const quenvar::AppLanguage language = quenvar::AppLanguage::dari;
  quenvar::applyLanguage(language);
  quenvar::applyTheme(quenvar::buildTheme(language, quenvar::Brightness::light));
  window->setWindowTitle(quenvar::appDisplayName(language));
  if (!window->layout()) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  window->layout()->addWidget(buildPlaceholderPage(window));
  return 0;
}
