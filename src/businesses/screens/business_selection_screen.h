// BusinessSelectionScreen: every business this device can open, device-mode and server ones
// together (route "/businesses").
//
// A page titled "Select a business" whose actions are the language menu and "Sign in" (signed
// out: it pushes "/server" when this device has no server, else goes to "/login") or a sign-out
// button (signed in); the floating "Create business" goes to "/businesses/new". The body follows
// businessListProvider: progress on the first load, the described failure with Retry, or the
// list: the offline banner with Retry when the server businesses come from this device's cache,
// "You have no businesses yet…" when nothing is visible, a card per visible business (its menu
// offers "Hide"), and "Hidden businesses (n)" while some are hidden. F5 reads the list again.
//
// Opening a business (a click, Enter or Space on its card) stores it as the selected business
// and goes to "/dashboard". The screen keeps no state: it follows the list, the hidden set and
// the session.
//
// Keys: "businesses.signIn", "businesses.signOut", "business.create", "business.<id>",
// "business.menu.<id>" (its menu's action "business.menu.<id>.hide"), "businesses.hidden",
// "businesses.offline", "businesses.offline.retry", "businesses.empty"; the page is "businesses".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QPushButton;
class QToolButton;

namespace quenvar {

class PageFrame;
class Router;

class QUENVAR_APP_EXPORT BusinessSelectionScreen final : public QWidget {
  Q_OBJECT
 public:
  // The container and the router must outlive the screen.
  BusinessSelectionScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);

  QCoro::Task<void> open(std::string businessId);

 private:
  void refreshAccount();
  void refreshRows();
  QWidget* buildRow(const BusinessSummary& business);
  void signIn();
  QCoro::Task<void> signOut();

  StateContainer& container_;
  QPointer<Router> router_;
  PageFrame* page_ = nullptr;
  QPushButton* signIn_ = nullptr;
  QToolButton* signOut_ = nullptr;
  QWidget* rows_ = nullptr;
  bool fromCache_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quenvar
