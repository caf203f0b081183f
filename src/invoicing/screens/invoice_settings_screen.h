// InvoiceSettingsScreen: "Invoices and printing" ("/settings/invoices"), the invoice settings of
// the selected business on this device.
//
// Shows a PageFrame with, once a business is selected (a progress indicator until then) and
// through AsyncView of invoiceSettingsProvider (Retry invalidates the
// member): the type of business ("invoiceSettings.type.shop|travel|service", one always chosen)
// with its note, the paper ("invoiceSettings.paper"), the address and phone on invoices, the note
// at the bottom ("invoiceSettings.footer"), the logo (48 px high when set; "Choose picture",
// "invoiceSettings.logo"; "Remove" only with a picture), the tax switch ("invoiceSettings.tax") and
// the usual rate ("invoiceSettings.taxRate", shown while the switch is on) and Save
// ("invoiceSettings.save", disabled while saving).
//
// Save writes all eight rows (InvoiceSettingsStore) with the texts trimmed and the rate read by
// DecimalFormat::parseInput (none when it does not read; kept when tax is off), invalidates the
// member and shows "Changes saved". A picture file above 524288 bytes is refused with "The file is
// too large" and the previous one stays. A stored logo that cannot be decoded reads as no logo
// (InvoiceSettingsStore), so the screen stays usable.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "invoicing/invoice_settings.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenvar {

class BusyActionBinding;
class Router;

class QUENVAR_APP_EXPORT InvoiceSettingsForm final : public QWidget {
  Q_OBJECT
 public:
  InvoiceSettingsForm(StateContainer& container, std::string businessId, InvoiceSettings loaded,
                      QWidget* parent = nullptr);
  // Takes a picture file's bytes as the logo; false (and a message) when it is too large.
  bool setLogoFile(const QByteArray& bytes);
  InvoiceSettings settings() const;
  QCoro::Task<void> save();

 private:
  QCoro::Task<void> pickLogo();
  void refreshLogo();

  StateContainer& container_;
  std::string businessId_;
  std::optional<std::string> logo_;
  BusinessType type_;
  QComboBox* paper_;
  QLineEdit* address_;
  QLineEdit* phone_;
  QLineEdit* footer_;
  QLabel* logoView_;
  QPushButton* removeLogo_;
  QCheckBox* tax_;
  QWidget* rateField_;
  QLineEdit* rate_;
  QPushButton* save_;
  BusyActionBinding* busy_;
};

class QUENVAR_APP_EXPORT InvoiceSettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  InvoiceSettingsScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
};

}  // namespace quenvar
