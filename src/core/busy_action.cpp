/*
 * Runs one asynchronous action at a time for a form and turns its outcome into a message, a result
 * or a rethrown error. The host callbacks and the busy and alive flags sit in a shared State that
 * the running coroutine also holds, so the form can be destroyed mid-action. After the await, the
 * host is used only once shown() has agreed.
 */
#include "core/busy_action.h"

#include "core/describe_error.h"
#include "platform/state_container.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace quenvar {

struct BusyAction::State {
  Host host;
  bool busy = false;
  bool alive = true;  // false once the BusyAction (and its form) is gone

  // alive is tested first, so isShown, which may capture the form, is not called after
  // destruction.
  bool shown() const { return alive && (!host.isShown || host.isShown()); }
  void setBusy(bool value) {
    busy = value;
    if (host.busyChanged) host.busyChanged(value);
  }
};

BusyAction::BusyAction(Host host) : state_(std::make_shared<State>()) {
  state_->host = std::move(host);
}

BusyAction::~BusyAction() { state_->alive = false; }

bool BusyAction::busy() const { return state_->busy; }

QCoro::Task<bool> BusyAction::run(std::function<QCoro::Task<void>()> action,
                                  std::optional<std::string> successMessage) {
  return runWith(state_, std::move(action), std::move(successMessage));
}

bool BusyAction::isProgrammingError(const std::exception_ptr& error) {
  if (!error) return false;
  // The handlers run from specific to general: the input errors derive from std::logic_error and
  // would count as programming errors if that handler came first.
  try {
    std::rethrow_exception(error);
  } catch (const ProviderDisposedException&) {
    return false;  // the form's container ended: an end of its life, not a fault
  } catch (const std::invalid_argument&) {
    return false;
  } catch (const std::domain_error&) {
    return false;
  } catch (const std::out_of_range&) {
    return false;
  } catch (const std::logic_error&) {
    return true;
  } catch (const std::exception&) {
    return false;
  } catch (...) {
    return true;
  }
}

// Static, with state and action taken by value: the coroutine frame keeps both, captures included,
// until the action ends.
QCoro::Task<bool> BusyAction::runWith(std::shared_ptr<State> state,
                                      std::function<QCoro::Task<void>()> action,
                                      std::optional<std::string> successMessage) {
  if (state->busy) co_return false;
  state->setBusy(true);

  std::exception_ptr failure;
  try {
    QCoro::Task<void> running = action();
    co_await running;
  } catch (...) {
    failure = std::current_exception();
  }

  if (!failure) {
    if (state->shown() && successMessage && state->host.showMessage) {
      state->host.showMessage(*successMessage, MessageKind::success);
    }
    // Asked again, since showing the message could itself close the form.
    if (state->shown()) state->setBusy(false);
    co_return true;
  }
  if (isProgrammingError(failure)) {
    if (state->shown()) state->setBusy(false);
    std::rethrow_exception(failure);
  }
  if (state->shown() && state->host.showMessage && state->host.localizations) {
    state->host.showMessage(describeError(state->host.localizations(), failure),
                            MessageKind::error);
  }
  if (state->shown()) state->setBusy(false);
  co_return false;
}

}  // namespace quenvar
