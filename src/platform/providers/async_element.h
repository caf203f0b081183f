// The element of an asynchronous provider (future, stream, async notifier): its AsyncValue, the
// computation that settles it and the awaiting of its result. Include platform/state_container.h.
#pragma once

#include "platform/providers/provider_support.h"

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::detail {

template <typename T>
class AsyncElement;

template <typename T>
QCoro::Task<void> driveComputation(QCoro::Task<T> task, std::weak_ptr<AsyncElement<T>> weak,
                                   std::uint64_t id, std::shared_ptr<void> keepAlive);

template <typename T>
class AsyncElement : public ElementBase {
 public:
  using AsyncResult = T;
  using ElementBase::ElementBase;

  const AsyncValue<T>& current() const { return state_; }
  // The result of the current computation, or of the next one while loading.
  QCoro::Task<T> future();

  // A state set by a controller outside its build; a running computation's result is dropped.
  void assign(AsyncValue<T> next) {
    checkThread();
    if (disposed()) return;
    if (state_.isLoading()) ++computation_;
    const bool changed = differs(state_, next);
    state_ = std::move(next);
    if (!state_.isLoading()) wakeWaiters();
    notifyFutureWatchers();
    if (building()) return;
    if (changed) {
      changedOutsideBuild();
    } else {
      flushContainer();
    }
  }

  bool accepts(std::uint64_t id) const { return !disposed() && id == computation_; }
  void settleValue(std::uint64_t id, T value) {
    if (!accepts(id)) return;
    settle(AsyncValue<T>::data(std::move(value)));
  }
  void settleError(std::uint64_t id, std::exception_ptr error) {
    if (!accepts(id)) return;
    settle(state_.withError(std::move(error)));
  }
  void addWaiter(std::coroutine_handle<> handle) { waiters_.push_back(handle); }

 protected:
  // Loading, keeping the previous value; watchers of the future follow. Returns the id.
  std::uint64_t beginComputation() {
    state_ = state_.asLoading();
    notifyFutureWatchers();
    return ++computation_;
  }
  void startTask(QCoro::Task<T> task, std::shared_ptr<void> keepAlive) {
    auto self = std::static_pointer_cast<AsyncElement<T>>(shared_from_this());
    auto driver = driveComputation<T>(std::move(task), std::weak_ptr<AsyncElement<T>>(self),
                                      computation_, std::move(keepAlive));
    (void)driver;  // runs on by itself; its end reports through settle
  }
  // Runs a build step; tells whether the visible state changed.
  template <typename F>
  bool trackChange(F step) {
    if constexpr (std::equality_comparable<T>) {
      const AsyncValue<T> before = state_;
      step();
      return !(before == state_);
    } else {
      step();
      return true;
    }
  }
  void flushContainer() {
    if (auto* c = container()) ContainerAccess::flush(*c);
  }
  void afterDispose() override {
    ++computation_;
    wakeWaiters();
  }
  void releaseValue() override { state_ = AsyncValue<T>(); }

  AsyncValue<T> state_;
  std::uint64_t computation_ = 0;

 private:
  void settle(AsyncValue<T> next) {
    checkThread();
    const bool wasLoading = state_.isLoading();
    const bool changed = differs(state_, next);
    state_ = std::move(next);
    wakeWaiters();
    // A later event of a stream is a new result for those who awaited the earlier one.
    if (!wasLoading) notifyFutureWatchers();
    if (building()) return;
    if (changed) {
      changedOutsideBuild();
    } else {
      flushContainer();
    }
  }
  void wakeWaiters() {
    auto waiters = std::exchange(waiters_, {});
    for (auto handle : waiters) resumeLater(handle);
  }

  std::vector<std::coroutine_handle<>> waiters_;
};

template <typename T>
QCoro::Task<void> driveComputation(QCoro::Task<T> task, std::weak_ptr<AsyncElement<T>> weak,
                                   std::uint64_t id, std::shared_ptr<void> keepAlive) {
  std::optional<T> value;
  std::exception_ptr error;
  try {
    value.emplace(co_await task);
  } catch (...) {
    error = std::current_exception();
  }
  // The container may be gone, or the provider rebuilt: then the result is dropped.
  if (auto element = weak.lock()) {
    try {
      if (error) {
        element->settleError(id, error);
      } else {
        element->settleValue(id, std::move(*value));
      }
    } catch (...) {
      // Nobody awaits this driver: a listener's failure would vanish here.
      reportUnhandled(element->name(), std::current_exception());
    }
  }
  keepAlive.reset();
}

template <typename T>
struct FutureAwaiter {
  std::weak_ptr<AsyncElement<T>> weak;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> handle) {
    auto element = weak.lock();
    if (!element || element->disposed()) return false;  // go on at once and report the end
    element->addWaiter(handle);
    return true;
  }
  void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<T> awaitAsyncResult(std::weak_ptr<AsyncElement<T>> weak, std::string name) {
  for (;;) {
    {
      auto element = weak.lock();
      if (!element || element->disposed()) {
        throw ProviderDisposedException("The provider " + name + " ended before its result.");
      }
      const AsyncValue<T>& state = element->current();
      if (!state.isLoading()) {
        if (state.hasError()) std::rethrow_exception(state.error());
        T result = *state.value();
        co_return result;
      }
    }
    FutureAwaiter<T> awaiter{weak};
    co_await awaiter;
  }
}

template <typename T>
QCoro::Task<T> AsyncElement<T>::future() {
  auto self = std::static_pointer_cast<AsyncElement<T>>(shared_from_this());
  return awaitAsyncResult<T>(std::weak_ptr<AsyncElement<T>>(self), name());
}

// The failure of an asynchronous element's last computation, rethrown.
template <typename T>
void rethrowFailure(const AsyncElement<T>& element) {
  if (element.current().hasError()) std::rethrow_exception(element.current().error());
}

template <typename T>
QCoro::Task<T> readyTask(T value) {
  co_return value;
}

}  // namespace quenvar::detail
