// BusyAction: the one way a form runs its save, submit or delete action - one action at a time,
// its buttons disabled while it runs, a success text or the described failure afterwards, and no
// touch of a form that has been closed meanwhile.
//
// The form owns a BusyAction (a member of its view) and gives it a Host: whether the form is still
// shown, how it redraws when `busy` changes, how it shows a message, and its localization.
//
//   BusyAction busy_{{.isShown = [this] { return isVisible(); },
//                      .busyChanged = [this](bool) { updateButtons(); },
//                      .showMessage = [this](const std::string& text, MessageKind kind) { ... },
//                      .localizations = [this]() -> const AppLocalizations& { return l10n(); }}};
//   ...
//   bool saved = co_await busy_.run([=] { return savePayment(repository, input); },
//                                   tr(l10n, texts::ledger::paymentSaved));
//
// run(action, successMessage):
//   1. while an action runs: false at once; the action is not awaited and nothing is shown;
//   2. `busy` becomes true and the form redraws;
//   3. the action is awaited;
//   4. success: the success text is shown when given and the form is still shown; `busy` becomes
//      false (redraw) when the form is still shown; true;
//   5. a failure: describeError of it in the form's language is shown as an error when the form is
//      still shown; `busy` becomes false (redraw) when the form is still shown; false;
//   6. a programming error (a std::logic_error other than the input errors std::invalid_argument,
//      std::domain_error and std::out_of_range and other than ProviderDisposedException, or a
//      thrown object that is no std::exception): `busy` becomes false (redraw) when the form is
//      still shown, and the error goes on to the caller unchanged.
// Once the BusyAction is destroyed (its form closed) nothing of the form is called any more;
// `busy` keeps its value while the form is hidden but not destroyed.
#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quenvar {

class AppLocalizations;

enum class MessageKind { success, error };

class BusyAction {
 public:
  struct Host {
    // The form is part of the screen; none counts as shown while the BusyAction lives.
    std::function<bool()> isShown;
    // `busy` changed: redraw the form (its action buttons have no handler while busy).
    std::function<void(bool busy)> busyChanged;
    // A snack-bar message; errors in the error colour.
    std::function<void(const std::string& text, MessageKind kind)> showMessage;
    // The language of the form's texts.
    std::function<const AppLocalizations&()> localizations;
  };

  explicit BusyAction(Host host);
  ~BusyAction();
  BusyAction(const BusyAction&) = delete;
  BusyAction& operator=(const BusyAction&) = delete;

  bool busy() const;

  // Runs `action` when no other action of this form runs (see above). `action` starts the work
  // and gives its task, so a refused call starts nothing. The result must be awaited or kept
  // until it ends only by the caller that needs it; the BusyAction itself may go away meanwhile.
  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action,
                        std::optional<std::string> successMessage = std::nullopt);

  // True for the failures that are programming errors rather than failures of the action.
  static bool isProgrammingError(const std::exception_ptr& error);

 private:
  struct State;
  static QCoro::Task<bool> runWith(std::shared_ptr<State> state,
                                   std::function<QCoro::Task<void>()> action,
                                   std::optional<std::string> successMessage);
  std::shared_ptr<State> state_;
};

}  // namespace quenvar
