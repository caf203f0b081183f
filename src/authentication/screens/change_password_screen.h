// ChangePasswordScreen: a new password for the signed-in user - from the settings
// ("/settings/password") or as the forced change of an account made with a temporary password
// ("/change-password", where the router holds such a user until the change succeeds).
//
// A page titled "Change password": when not forced, a back arrow (the page below, or
// "/settings"); when forced, no back arrow and the one action "Sign out". A card of at most
// 440 px: the forced notice, the current (forced: "Temporary") password (required), the new
// password (Validators::newPassword, its rule as a hint), the confirmation ("Passwords do not
// match"), the error line and "Change password" (only a progress ring while it runs). Enter in
// the confirmation submits.
//
// Change: SessionController::changePassword with the texts as typed. On success "Password
// changed. Your other devices have been signed out." and, when not forced, "/settings"; forced,
// the page stays and the router moves on with the new session. A failure is described in the
// error line ("The current password is incorrect" for a refusal naming that field) and the texts
// stay.
//
// Keys: "password.current", "password.new", "password.confirm", "password.error",
// "password.submit", "password.signOut", "password.notice"; the page is "changePassword".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace quenvar {

class BusyButton;
class FormField;
class Router;

class QUENVAR_APP_EXPORT ChangePasswordScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  ChangePasswordScreen(StateContainer& container, Router& router, bool forced,
                       QWidget* parent = nullptr);

  bool forced() const { return forced_; }
  bool busy() const { return busy_; }
  QCoro::Task<void> submit();

 private:
  QCoro::Task<void> signOut();

  StateContainer& container_;
  QPointer<Router> router_;
  bool forced_;
  FormField* current_ = nullptr;
  FormField* new_ = nullptr;
  FormField* confirm_ = nullptr;
  QLabel* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  bool busy_ = false;
};

// Back to the page below, or to `fallback` when there is none.
QUENVAR_APP_EXPORT void popOrGo(Router* router, const QString& fallback);

}  // namespace quenvar
