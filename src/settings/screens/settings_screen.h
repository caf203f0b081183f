// SettingsScreen: the page of the shell's settings tab, route "/settings".
//
// It changes the device preferences directly (each change is one field of a copy of the current
// AppSettings, given to SettingsController::update), hosts the app lock's card (AppLockSection),
// and is the way into the administration, accounting, account, backup, learning and server pages,
// each row shown only when the selected business and the user's permissions allow it. It keeps no
// state: it watches the settings, the session, the selected business, the version and the server
// address, and builds its cards again (keeping the scroll position) when any of them changes.
//
// Layout: a scrolling list, 20 from every side, one column at most 720 wide, centred. Cards, in
// order: "App language" (radio rows "دری", "پښتو", "English": "settings.language.dari",
// ".pashto", ".english"); "Report language" (a drop-down "settings.reportLanguage" and its hint);
// "Theme" (segments "settings.theme.system", ".light", ".dark"); "Dates and numbers" (segments
// "settings.calendar.shamsi"/".gregorian", the switch "settings.latinDigits" unless the
// interface is English, segments "settings.textSize.normal"/".large"/".larger"); "Security"
// (AppLockSection); "Backup" ("settings.backup"); "Business administration" when a business is
// selected; "Accounting" when a server business is selected and the user holds "reports.view";
// "Account"; "Learning"; "About" (the version, and "settings.server" with the address in use or
// "Offline only (no server)").
//
// Rows (key: condition -> where):
//   settings.business       not a device-mode business        -> go /settings/business
//   settings.members        users.manage                      -> go /settings/members
//   settings.roles          users.manage                      -> go /settings/roles
//   settings.currencies     currencies.manage or server mode  -> go /settings/currencies
//   settings.cash           transactions.read                 -> go /settings/cash-accounts
//   settings.categories     transactions.read                 -> go /settings/categories
//   settings.items          transactions.read                 -> go /settings/items
//   settings.invoices       always                            -> go /settings/invoices
//   settings.activity       audit.view                        -> go /settings/activity
//   settings.migration      a device-mode business            -> go /settings/migration
//   settings.accounts, settings.trialBalance, settings.fiscalYears (the Accounting card)
//                                                             -> go /settings/accounts, ...
//   settings.journal        transactions.write                -> go /settings/journal
//   settings.hiddenBusinesses                                 -> push /businesses/hidden
//   settings.ownerProfile   the device owner's name is set    (no action)
//   settings.signIn         nobody signed in                  -> push /server without a server
//                                                                address, else go /login
//   settings.user, settings.password, settings.devices, settings.deleteAccount, settings.signOut
//                           someone signed in                 -> (none), go /settings/password,
//                                                                go /settings/devices, push
//                                                                /settings/delete-account, ask
//   settings.learning                                         -> go /settings/learning
//   settings.server                                           -> push /server
// Sign out asks "Do you want to sign out of your account?" ("Cancel" / "Sign out", the confirm
// button "settings.signOut.confirm"); only a yes runs SessionController::signOut, after which the
// router's redirect leads where the signed-out state requires.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "services/settings_controller.h"
#include "ui/app_export.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace quenvar {

class Router;
class SettingsCard;

class QUENVAR_APP_EXPORT SettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  SettingsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  // Builds the cards again now (tests; changes of what the screen watches do it from the event
  // loop).
  void rebuild();

 private:
  void scheduleRebuild();
  void change(SettingsController::Change change);
  void go(const QString& location);
  void push(const QString& location);
  void addPreferences();
  void addBusinessCards();
  void addAccountCard();
  void addAboutCards();
  QCoro::Task<void> askSignOut();

  StateContainer& container_;
  Router& router_;
  std::vector<Subscription> subscriptions_;
  QScrollArea* scroll_;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  bool rebuildQueued_ = false;
};

}  // namespace quenvar
