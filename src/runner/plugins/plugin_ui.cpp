#include "runner/plugins/plugin_ui.h"

#include "localization/app_localizations.h"

#include <QApplication>
#include <QLocale>

#include <string>

namespace quenvar::runner {

QString pluginText(const Text& text) {
  const std::string language = QLocale().name().left(2).toStdString();
  const std::string code = isSupportedLocale(language) ? language : "en";
  return QString::fromUtf8(lookupAppLocalizations(code).text(text));
}

QWidget* dialogParent() {
  QWidget* parent = QApplication::activeModalWidget();
  return parent != nullptr ? parent : QApplication::activeWindow();
}

}  // namespace quenvar::runner
