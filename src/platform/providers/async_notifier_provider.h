// A controller over an asynchronous state (AsyncNotifier<S>) and its provider. Include
// platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/async_element.h"
#include "platform/providers/notifier_base.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <utility>

namespace quenvar {

// A controller over an asynchronous state: build() is a coroutine giving the first state.
template <typename S>
class AsyncNotifier : public NotifierBase {
 public:
  using State = S;
  virtual QCoro::Task<S> build() = 0;

  const AsyncValue<S>& state() const {
    return liveElement<detail::AsyncElement<S>>("state")->current();
  }
  // The result of the current computation.
  QCoro::Task<S> future() const { return liveElement<detail::AsyncElement<S>>("future")->future(); }

 protected:
  // Sets a new state at once; a build still running is dropped. Ignored once the container has
  // ended.
  void setState(AsyncValue<S> next) {
    if (auto e = element<detail::AsyncElement<S>>()) e->assign(std::move(next));
  }
};

namespace detail {

template <typename N>
class AsyncNotifierElement : public ControllerElement<N, AsyncElement<typename N::State>> {
 public:
  using ControllerElement<N, AsyncElement<typename N::State>>::ControllerElement;

 protected:
  bool build(Ref ref) override {
    return this->trackChange([&] {
      const std::uint64_t id = this->beginComputation();
      try {
        QCoro::Task<typename N::State> task = this->prepareController(std::move(ref)).build();
        // The running build keeps its controller alive, even past the container's end.
        this->startTask(std::move(task), this->controller_);
      } catch (...) {
        this->settleError(id, std::current_exception());
      }
    });
  }
};

}  // namespace detail

// A controller N (an AsyncNotifier<S>) and its AsyncValue<S>.
template <typename N>
class AsyncNotifierProvider
    : public detail::ControllerProvider<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>,
                                        AsyncValue<typename N::State>> {
 public:
  using detail::ControllerProvider<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>,
                                   AsyncValue<typename N::State>>::ControllerProvider;
};

}  // namespace quenvar
