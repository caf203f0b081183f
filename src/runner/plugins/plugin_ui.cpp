/*
 * Reads texts in the language of the default locale, by its first two letters ("en" from "en_US"),
 * and finds the window dialogs go over. The locale is read again at each call, so a language
 * change shows at once.
 */
#include "runner/plugins/plugin_ui.h"

#include "localization/app_localizations.h"

#include <QApplication>
#include <QLocale>

#include <string>

namespace quenvar::runner {

namespace {

const AppLocalizations& pluginLocalizations() {
  const std::string language = QLocale().name().left(2).toStdString();
  return lookupAppLocalizations(isSupportedLocale(language) ? language : "en");
}

}  // namespace

AppLanguage pluginLanguage() { return pluginLocalizations().language(); }

QString pluginText(const Text& text) { return QString::fromUtf8(pluginLocalizations().text(text)); }

QWidget* dialogParent() {
  QWidget* parent = QApplication::activeModalWidget();
  return parent != nullptr ? parent : QApplication::activeWindow();
}

}  // namespace quenvar::runner
