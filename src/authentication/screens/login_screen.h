// LoginScreen: the sign-in page (route "/login").
//
// Under a transparent top bar whose one action is the language menu, a card of at most 420 px:
// the brand with its subtitle, the user name and the password (hidden, with an eye button that
// shows or hides it), the error line, "Sign in", the link to the registration, a divider, the
// device-mode button with its note, and the server tile (the configured address written left to
// right, or "Offline only (no server)", with "Change", which pushes "/server" over this page).
//
// Sign in (the button, or Enter in the password): both fields must hold more than blanks ("This
// field is required" under the field, nothing sent); then SessionController::signIn with the
// texts as typed. A failure is described in the error line, never in a message bar, and the typed
// texts stay. On success the screen does nothing: the router leaves the page for the new
// session. While the request runs the button shows "Signing in…" and it, the links, the device
// button and "Change" are disabled; the fields stay editable and a second submit does nothing.
//
// Keys: "login.username", "login.password" (its eye "login.password.toggle"), "login.error",
// "login.submit", "login.register", "login.device", "login.server" (the tile),
// "login.server.address", "login.server.change"; the page is "login".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace quenvar {

class BusyButton;
class FormField;
class Router;

class QUENVAR_APP_EXPORT LoginScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  LoginScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  QCoro::Task<void> submit();

 private:
  QWidget* buildServerTile(QWidget* parent);
  void setBusy(bool busy);

  StateContainer& container_;
  QPointer<Router> router_;
  FormField* userName_ = nullptr;
  FormField* password_ = nullptr;
  QLabel* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* device_ = nullptr;
  QPushButton* change_ = nullptr;
  QLabel* address_ = nullptr;
  std::optional<std::string> serverUrl_;
  Subscription serverSubscription_;
  bool busy_ = false;
};

}  // namespace quenvar
