// What the two kinds of notifier share: the controller's base, the element that makes its
// controller once and keeps it across rebuilds, and the provider of a controller. Include
// platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/provider_support.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quenvar {

template <typename S>
class Notifier;
template <typename S>
class AsyncNotifier;

namespace detail {
template <typename N, typename Base>
class ControllerElement;
}  // namespace detail

// Base of the controllers of notifier providers. A controller is made once per container (or
// family entry) and kept across rebuilds; build() is called again on every rebuild.
class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
 public:
  virtual ~NotifierBase() = default;

 protected:
  NotifierBase() = default;
  // The Ref of the latest build: watch inside build(); read and invalidate anywhere.
  const Ref& ref() const { return ref_; }
  // The container still lives.
  bool mounted() const { return ref_.mounted(); }

 private:
  template <typename, typename>
  friend class detail::ControllerElement;
  template <typename>
  friend class Notifier;
  template <typename>
  friend class AsyncNotifier;

  // The element whose state this controller sets, as its kind E; null once the container ended.
  template <typename E>
  std::shared_ptr<E> element() const {
    return std::static_pointer_cast<E>(element_.lock());
  }
  // The same for a use that needs it: throws ProviderDisposedException once the container ended.
  template <typename E>
  std::shared_ptr<E> liveElement(const char* what) const {
    return std::static_pointer_cast<E>(liveElement(what));
  }
  std::shared_ptr<detail::ElementBase> liveElement(const char* what) const;

  std::weak_ptr<detail::ElementBase> element_;
  Ref ref_;
};

namespace detail {

[[noreturn]] void throwNothingMade(const std::string& element);
[[noreturn]] void throwControllerNotMade(const std::string& element);

// The failure of a plain element's build, rethrown (or its lack of a value).
template <typename V>
void rethrowFailure(const ValueElement<V>& element) {
  element.current();
}

// The element of a notifier provider over Base (a ValueElement or an AsyncElement of the
// controller's state): the controller N is made by the first build and kept across rebuilds.
template <typename N, typename Base>
class ControllerElement : public Base {
 public:
  using Controller = N;
  using State = typename N::State;
  using Builder = std::function<std::shared_ptr<N>()>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder make, K key) {
    return [make = std::move(make), key = std::move(key)] { return make(key); };
  }

  ControllerElement(StateContainer& container, std::string name, Builder make)
      : Base(container, std::move(name)), make_(std::move(make)) {}

  std::shared_ptr<N> controller() const {
    if (!controller_) {
      rethrowFailure(static_cast<const Base&>(*this));  // why it could not be made
      throwControllerNotMade(this->name());
    }
    return controller_;
  }

 protected:
  // The controller, made when there is none yet, given the Ref of this build.
  N& prepareController(Ref ref) {
    if (!controller_) {
      auto made = make_();
      if (!made) throwNothingMade(this->name());
      made->element_ = this->shared_from_this();
      controller_ = std::move(made);
    }
    controller_->ref_ = ref;
    return *controller_;
  }
  void releaseValue() override {
    Base::releaseValue();
    controller_.reset();
  }

  std::shared_ptr<N> controller_;

 private:
  Builder make_;
};

// A provider of controller N over element E; the factory defaults to std::make_shared<N>().
template <typename Derived, typename E, typename V>
class ControllerProvider : public SingleProvider<Derived, E, V> {
  using Base = SingleProvider<Derived, E, V>;

 public:
  explicit ControllerProvider(std::string name = {})
      : Base([] { return std::make_shared<typename E::Controller>(); }, std::move(name)) {}
  explicit ControllerProvider(typename Base::Builder make, std::string name = {})
      : Base(std::move(make), std::move(name)) {}
};

}  // namespace detail

}  // namespace quenvar
