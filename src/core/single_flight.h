// SingleFlight: one asynchronous job of a kind at a time, its result shared by everyone who asks
// while it runs.
//
//   SingleFlight<bool> refreshing;
//   bool ok = co_await refreshing.run([auth] { return auth->refresh(); });
//
// The first caller starts the job; callers that arrive before it ends wait for the same result
// (or the same exception). Once it has ended, the next caller starts a new one. The job is made
// by a factory so that nothing starts when a run is already in flight. Single-threaded: use it on
// the thread that owns the coroutines. Destroying the SingleFlight while a job runs is safe: the
// job finishes and its waiters still get the result.
#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenvar {

template <typename T>
class SingleFlight {
 public:
  using Factory = std::function<QCoro::Task<T>()>;

  SingleFlight() = default;
  SingleFlight(const SingleFlight&) = delete;
  SingleFlight& operator=(const SingleFlight&) = delete;

  // True while a job runs.
  bool running() const { return static_cast<bool>(*slot_); }

  // The result of the job in flight, or of a new job made by `start` when none runs.
  QCoro::Task<T> run(Factory start) {
    std::shared_ptr<State> state = *slot_;
    if (!state) {
      state = std::make_shared<State>();
      *slot_ = state;
      // Started here, finished on its own; it clears the slot and wakes the waiters.
      drive(start(), state, slot_);
    }
    Awaiter awaiter{state};
    co_await awaiter;
    if (state->error) std::rethrow_exception(state->error);
    // Every waiter gets a copy (QCoro's co_return of a non-const lvalue would move from it).
    T result = *state->value;
    co_return result;
  }

 private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  using Slot = std::shared_ptr<std::shared_ptr<State>>;

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<void> drive(QCoro::Task<T> job, std::shared_ptr<State> state, Slot slot) {
    try {
      state->value.emplace(co_await std::move(job));
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    if (*slot == state) slot->reset();
    auto waiters = std::move(state->waiters);
    state->waiters.clear();
    for (auto handle : waiters) handle.resume();
  }

  Slot slot_ = std::make_shared<std::shared_ptr<State>>();
};

}  // namespace quenvar
