// DeleteAccountScreen: deletes the signed-in user's account on the server, optionally with the
// businesses that only this user owns, and signs the user out (route "/settings/delete-account").
//
// A page titled "Delete my account" (back: the page below, or "/settings") with a column of at
// most 520 px: the warning card "This cannot be undone", the signed-in user (full name, and the
// user name written left to right), a note that device-mode books are not affected, the password
// (only an empty text is refused; blanks are sent as typed), "Also delete the businesses that only
// I own", "I understand that my account cannot be recovered", the error line, the red "Delete my
// account" (enabled only while not busy and the second box is ticked) and, when this device has a
// server, "Privacy policy", which opens "<server>/privacy?lang=<fa|ps|en>" through the
// URL-launching channel (http and https addresses only).
//
// Delete: SessionController::deleteAccount. Success: "Your account has been deleted." - followed
// by " Deleted with it: " and the names joined with "، " when businesses went with it - and
// "/businesses". A refusal "validation_failed" reads "The password is wrong."; any other failure
// is described, and for "sole_owner" and "business_has_members" the server's own message follows
// on a second line, as plain text. Either way the password field is emptied and the boxes keep
// their state.
//
// Keys: "deleteAccount.password", "deleteAccount.owned", "deleteAccount.understood",
// "deleteAccount.error", "deleteAccount.submit", "deleteAccount.privacy",
// "deleteAccount.user.name", "deleteAccount.user.userName"; the page is "deleteAccount".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quenvar {

class BusyButton;
class FormField;
class Router;

// The message after a deletion that removed `deletedBusinesses` with the account.
QUENVAR_APP_EXPORT QString accountDeletedMessage(AppLanguage language,
                                                 const std::vector<std::string>& deletedBusinesses);
// The error line for a failed deletion.
QUENVAR_APP_EXPORT QString deletionFailureText(const QWidget* widget,
                                               const std::exception_ptr& error);
// The privacy page of a server for a language, or none when the address is not http or https.
QUENVAR_APP_EXPORT std::optional<QString> privacyPolicyUrl(const std::string& serverUrl,
                                                           AppLanguage language);

class QUENVAR_APP_EXPORT DeleteAccountScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  DeleteAccountScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  QCoro::Task<void> submit();

 private:
  void refreshUser();
  void refreshButton();
  void openPrivacyPolicy();

  StateContainer& container_;
  QPointer<Router> router_;
  QWidget* user_ = nullptr;
  QLabel* fullName_ = nullptr;
  QLabel* userName_ = nullptr;
  FormField* password_ = nullptr;
  QCheckBox* owned_ = nullptr;
  QCheckBox* understood_ = nullptr;
  QLabel* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  QPushButton* privacy_ = nullptr;
  bool busy_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quenvar
