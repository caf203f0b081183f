/*
 * Checks BusyAction, which runs one asynchronous action at a time for a form and reports the busy
 * state and the outcome through the form's callbacks. Gate stops an action in the middle so that a
 * test can look at the state, close the form or make a second call. Form records what the
 * callbacks receive. A gated test calls run first, then opens the gate, and then collects the
 * result with runToCompletion; waiting for the result before opening would never finish.
 */
#include "core/busy_action.h"

#include "core/api_exception.h"
#include "localization/app_localizations.h"
#include "platform/async.h"
#include "platform/decimal.h"
#include "platform/state_container.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A named namespace: g++ 12 warns about coroutine frames that hold types of an anonymous one.
namespace quenvar::busy_action_test {

// An action that waits until the test lets it go, then ends as told.
class Gate {
 public:
  // Since await_ready is false, co_await suspends each time and leaves its handle in the gate for
  // open() to resume. The gate is held by plain pointer, so it must stay in place while an action
  // waits.
  struct Awaiter {
    Gate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting_ = handle; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{this}; }
  void open() {
    // The slot is emptied before resuming, so the action could wait on the same gate again and a
    // second open() finds nothing. Opening with nobody waiting is not remembered.
    auto handle = std::exchange(waiting_, nullptr);
    if (handle) handle.resume();
  }
  bool waiting() const { return waiting_ != nullptr; }

 private:
  // Room for one waiter, not owned: a second wait() before open() would overwrite the first
  // handle.
  std::coroutine_handle<> waiting_;
};

QCoro::Task<void> gatedAction(Gate* gate, int* started, std::exception_ptr failure) {
  // Counted before the first suspension, so a test sees at once whether the action was started.
  ++*started;
  co_await gate->wait();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> failingAction(std::exception_ptr failure) {
  std::rethrow_exception(failure);
  // Never reached, but it makes this function a coroutine, so the exception is kept in the task
  // and appears when the task is awaited, not when the function is called.
  co_return;
}

// A form as BusyAction sees it: what it showed and how often it redrew.
struct Form {
  bool shown = true;
  // The busy values in the order they were reported; {true, false} is one complete run.
  std::vector<bool> redraws;
  std::vector<std::pair<std::string, MessageKind>> messages;

  // The callbacks hold this form's address, so the form must not move and must outlive their use.
  BusyAction::Host host() {
    return {.isShown = [this] { return shown; },
            .busyChanged = [this](bool busy) { redraws.push_back(busy); },
            .showMessage = [this](const std::string& text,
                                  MessageKind kind) { messages.emplace_back(text, kind); },
            .localizations = []() -> const AppLocalizations& {
              return lookupAppLocalizations(AppLanguage::english);
            }};
  }
};

TEST(BusyActionTest, ASecondCallWhileRunningIsRefusedWithoutStartingAnything) {
  Form form;
  BusyAction busy(form.host());
  Gate gate;
  int started = 0;
  // run takes a function and not a finished task, because a QCoro task begins running as soon as
  // it is created.
  auto start = [&] { return gatedAction(&gate, &started, nullptr); };

  QCoro::Task<bool> first = busy.run(start, std::string("Saved"));
  EXPECT_TRUE(busy.busy());
  // The refused call ends with false while the gate is still closed, so it does not queue behind
  // the first.
  EXPECT_EQ(runToCompletion(busy.run(start, std::string("Saved"))), false);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(form.messages.empty());

  gate.open();
  EXPECT_TRUE(runToCompletion(std::move(first)));
  EXPECT_FALSE(busy.busy());
  // One pair for two calls: the refused one caused no redraw.
  EXPECT_EQ(form.redraws, (std::vector<bool>{true, false}));
  ASSERT_EQ(form.messages.size(), 1u);
  EXPECT_EQ(form.messages[0], std::make_pair(std::string("Saved"), MessageKind::success));

  // Free again: a new action runs; without a success text nothing is shown.
  gate = Gate();
  QCoro::Task<bool> again = busy.run(start);
  gate.open();
  EXPECT_TRUE(runToCompletion(std::move(again)));
  EXPECT_EQ(started, 2);
  EXPECT_EQ(form.messages.size(), 1u);
}

TEST(BusyActionTest, FailuresAreDescribedAndTheFormIsUsableAgain) {
  struct Case {
    std::exception_ptr failure;
    std::string shown;
  };
  // Just the ApiException gets a text of its own; the other three share the general one, and their
  // what() text is not shown.
  const std::vector<Case> cases = {
      {std::make_exception_ptr(ApiException("network")),
       "Cannot reach the server. Check your internet connection."},
      {std::make_exception_ptr(DecimalParseError("1,2,3")),
       "An unexpected error occurred. Please try again."},
      {std::make_exception_ptr(std::runtime_error("disk")),
       "An unexpected error occurred. Please try again."},
      {std::make_exception_ptr(ProviderDisposedException("ended")),
       "An unexpected error occurred. Please try again."},
  };
  for (const auto& c : cases) {
    Form form;
    BusyAction busy(form.host());
    EXPECT_FALSE(runToCompletion(busy.run([&] { return failingAction(c.failure); }, "Saved")));
    EXPECT_FALSE(busy.busy());
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_EQ(form.messages[0], std::make_pair(c.shown, MessageKind::error));
    EXPECT_EQ(form.redraws, (std::vector<bool>{true, false}));
  }
}

TEST(BusyActionTest, AClosedFormIsNotTouched) {
  auto form = std::make_unique<Form>();
  auto busy = std::make_unique<BusyAction>(form->host());
  Gate gate;
  int started = 0;
  QCoro::Task<bool> saving =
      busy->run([&] { return gatedAction(&gate, &started, nullptr); }, std::string("Saved"));
  // From here on the suspended run must not reach for the BusyAction or the form, as both are gone
  // when the gate opens. The result is still true because the action itself succeeded.
  busy.reset();  // the form closes while the save runs
  form.reset();
  gate.open();
  EXPECT_TRUE(runToCompletion(std::move(saving)));

  // A form that is hidden but not yet destroyed: no message, and busy keeps its value.
  Form hidden;
  BusyAction hiddenBusy(hidden.host());
  QCoro::Task<bool> failing = hiddenBusy.run(
      [&] { return gatedAction(&gate, &started, std::make_exception_ptr(ApiException("x"))); });
  // Hidden after the start, so the redraw for true is recorded and the one for false is left out.
  hidden.shown = false;
  gate.open();
  EXPECT_FALSE(runToCompletion(std::move(failing)));
  EXPECT_TRUE(hidden.messages.empty());
  EXPECT_TRUE(hiddenBusy.busy());
  EXPECT_EQ(hidden.redraws, std::vector<bool>{true});
}

TEST(BusyActionTest, ProgrammingErrorsGoOnToTheCaller) {
  Form form;
  BusyAction busy(form.host());
  EXPECT_THROW(runToCompletion(busy.run(
                   [] { return failingAction(std::make_exception_ptr(std::logic_error("bug"))); })),
               std::logic_error);
  // The busy state is released even when the exception leaves run.
  EXPECT_FALSE(busy.busy());
  EXPECT_TRUE(form.messages.empty());

  // Something thrown that is no std::exception, such as 42, counts as a programming error, and so
  // does length_error as a logic_error. out_of_range derives from logic_error too but is exempt,
  // and a null pointer means there is no failure.
  EXPECT_TRUE(BusyAction::isProgrammingError(std::make_exception_ptr(42)));
  EXPECT_TRUE(BusyAction::isProgrammingError(std::make_exception_ptr(std::length_error("l"))));
  EXPECT_FALSE(BusyAction::isProgrammingError(std::make_exception_ptr(std::out_of_range("o"))));
  EXPECT_FALSE(BusyAction::isProgrammingError(nullptr));
}

}  // namespace quenvar::busy_action_test
