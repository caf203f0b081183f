// ServerScreen ("/server"): which server this device works with, or none.
//
// Shows, in a centred column of at most 520 px: the card "server.current" (the address in use,
// left to right, or "Offline only (no server)"); signed in, only "Sign out to change the server."
// ("server.signOutFirst"); signed out, the address field ("server.url", left to right, first
// text: the address in use or "https://", checked with normalizeServerUrl), the plain-connection
// hint ("server.httpsHint") while the text is an http address of a host other than this
// computer, the test result ("server.ok" / "server.failed"), "Test connection" ("server.test")
// and "Save and sign in" ("server.save", Enter in the field), both locked while a test runs, and
// with a server in use "Work offline only" ("server.disconnect"), asked first in a dialog whose
// confirm button is "server.disconnectConfirm".
//
// Calls: ServerProbe::isReachable (serverProbeProvider), SettingsController::update; navigates to
// "/login" after a save, "/" after going offline, back (or "/") with the back arrow. A result that
// arrives after the screen has gone is dropped; nothing is stored then.
#pragma once

#include <QCoroTask>

#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace quenvar {

class BusyButton;
struct QuenvarTheme;
class FormField;
class Router;

class QUENVAR_APP_EXPORT ServerScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 520;
  enum class Check { none, checking, ok, failed };

  ServerScreen(StateContainer& container, Router& router, QWidget* parent = nullptr);
  Check check() const { return check_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Paints the label in a colour of the theme, again whenever the theme changes.
  void paintWith(QLabel* label, QColor (*pick)(const QuenvarTheme&));
  void refresh();
  void setCheck(Check check);
  QCoro::Task<std::optional<std::string>> testConnection();
  QCoro::Task<void> save();
  QCoro::Task<void> workOffline();

  StateContainer& container_;
  Router& router_;
  Check check_ = Check::none;
  QLabel* currentIcon_ = nullptr;
  QLabel* current_ = nullptr;
  QLabel* signOutFirst_ = nullptr;
  QWidget* form_ = nullptr;
  FormField* url_ = nullptr;
  QLabel* httpsHint_ = nullptr;
  QLabel* ok_ = nullptr;
  QLabel* failed_ = nullptr;
  QPushButton* test_ = nullptr;
  BusyButton* save_ = nullptr;
  QWidget* offline_ = nullptr;
  std::vector<Subscription> subscriptions_;
  std::vector<std::pair<QPointer<QLabel>, QColor (*)(const QuenvarTheme&)>> painted_;
};

}  // namespace quenvar
