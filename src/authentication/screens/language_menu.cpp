/*
 * Builds a tool button whose pop-up offers three languages, and writes the choice into the shared
 * settings. The settings are the single source of truth: the button keeps no language of its own,
 * and its face and check marks are read from the container whenever they are redrawn. Choosing
 * therefore changes nothing on the face directly; the new name appears when a language or locale
 * change event reaches changeEvent().
 */
#include "authentication/screens/language_menu.h"

#include "core/log_categories.h"
#include "localization/texts/authentication_language_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>

namespace quenvar {
namespace {

constexpr AppLanguage kLanguages[] = {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english};

}  // namespace

QString nativeLanguageName(AppLanguage language) {
  switch (language) {
    case AppLanguage::dari:
      return QString::fromUtf8("دری");
    case AppLanguage::pashto:
      return QString::fromUtf8("پښتو");
    case AppLanguage::english:
      break;
  }
  // Reached by English, and also by a value outside the enum, so the function returns a name on
  // every path.
  return QStringLiteral("English");
}

LanguageMenu::LanguageMenu(StateContainer& container, QWidget* parent)
    : QuenvarToolButton(parent), container_(container), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("languageMenu"));
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(20, 20));
  setMenu(menu_);
  // The face is the language's name; the pop-up needs no arrow beside it.
  setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  menu_->setObjectName(QStringLiteral("languageMenu.menu"));

  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  for (AppLanguage language : kLanguages) {
    QAction* action = menu_->addAction(nativeLanguageName(language));
    // The code is passed with its length, so it needs no terminating zero; the entry for Dari
    // becomes "languageMenu.fa".
    action->setObjectName(QStringLiteral("languageMenu.") +
                          QString::fromUtf8(languageCode(language).data(),
                                            static_cast<qsizetype>(languageCode(language).size())));
    action->setCheckable(true);
    action->setData(static_cast<int>(language));
    group->addAction(action);
    // An exclusive group still emits triggered for the entry already checked, so picking the
    // current language runs choose() as well.
    connect(action, &QAction::triggered, this, [this, language] { choose(language); });
  }
  connect(menu_, &QMenu::aboutToShow, this, [this] { markCurrent(); });
  refresh();
}

void LanguageMenu::choose(AppLanguage language) {
  // Not awaited: choose() returns while the save may still be running. The callback holds the
  // language by value, so it doesn't depend on this call's stack, and it derives the new settings
  // from those it is handed, which keeps the other settings.
  startDetached(
      authenticationLog(), "the language's save in language menu",
      container_.read(settingsProvider.notifier())->update([language](const AppSettings& settings) {
        return settings.withLanguage(language).withReportLanguage(language);
      }));
}

void LanguageMenu::markCurrent() {
  const AppLanguage current = container_.read(settingsProvider).language();
  for (QAction* action : menu_->actions()) {
    // setChecked() emits toggled but not triggered, so marking an entry never starts a save
    // through choose().
    action->setChecked(action->data().toInt() == static_cast<int>(current));
  }
}

void LanguageMenu::refresh() {
  const AppLanguage current = container_.read(settingsProvider).language();
  setText(nativeLanguageName(current));
  setToolTip(textFor(this, texts::languageMenu::tooltip));
  refreshIcon();
  markCurrent();
}

void LanguageMenu::refreshIcon() {
  setIcon(lineIcon(LineGlyph::globe, themeOf(this).scheme.onSurfaceVariant));
}

void LanguageMenu::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
      refresh();
      break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      // Every step of a theme change: only the globe takes the new colour.
      refreshIcon();
      break;
    default:
      break;
  }
  QuenvarToolButton::changeEvent(event);
}

}  // namespace quenvar
