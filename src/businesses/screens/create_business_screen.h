// CreateBusinessScreen: a new business, kept on the server or only on this device (route
// "/businesses/new").
//
// Which kind: signed out, always a device-only business (no choice shown); signed in, a server
// business unless the switch "Keep this business on this device only" is on - the switch is
// offered only once device mode was started here (an owner name is set). A server business needs
// a connection: while the platform reports none, "Creating a business requires an internet
// connection" is shown in the error colour and Create is disabled.
//
// The form (a card of at most 560 px): the switch, the device-only note, the offline notice, the
// name (required), the base currency from the catalogue (required; a thin progress bar while it
// loads; when it cannot be loaded, the described failure with Retry, and Create refuses with
// "This field is required" - a business is never sent without a currency), the fiscal year's
// first month (the twelve Gregorian month names of the language, January first, 1 when left
// alone), phone, address and tax number, the error of the last attempt, Create and Cancel (back
// to "/businesses").
//
// Create validates, then makes the business through createLocalBusiness (name, currency, month and
// the language code; phone, address and tax number are not kept for a device-only business) or
// BusinessRepository::create (every field as typed, then the business list is read again), selects
// it and goes to "/dashboard". A failure is described under the form and the typed values stay;
// nothing is selected. While it runs Create shows only a progress ring and both buttons are
// disabled.
//
// Keys: "createBusiness.onDevice", "createBusiness.name", "createBusiness.currency",
// "createBusiness.currency.retry", "createBusiness.month", "createBusiness.phone",
// "createBusiness.address", "createBusiness.tax", "createBusiness.deviceNote",
// "createBusiness.offline", "createBusiness.error", "createBusiness.submit",
// "createBusiness.cancel"; the page is "createBusiness".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "platform/state_container.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quenvar {

class BusyButton;
class FormField;
class Router;

// The twelve month names of the Gregorian calendar in `language`, January first.
QUENVAR_APP_EXPORT QStringList gregorianMonthNames(AppLanguage language);
// Fills a month combo (values 1 to 12) and keeps its names in the widget's language.
QUENVAR_APP_EXPORT void fillMonthCombo(QComboBox* combo, int selected);

class QUENVAR_APP_EXPORT CreateBusinessScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  CreateBusinessScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  // Whether Create would make a device-only business now.
  bool deviceOnly() const;
  QCoro::Task<void> submit();

 private:
  void refresh();
  void refreshCurrencies();
  void setBusy(bool busy);

  StateContainer& container_;
  QPointer<Router> router_;
  QCheckBox* onDevice_ = nullptr;
  QLabel* deviceNote_ = nullptr;
  QLabel* offline_ = nullptr;
  FormField* name_ = nullptr;
  QProgressBar* currencyLoading_ = nullptr;
  QWidget* currencyFailure_ = nullptr;
  QLabel* currencyFailureText_ = nullptr;
  FormField* currency_ = nullptr;
  QComboBox* currencyCombo_ = nullptr;
  QComboBox* month_ = nullptr;
  FormField* phone_ = nullptr;
  FormField* address_ = nullptr;
  FormField* tax_ = nullptr;
  QLabel* error_ = nullptr;
  BusyButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool busy_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quenvar
