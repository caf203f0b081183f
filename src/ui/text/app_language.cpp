/*
 * Maps the application's languages to Qt locales and back, and finds the language a widget should
 * show. Lookups go from the widget up to the nearest explicit locale, then to the default, and end
 * in the localization object that textFor() reads. Setting a language on a window marks its locale
 * as explicit, so it then wins over applyLanguage().
 */
#include "ui/text/app_language.h"

#include "ui/text/control_labels.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quenvar {

QLocale localeOf(AppLanguage language) {
  // The length is passed along with the pointer, so the code need not end in a null character.
  return QLocale(QString::fromLatin1(languageCode(language).data(),
                                     static_cast<qsizetype>(languageCode(language).size())));
}

AppLanguage languageOfLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Persian:
      return AppLanguage::dari;
    case QLocale::Pashto:
      return AppLanguage::pashto;
    default:
      return AppLanguage::english;
  }
}

// Follows parentWidget() across window borders, where Qt's own locale inheritance normally stops,
// so a dialog finds its parent window's language. For null the loop does not run and the current
// default is returned.
QLocale effectiveLocale(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->testAttribute(Qt::WA_SetLocale)) return w->locale();
  }
  return QLocale();
}

AppLanguage languageOf(const QWidget* widget) { return languageOfLocale(effectiveLocale(widget)); }

const AppLocalizations& l10nOf(const QWidget* widget) {
  return lookupAppLocalizations(languageOf(widget));
}

QString textFor(const QWidget* widget, const Text& text, std::initializer_list<TextArg> args) {
  return QString::fromStdString(tr(l10nOf(widget), text, args));
}

QString textFor(AppLanguage language, const Text& text, std::initializer_list<TextArg> args) {
  return QString::fromStdString(tr(lookupAppLocalizations(language), text, args));
}

Qt::LayoutDirection layoutDirectionOf(AppLanguage language) {
  return isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

void setWidgetLanguage(QWidget* window, AppLanguage language) {
  if (window == nullptr) return;
  window->setLocale(localeOf(language));
  window->setLayoutDirection(layoutDirectionOf(language));
}

void applyLanguage(AppLanguage language) {
  // The default locale comes first because languageOf() falls back to it: widgets that react to
  // the later steps then read the new language.
  QLocale::setDefault(localeOf(language));
  installControlLabels(language);
  QGuiApplication::setLayoutDirection(layoutDirectionOf(language));
}

void adoptWindowContext(QWidget* childWindow, const QWidget* context) {
  if (childWindow == nullptr || context == nullptr) return;
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (w->testAttribute(Qt::WA_SetLocale)) {
      childWindow->setLocale(w->locale());
      break;
    }
  }
  // A separate walk, since the direction may be set on a different ancestor from the locale. Where
  // neither is found explicitly, the child window is left as it was.
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    if (w->testAttribute(Qt::WA_SetLayoutDirection)) {
      childWindow->setLayoutDirection(w->layoutDirection());
      break;
    }
  }
}

bool isLanguageChange(const QEvent* event) {
  return event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange;
}

}  // namespace quenvar
