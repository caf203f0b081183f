// The owner-name dialog of the device-mode start, and the device-mode start of a screen.
//
// OwnerNameDialog: a modal dialog with the title "Keep your books on this device", the field
// "Owner name" (focused when it opens) and the buttons "Cancel" and "Continue". Continue (or
// Enter in the field) with a blank name shows "This field is required" under the field and keeps
// the dialog open; with a name it closes the dialog, accepted, with the name trimmed. Cancel,
// Escape and closing the window give no name.
//
// askOwnerName(context): shows the dialog over `context` and completes with the trimmed name, or
// none when it was cancelled or went away with its window.
//
// startDeviceMode(context, container, router): the device-mode start of the sign-in screen's
// device-mode button. With an owner name already stored it goes to "/businesses" at once;
// otherwise it asks for the name, stores it through the settings controller and goes to
// "/businesses"; a cancelled dialog stores nothing and leaves the screen where it is. The router
// is taken before the dialog opens: the last step does not need the calling screen any more.
//
// Keys: "ownerNameDialog" (the dialog), "device.ownerName" (the field), "device.ownerName.error"
// (the error under it), "device.cancel" and "device.start" (Cancel and Continue).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "onboarding/screens/owner_name_field.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QDialog>
#include <QString>

#include <optional>

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT OwnerNameDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit OwnerNameDialog(QWidget* parent = nullptr);

  // The trimmed name once the dialog was accepted.
  QString ownerName() const { return name_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submit();

  OwnerNameField owner_;
  QString name_;
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<QString>> askOwnerName(QWidget* context);

QUENVAR_APP_EXPORT QCoro::Task<void> startDeviceMode(QWidget* context, StateContainer& container,
                                                     Router& router);

}  // namespace quenvar
