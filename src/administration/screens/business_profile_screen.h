// BusinessProfileScreen: the profile of the selected server business (route
// "/settings/business"): name, base currency, fiscal year start month, phone, e-mail, address,
// tax and registration numbers, and the logo.
//
// An PageFrame titled "Business profile" (back: the page below, or "/settings"). With no business
// selected it shows a progress ring; otherwise the details of the business (progress, the
// described failure with Retry, or the form). The form is made once per business: reloading the
// same business's details keeps what was typed and follows only the lock and the logo; selecting
// another business makes a new form.
//
// Users with "business.manage" edit the fields, save them ("Changes saved") and change the logo;
// everyone else sees the fields disabled and neither button. Once the server reports financial
// data, the base currency and the month are locked for everybody, each with the line "Cannot be
// changed after transactions or exchange rates have been recorded". The currency list is the
// catalogue (the code alone when its name is the code, else "code — name"); the business's own
// currency is always an entry, also while the catalogue is loading, failed, or does not list it.
//
// Save: name required, e-mail empty or valid; BusinessRepository::update with the texts as typed,
// then the details, the business list and the business's currencies are read again. Logo: a file
// dialog for one png, jpg or jpeg file; more than 1,048,576 bytes is refused with "The file is
// too large", a file that does not decode as a PNG or JPEG picture with "The file is not a PNG or
// JPEG picture", both before anything is sent; otherwise BusinessRepository::uploadLogo and the
// details and logo are read again. Save and upload share one busy flag: while either runs both
// buttons are disabled and the fields read-only. Failures show as error messages; typed values
// stay.
//
// Keys: "profile.logo", "profile.logo.picture", "profile.name", "profile.currency",
// "profile.month", "profile.phone", "profile.email", "profile.address", "profile.tax",
// "profile.registration", "profile.save", "profile.locked.currency", "profile.locked.month";
// the file dialog "profile.logoPicker"; the page is "businessProfile".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "businesses/business_repository.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace quenvar {

class BusyActionBinding;
class BusyButton;
class FormField;
class Router;

// The largest logo the server takes.
inline constexpr qsizetype kMaxLogoBytes = 1048576;

// The currency entries of the profile: the catalogue's, with `current` added at the end when the
// catalogue (or its absence) does not hold it. Each is (code, text shown).
QUENVAR_APP_EXPORT std::vector<std::pair<QString, QString>> profileCurrencyEntries(
    const std::optional<std::vector<CurrencyOption>>& catalogue, const std::string& current);

// Why a picked logo file may not be sent, or none: too large, or not a PNG or JPEG picture.
enum class LogoProblem { tooLarge, notAPicture };
QUENVAR_APP_EXPORT std::optional<LogoProblem> checkLogo(const QByteArray& bytes);

class QUENVAR_APP_EXPORT BusinessProfileForm final : public QWidget {
  Q_OBJECT
 public:
  BusinessProfileForm(StateContainer& container, const BusinessDetails& details, bool canManage,
                      QWidget* parent = nullptr);

  const std::string& businessId() const { return businessId_; }
  // Follows reloaded details of the same business: the lock only.
  void setDetails(const BusinessDetails& details);
  bool busy() const;

  QCoro::Task<void> save();
  QCoro::Task<void> changeLogo();
  // Checks and sends the bytes of a picked file (what changeLogo does after the dialog).
  QCoro::Task<void> uploadPicked(QByteArray bytes, QString fileName);

 private:
  void refreshEditable();
  void refreshCurrencies();
  void showLogo(const std::optional<QByteArray>& bytes);

  StateContainer& container_;
  std::string businessId_;
  bool canManage_;
  bool locked_ = false;
  std::string currency_;
  BusyActionBinding* busy_ = nullptr;
  QLabel* picture_ = nullptr;
  QPushButton* logo_ = nullptr;
  FormField* name_ = nullptr;
  QComboBox* currencyCombo_ = nullptr;
  QLabel* currencyLock_ = nullptr;
  QComboBox* month_ = nullptr;
  QLabel* monthLock_ = nullptr;
  FormField* phone_ = nullptr;
  FormField* email_ = nullptr;
  FormField* address_ = nullptr;
  FormField* tax_ = nullptr;
  FormField* registration_ = nullptr;
  BusyButton* save_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

class QUENVAR_APP_EXPORT BusinessProfileScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  BusinessProfileScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  // The form shown, or null.
  BusinessProfileForm* form() const { return form_; }

 private:
  void follow(const std::optional<BusinessSummary>& business);

  StateContainer& container_;
  QPointer<Router> router_;
  QWidget* body_ = nullptr;
  QWidget* view_ = nullptr;
  QPointer<BusinessProfileForm> form_;
  QPointer<QWidget> formPage_;
  std::optional<std::string> followedId_;
  Subscription subscription_;
};

}  // namespace quenvar
