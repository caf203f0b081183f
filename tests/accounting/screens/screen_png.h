// Saves a screen test's window as "<name>_<language tag>.png" into the folder named by the
// environment variable QUENVAR_SCREEN_PNG, when it is set, to look at a page in each language.
#pragma once

#include "services/app_enums.h"
#include "support/screens/screen_harness.h"

#include <QByteArray>
#include <QString>

namespace quenvar::testing {

inline void saveScreenPng(QWidget* window, const QString& name, AppLanguage language) {
  const QByteArray dir = qgetenv("QUENVAR_SCREEN_PNG");
  if (dir.isEmpty()) return;
  savePng(window, QString::fromUtf8(dir) + "/" + name + "_" +
                      QString::fromStdString(languageTag(language)) + ".png");
}

}  // namespace quenvar::testing
