// LanguageMenu: the application language chooser at the end of the top bars of the first-start
// and sign-in pages.
//
// A tool button with the tooltip "App language" whose face shows a globe and the name of the
// current application language in its own writing ("دری", "پښتو", "English" - the same in every
// interface language). Its pop-up menu lists the three languages in that order, the current one
// checked. Choosing one stores a copy of the settings whose language and report language both
// become the chosen one (choosing the language already in use sets the report language too); the
// application then redraws in that language.
//
// Keys: "languageMenu" (the button); the menu's actions are named "languageMenu.fa",
// "languageMenu.ps" and "languageMenu.en".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "services/app_enums.h"
#include "ui/app_export.h"
#include "ui/theme/quenvar_style.h"

#include <QString>

class QMenu;

namespace quenvar {

// The name of a language in its own writing.
QUENVAR_APP_EXPORT QString nativeLanguageName(AppLanguage language);

class QUENVAR_APP_EXPORT LanguageMenu final : public QuenvarToolButton {
  Q_OBJECT
 public:
  // The container must outlive the menu.
  explicit LanguageMenu(StateContainer& container, QWidget* parent = nullptr);

  QMenu* languages() const { return menu_; }
  // What choosing `language` in the menu does.
  void choose(AppLanguage language);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshIcon();
  void markCurrent();

  StateContainer& container_;
  QMenu* menu_;
};

}  // namespace quenvar
