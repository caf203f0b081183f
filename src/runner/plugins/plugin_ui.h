// What the runner's plug-ins that show their own dialogs share: the text of the application's
// language and the window a dialog goes over. The language is the default locale the application
// sets when the user picks a language; anything but Dari and Pashto reads English.
#pragma once

#include "localization/language.h"
#include "localization/text.h"

#include <QString>

class QWidget;

namespace quenvar::runner {

// The application's language (the default locale's; English for any other).
AppLanguage pluginLanguage();
// `text` in the application's language.
QString pluginText(const Text& text);

// The window a plug-in's dialog is shown over: the open modal dialog, else the active window
// (none when the application has no window yet).
QWidget* dialogParent();

}  // namespace quenvar::runner
