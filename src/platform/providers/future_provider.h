// An asynchronous value computed by `QCoro::Task<T> build(Ref)`; watchers see AsyncValue<T>.
// Include platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/async_element.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace quenvar {

namespace detail {

// Runs the stored builder anew on each build and lets the base class drive the task it returns.
// The previous value stays visible in the loading state meanwhile.
template <typename T>
class FutureElement : public AsyncElement<T> {
 public:
  using Builder = std::function<QCoro::Task<T>(Ref)>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder build, K key) {
    return [build = std::move(build), key = std::move(key)](Ref ref) {
      // The key is passed from the closure, not moved out, because a rebuild calls the same
      // closure again.
      return build(std::move(ref), key);
    };
  }

  FutureElement(StateContainer& container, std::string name, Builder build)
      : AsyncElement<T>(container, std::move(name)), build_(std::move(build)) {}

 protected:
  bool build(Ref ref) override {
    return this->trackChange([&] {
      // Taken before the builder runs: if computation 1 is still running when a rebuild starts 2,
      // its late result no longer matches and is dropped.
      const std::uint64_t id = this->beginComputation();
      try {
        QCoro::Task<T> task = build_(std::move(ref));
        this->startTask(std::move(task), nullptr);
      } catch (...) {
        // Reached when the builder throws before it returns a task; a failure inside the task
        // arrives through the driver instead.
        this->settleError(id, std::current_exception());
      }
    });
  }

 private:
  Builder build_;
};

}  // namespace detail

// An asynchronous value computed by `QCoro::Task<T> build(Ref)`; watchers see AsyncValue<T>.
template <typename T>
class FutureProvider
    : public detail::SingleProvider<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>> {
  using Base = detail::SingleProvider<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>>;

 public:
  using Base::Base;
  Override overrideWithValue(T value) const {
    // The task is finished when returned, so the build ends with the value already settled.
    return this->overrideWith([value](Ref) { return detail::readyTask<T>(value); });
  }
};

}  // namespace quenvar
