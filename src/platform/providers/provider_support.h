// What every kind of provider of the state container shares: the element holding a plain value,
// and what can be watched (a provider, a part of its value, its future, its controller). Include
// platform/state_container.h, which documents their use.
#pragma once

#include "platform/state_container.h"

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quenvar {

namespace detail {

// Resumes a suspended coroutine from the event loop, never from inside the container's own work.
void resumeLater(std::coroutine_handle<> handle);
// Resumes at once every coroutine still waiting for its queued resumption.
void resumePendingNow();
// Prints a failure that has nobody to reach to the debug console.
void reportUnhandled(const std::string& where, std::exception_ptr error);

template <typename T>
bool differs(const T& a, const T& b) {
  if constexpr (std::equality_comparable<T>) {
    return !(a == b);
  } else {
    return true;
  }
}

template <typename Key>
std::string keyText(const Key& key) {
  if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
    return std::string(std::string_view(key));
  } else if constexpr (std::is_arithmetic_v<Key>) {
    return std::to_string(key);
  } else {
    return "...";
  }
}

// The name a provider shows: its own, or "provider" when it has none.
std::string displayName(const std::string& name);

// ---- elements holding a plain value ----------------------------------------------------------

template <typename V>
class ValueElement : public ElementBase {
 public:
  using ElementBase::ElementBase;

  // The value; rethrows the failure of the build.
  const V& current() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("The provider " + name() + " has no value yet.");
    return *value_;
  }

  // A new value set by a controller outside its build.
  void assign(V value) {
    checkThread();
    if (disposed()) return;
    if (!store(std::optional<V>(std::move(value)), nullptr)) return;
    if (building()) return;  // the build under way reports it
    changedOutsideBuild();
  }

 protected:
  bool store(std::optional<V> value, std::exception_ptr error) {
    bool changed = true;
    if (value && value_) {
      changed = differs(*value, *value_) || error_ != nullptr;
    } else if (!value && !value_) {
      changed = error != error_;
    }
    value_ = std::move(value);
    error_ = std::move(error);
    return changed;
  }
  void releaseValue() override {
    value_.reset();
    error_ = nullptr;
  }

  std::optional<V> value_;
  std::exception_ptr error_;
};

// ---- what can be watched ---------------------------------------------------------------------

template <typename E>
concept AsyncElementType = requires {
  typename E::AsyncResult;
};
template <typename E>
concept ControllerElementType = requires {
  typename E::Controller;
};

// Something of a provider's element other than its value: the element is the provider's.
template <typename Src>
class OfSource {
 public:
  explicit OfSource(Src source) : source_(std::move(source)) {}
  typename Src::Element& obtain(StateContainer& container) const {
    return source_.obtain(container);
  }

 private:
  Src source_;
};

// A part of a provider's element other than its value: what the element's member `read` gives.
template <typename Src, EdgeKind edge, auto read>
class ElementPart : public OfSource<Src> {
 public:
  using Element = typename Src::Element;
  using Result = std::invoke_result_t<decltype(read), Element&>;
  static constexpr EdgeKind kEdge = edge;
  using OfSource<Src>::OfSource;
  Result get(Element& element) const { return (element.*read)(); }
};

}  // namespace detail

// p.select(fn): the part fn(value) of a provider's value; watchers follow only its changes.
template <typename Src, typename S>
class Selection : public detail::OfSource<Src> {
 public:
  static_assert(std::equality_comparable<S>, "a selected part must be comparable with ==");
  using Element = typename Src::Element;
  using Result = S;
  using SourceValue = typename Src::Result;
  static constexpr detail::EdgeKind kEdge = detail::EdgeKind::value;
  static constexpr bool kIsSelection = true;

  Selection(Src source, std::function<S(const SourceValue&)> select)
      : detail::OfSource<Src>(std::move(source)), select_(std::move(select)) {}

  S get(Element& element) const { return select_(element.current()); }
  std::function<bool()> changeFilter(Element& element, const S& seen) const {
    return [select = select_, seen, source = &element]() {
      try {
        return !(select(source->current()) == seen);
      } catch (...) {
        return true;
      }
    };
  }

 private:
  std::function<S(const SourceValue&)> select_;
};

// p.future(): the result of an asynchronous provider's current computation, to co_await.
// Watchers are rebuilt when a new computation starts or a result is set directly.
template <typename Src>
class FutureOf : public detail::ElementPart<Src, detail::EdgeKind::future, &Src::Element::future> {
 public:
  using FutureOf::ElementPart::ElementPart;
};

// p.notifier(): the controller of a notifier provider. Reading it makes no dependency.
template <typename Src>
class NotifierOf
    : public detail::ElementPart<Src, detail::EdgeKind::none, &Src::Element::controller> {
 public:
  using NotifierOf::ElementPart::ElementPart;
};

namespace detail {

// What every provider and family entry offers.
template <typename Derived, typename E, typename V>
class Watchable {
 public:
  using Element = E;
  using Result = V;
  static constexpr EdgeKind kEdge = EdgeKind::value;

  V get(E& element) const { return element.current(); }
  std::function<bool()> changeFilter(E&, const V&) const { return {}; }
  void invalidateIn(StateContainer& container) const {
    if (auto* element = self().find(container)) ContainerAccess::invalidate(container, element);
  }

  template <typename F>
  auto select(F part) const {
    using S = std::decay_t<std::invoke_result_t<F&, const V&>>;
    return Selection<Derived, S>(self(), std::function<S(const V&)>(std::move(part)));
  }
  FutureOf<Derived> future() const requires AsyncElementType<E> {
    return FutureOf<Derived>(self());
  }
  NotifierOf<Derived> notifier() const requires ControllerElementType<E> {
    return NotifierOf<Derived>(self());
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// The definition of a provider or a family (its builder and name), shared by its copies: their
// identity in a container.
template <typename Builder>
class Definition {
 public:
  Definition(Builder build, std::string name)
      : def_(std::make_shared<const Def>(Def{std::move(build), displayName(name)})) {}

  const std::string& name() const { return def_->name; }
  // Built another way in one container.
  Override overrideWith(Builder build) const {
    return Override(def_, std::make_shared<const Def>(Def{std::move(build), def_->name}));
  }

 protected:
  struct Def {
    Builder build;
    std::string name;
  };
  // The definition in force in `container`: an override's, or this one.
  const Def& definitionIn(const StateContainer& container) const {
    return *ContainerAccess::definition(container, def_.get());
  }

  std::shared_ptr<const Def> def_;
};

// A provider that is not a family: its identity is its definition, shared by its copies.
template <typename Derived, typename E, typename V>
class SingleProvider : public Watchable<Derived, E, V>, public Definition<typename E::Builder> {
 public:
  using Builder = typename E::Builder;

  explicit SingleProvider(Builder build, std::string name = {})
      : Definition<Builder>(std::move(build), std::move(name)) {}

  E& obtain(StateContainer& container) const {
    return ContainerAccess::obtainSingle<E>(container, this->def_, [&] {
      const auto& def = this->definitionIn(container);
      return std::make_shared<E>(container, def.name, def.build);
    });
  }
  ElementBase* find(const StateContainer& container) const {
    return ContainerAccess::findSingle(container, this->def_.get());
  }
};

}  // namespace detail

}  // namespace quenvar
