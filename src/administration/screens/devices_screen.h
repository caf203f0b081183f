// The devices screen ("/settings/devices"): every device on which the signed-in user has signed
// in, in the server's order, with the one in use and the revoked ones marked.
//
// Shows: a card per device: the platform's icon (computer for "Windows", "MacOS", "Linux",
// smartphone for "Android", "IOS", globe for "Web", other devices for anything else, compared
// exactly), the name cut with an ellipsis, the chips "This device" and "Revoked", "Last active: "
// with the local date and time, and "Revoke access" for a device that is not revoked.
// Calls: devicesProvider; after "This device will be signed out ... Continue?" is confirmed,
// AdminRepository revokeDevice, then - for the device in use - SessionController::signOut (the
// router then leaves for the signed-out pages), else invalidates devicesProvider.
// Refuses nothing itself: a failure is shown as the described error; the list stays. There is no
// busy state: a second press asks again.
//
// Keys: "device.<id>" (the card), "device.<id>.revoke".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "administration/admin_models.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/lists/card_list.h"

#include <QWidget>

#include <string>

namespace quenvar {

class Router;

// The icon of a device's platform text.
QUENVAR_APP_EXPORT LineGlyph devicePlatformGlyph(const std::string& platform);

class QUENVAR_APP_EXPORT DevicesScreen final : public QWidget {
  Q_OBJECT
 public:
  DevicesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  QCoro::Task<void> revoke(DeviceEntry device);

  StateContainer& container_;
};

}  // namespace quenvar
