// Hiding businesses on this device, and the page of the hidden ones (route "/businesses/hidden").
//
// hideBusinessWithConfirmation asks "Hide «name»?" (the text for a device-mode business says its
// records stay on this device, the one for a server business that they stay on the server and
// the other devices still show it) with "Cancel" and "Hide"; anything but Hide changes nothing.
// On Hide it adds the id to the settings' hidden set (which also unselects the business when it
// was the selected one) and, while the calling screen is shown, says "«name» is hidden." and, for
// the selected business, goes to "/businesses". Nothing is deleted and no server is called.
//
// HiddenBusinessesScreen: a page titled "Hidden businesses" (back: the page below, or
// "/businesses") with an explanation, "No hidden businesses." when there are none, and a card per
// hidden business of the current list with "Show", which takes the id out of the hidden set and
// says "«name» is shown again." (the business is not selected). It follows the hidden set and the
// business list as they change.
//
// Keys: "business.hide.confirm" (the dialog's Hide), "business.show.<id>", "hidden.<id>" (the
// cards), "hidden.empty"; the page is "hiddenBusinesses".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace quenvar {

class Router;

QUENVAR_APP_EXPORT QCoro::Task<void> hideBusinessWithConfirmation(QWidget* context,
                                                                  StateContainer& container,
                                                                  Router* router,
                                                                  BusinessSummary business);

class QUENVAR_APP_EXPORT HiddenBusinessesScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  HiddenBusinessesScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

 private:
  void rebuild(const std::vector<BusinessSummary>& hidden);
  QCoro::Task<void> showAgain(BusinessSummary business);

  StateContainer& container_;
  QPointer<Router> router_;
  QWidget* rows_ = nullptr;
  Subscription subscription_;
};

}  // namespace quenvar
