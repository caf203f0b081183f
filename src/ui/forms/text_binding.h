// Texts that follow the widget's language: a label, button or field shows a catalogue text in the
// language of the widget now, and again whenever that language changes (a locale or language
// change reaching the widget), so a screen need not rebuild or list its texts to retranslate.
//
//   bindText(title, texts::auth::loginTitle);                 // QLabel, QAbstractButton
//   bindText(count, [](AppLanguage l) { return ...; });        // a text made at each change
//   bindToolTip(signOut, texts::auth::signOut);
//   bindPlaceholder(search, texts::ledger::search);            // QLineEdit
//
// A later binding of the same kind on the same widget replaces the earlier one. The binding is a
// child of the widget and ends with it. Labels given a text this way show it as plain text.
#pragma once

#include "localization/text.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QString>

#include <functional>

class QWidget;

namespace quenvar {

using TextMaker = std::function<QString(AppLanguage language)>;

// The widget's text (QLabel, QAbstractButton, QLineEdit, QGroupBox, QCheckBox...).
QUENVAR_APP_EXPORT void bindText(QWidget* widget, const Text& text);
QUENVAR_APP_EXPORT void bindText(QWidget* widget, TextMaker make);
QUENVAR_APP_EXPORT void bindToolTip(QWidget* widget, const Text& text);
QUENVAR_APP_EXPORT void bindPlaceholder(QWidget* widget, const Text& text);

}  // namespace quenvar
