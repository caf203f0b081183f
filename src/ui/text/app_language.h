// The interface language of widgets.
//
// A widget's language is the language of its locale: the locale set on it or on the nearest
// ancestor with an explicit locale (QWidget::setLocale), else the application's default locale
// (QLocale::setDefault). `setWidgetLanguage` gives one window its language; `applyLanguage` makes a
// language the application's: default locale, layout direction (right to left for Dari and
// Pashto), and the labels of Qt's standard text-edit context menu (see control_labels.h).
//
// Texts are shown with `textFor(widget, texts::feature::name, {{"placeholder", value}})`, which
// picks the form of the widget's language at the moment it is called.
#pragma once

#include "localization/app_localizations.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QLocale>
#include <QString>

#include <initializer_list>

class QEvent;
class QWidget;

namespace quenvar {

// The locale of a language for Qt: the language code alone ("fa", "ps", "en").
QUENVAR_APP_EXPORT QLocale localeOf(AppLanguage language);
// The language of a Qt locale: Persian is Dari, Pashto is Pashto, anything else English.
QUENVAR_APP_EXPORT AppLanguage languageOfLocale(const QLocale& locale);

// The nearest explicit locale on `widget` or its ancestors, else the default locale.
QUENVAR_APP_EXPORT QLocale effectiveLocale(const QWidget* widget);
// The language of `widget` (null: the application's default locale).
QUENVAR_APP_EXPORT AppLanguage languageOf(const QWidget* widget);
// The localization object of that language.
QUENVAR_APP_EXPORT const AppLocalizations& l10nOf(const QWidget* widget);

// `text` in the language of `widget`, placeholders replaced.
QUENVAR_APP_EXPORT QString textFor(const QWidget* widget, const Text& text,
                                   std::initializer_list<TextArg> args = {});
QUENVAR_APP_EXPORT QString textFor(AppLanguage language, const Text& text,
                                   std::initializer_list<TextArg> args = {});

QUENVAR_APP_EXPORT Qt::LayoutDirection layoutDirectionOf(AppLanguage language);

// Gives `window` (and everything inside it) the language's locale and layout direction.
QUENVAR_APP_EXPORT void setWidgetLanguage(QWidget* window, AppLanguage language);
// Makes `language` the application's: default locale, layout direction of every window, and the
// control labels of the text-edit context menus. Needs the QApplication.
QUENVAR_APP_EXPORT void applyLanguage(AppLanguage language);

// A change of the widget's locale or language (after which a widget writes its texts again).
QUENVAR_APP_EXPORT bool isLanguageChange(const QEvent* event);

// A child window (a dialog) takes the language and layout direction of the window of `context`
// when those were set on that window rather than on the application.
QUENVAR_APP_EXPORT void adoptWindowContext(QWidget* childWindow, const QWidget* context);

}  // namespace quenvar
