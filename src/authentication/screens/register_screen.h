// RegisterScreen: the registration of a business owner's account (route "/register").
//
// A page titled "Create a business owner account" whose back arrow goes to "/login" (replacing
// this page) and whose action is the language menu; a card of at most 460 px holds the full name
// (required), the user name (Validators::userName), the optional e-mail, the password
// (Validators::newPassword, with the rule as a hint under it), its confirmation ("Passwords do
// not match" unless equal), the error line, "Create account" and the link back to the sign-in.
//
// Create (the button, or Enter in the confirmation): every field valid, then
// AuthRepository::registerAccount with the texts as typed and the language tag of the
// application language, then SessionController::signIn with the same user name and password.
// A failure of either step is described in the error line and the texts stay (an account made
// before a failed sign-in exists: pressing Create again meets "This username is already
// registered"). On success the router leaves the page. While it runs the button shows only a
// progress ring, and the button and the link are disabled.
//
// Keys: "register.fullName", "register.username", "register.email", "register.password",
// "register.confirm", "register.error", "register.submit", "register.signIn"; the page is
// "register".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quenvar {

class BusyButton;
class FormField;
class Router;

class QUENVAR_APP_EXPORT RegisterScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  RegisterScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  QCoro::Task<void> submit();

 private:
  void setBusy(bool busy);

  StateContainer& container_;
  QPointer<Router> router_;
  FormField* fullName_ = nullptr;
  FormField* userName_ = nullptr;
  FormField* email_ = nullptr;
  FormField* password_ = nullptr;
  FormField* confirm_ = nullptr;
  QLabel* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  QPushButton* signIn_ = nullptr;
  bool busy_ = false;
};

// The check of a confirmation field: "Passwords do not match" unless its text equals `original`'s.
QUENVAR_APP_EXPORT void checkSameAs(FormField* confirmation, const FormField* original);

}  // namespace quenvar
