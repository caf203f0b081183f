// A controller over an immutable state (Notifier<S>) and its provider; StateProvider, a value with
// set and update. Include platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/notifier_base.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quenvar {

// A controller over an immutable state S: build() gives the first state, methods set new ones.
template <typename S>
class Notifier : public NotifierBase {
 public:
  using State = S;
  virtual S build() = 0;

  // The current state; rethrows the failure of build().
  const S& state() const { return liveElement<detail::ValueElement<S>>("state")->current(); }

 protected:
  // Sets a new state; watchers and listeners follow when it differs. Ignored once the container
  // has ended.
  void setState(S next) {
    if (auto e = element<detail::ValueElement<S>>()) e->assign(std::move(next));
  }
};

// The controller of a StateProvider: a value with set and update.
template <typename T>
class StateController : public Notifier<T> {
 public:
  explicit StateController(std::function<T(Ref&)> initial) : initial_(std::move(initial)) {}
  T build() override {
    Ref ref = this->ref();
    return initial_(ref);
  }
  void set(T value) { this->setState(std::move(value)); }
  template <typename F>
  void update(F change) {
    this->setState(change(this->state()));
  }

 private:
  std::function<T(Ref&)> initial_;
};

namespace detail {

template <typename N>
class NotifierElement : public ControllerElement<N, ValueElement<typename N::State>> {
 public:
  using ControllerElement<N, ValueElement<typename N::State>>::ControllerElement;

 protected:
  bool build(Ref ref) override {
    try {
      N& controller = this->prepareController(std::move(ref));
      return this->store(std::optional<typename N::State>(controller.build()), nullptr);
    } catch (...) {
      return this->store(std::nullopt, std::current_exception());
    }
  }
};

}  // namespace detail

// A controller N (a Notifier<S>) and its state S. The factory defaults to std::make_shared<N>().
template <typename N>
class NotifierProvider
    : public detail::ControllerProvider<NotifierProvider<N>, detail::NotifierElement<N>,
                                        typename N::State> {
 public:
  using detail::ControllerProvider<NotifierProvider<N>, detail::NotifierElement<N>,
                                   typename N::State>::ControllerProvider;
};

// A simple value with a StateController (set / update), e.g. a revision counter.
template <typename T>
class StateProvider
    : public detail::SingleProvider<StateProvider<T>, detail::NotifierElement<StateController<T>>,
                                    T> {
  using Base =
      detail::SingleProvider<StateProvider<T>, detail::NotifierElement<StateController<T>>, T>;

 public:
  explicit StateProvider(std::function<T(Ref&)> initial, std::string name = {})
      : Base(factory(std::move(initial)), std::move(name)) {}
  explicit StateProvider(T initial, std::string name = {})
      : Base(factory([initial](Ref&) { return initial; }), std::move(name)) {}
  Override overrideWithValue(T value) const {
    return this->overrideWith(factory([value](Ref&) { return value; }));
  }

 private:
  static typename Base::Builder factory(std::function<T(Ref&)> initial) {
    return [initial = std::move(initial)] { return std::make_shared<StateController<T>>(initial); };
  }
};

}  // namespace quenvar
