// The kinds of provider of the state container: plain, future, stream, notifier, async notifier,
// state, and their families. Include platform/state_container.h, which documents their use.
#pragma once

#include "platform/state_container.h"

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quenvar {

template <typename T>
class StreamSink;
class NotifierBase;

namespace detail {

template <typename N>
class NotifierElement;
template <typename N>
class AsyncNotifierElement;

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

inline std::string displayName(const std::string& name) {
  return name.empty() ? std::string("provider") : name;
}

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

template <typename T>
class PlainElement : public ValueElement<T> {
 public:
  using Builder = std::function<T(Ref&)>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder build, K key) {
    return [build = std::move(build), key = std::move(key)](Ref& ref) { return build(ref, key); };
  }

  PlainElement(StateContainer& container, std::string name, Builder build)
      : ValueElement<T>(container, std::move(name)), build_(std::move(build)) {}

 protected:
  bool build(Ref ref) override {
    try {
      return this->store(std::optional<T>(build_(ref)), nullptr);
    } catch (...) {
      return this->store(std::nullopt, std::current_exception());
    }
  }

 private:
  Builder build_;
};

// ---- elements holding an asynchronous value --------------------------------------------------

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

template <typename T>
class FutureElement : public AsyncElement<T> {
 public:
  using Builder = std::function<QCoro::Task<T>(Ref)>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder build, K key) {
    return [build = std::move(build), key = std::move(key)](Ref ref) {
      return build(std::move(ref), key);
    };
  }

  FutureElement(StateContainer& container, std::string name, Builder build)
      : AsyncElement<T>(container, std::move(name)), build_(std::move(build)) {}

 protected:
  bool build(Ref ref) override {
    return this->trackChange([&] {
      const std::uint64_t id = this->beginComputation();
      try {
        QCoro::Task<T> task = build_(std::move(ref));
        this->startTask(std::move(task), nullptr);
      } catch (...) {
        this->settleError(id, std::current_exception());
      }
    });
  }

 private:
  Builder build_;
};

template <typename T>
class StreamElement : public AsyncElement<T> {
 public:
  using Builder = std::function<void(Ref&, StreamSink<T>)>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder build, K key) {
    return [build = std::move(build), key = std::move(key)](Ref& ref, StreamSink<T> sink) {
      build(ref, key, std::move(sink));
    };
  }

  StreamElement(StateContainer& container, std::string name, Builder build)
      : AsyncElement<T>(container, std::move(name)), build_(std::move(build)) {}

 protected:
  bool build(Ref ref) override;

 private:
  Builder build_;
};

}  // namespace detail

// Where a stream provider's source pushes its values. Copyable; it belongs to one build and goes
// quiet when the provider is rebuilt or its container ends.
template <typename T>
class StreamSink {
 public:
  void add(T value) const {
    if (auto element = element_.lock()) element->settleValue(id_, std::move(value));
  }
  void addError(std::exception_ptr error) const {
    if (auto element = element_.lock()) element->settleError(id_, std::move(error));
  }
  bool active() const {
    auto element = element_.lock();
    return element && element->accepts(id_);
  }

 private:
  friend class detail::StreamElement<T>;
  StreamSink(std::weak_ptr<detail::AsyncElement<T>> element, std::uint64_t id)
      : element_(std::move(element)), id_(id) {}
  std::weak_ptr<detail::AsyncElement<T>> element_;
  std::uint64_t id_;
};

template <typename T>
bool detail::StreamElement<T>::build(Ref ref) {
  return this->trackChange([&] {
    const std::uint64_t id = this->beginComputation();
    auto self = std::static_pointer_cast<AsyncElement<T>>(this->shared_from_this());
    try {
      build_(ref, StreamSink<T>(std::weak_ptr<AsyncElement<T>>(self), id));
    } catch (...) {
      this->settleError(id, std::current_exception());
    }
  });
}

// ---- notifiers -------------------------------------------------------------------------------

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
  template <typename>
  friend class detail::NotifierElement;
  template <typename>
  friend class detail::AsyncNotifierElement;
  Ref ref_;
};

// A controller over an immutable state S: build() gives the first state, methods set new ones.
template <typename S>
class Notifier : public NotifierBase {
 public:
  using State = S;
  virtual S build() = 0;

  // The current state; rethrows the failure of build().
  const S& state() const { return element("state")->current(); }

 protected:
  // Sets a new state; watchers and listeners follow when it differs. Ignored once the container
  // has ended.
  void setState(S next) {
    if (auto e = element_.lock()) e->assign(std::move(next));
  }

 private:
  template <typename>
  friend class detail::NotifierElement;
  std::shared_ptr<detail::ValueElement<S>> element(const char* what) const {
    auto e = element_.lock();
    if (!e || e->disposed()) {
      throw ProviderDisposedException(std::string("A notifier's ") + what +
                                      " was used after its container ended.");
    }
    return e;
  }
  std::weak_ptr<detail::ValueElement<S>> element_;
};

// A controller over an asynchronous state: build() is a coroutine giving the first state.
template <typename S>
class AsyncNotifier : public NotifierBase {
 public:
  using State = S;
  virtual QCoro::Task<S> build() = 0;

  const AsyncValue<S>& state() const { return element("state")->current(); }
  // The result of the current computation.
  QCoro::Task<S> future() const { return element("future")->future(); }

 protected:
  // Sets a new state at once; a build still running is dropped. Ignored once the container has
  // ended.
  void setState(AsyncValue<S> next) {
    if (auto e = element_.lock()) e->assign(std::move(next));
  }

 private:
  template <typename>
  friend class detail::AsyncNotifierElement;
  std::shared_ptr<detail::AsyncElement<S>> element(const char* what) const {
    auto e = element_.lock();
    if (!e || e->disposed()) {
      throw ProviderDisposedException(std::string("A notifier's ") + what +
                                      " was used after its container ended.");
    }
    return e;
  }
  std::weak_ptr<detail::AsyncElement<S>> element_;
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
class NotifierElement : public ValueElement<typename N::State> {
 public:
  using Controller = N;
  using State = typename N::State;
  using Builder = std::function<std::shared_ptr<N>()>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder make, K key) {
    return [make = std::move(make), key = std::move(key)] { return make(key); };
  }

  NotifierElement(StateContainer& container, std::string name, Builder make)
      : ValueElement<State>(container, std::move(name)), make_(std::move(make)) {}

  std::shared_ptr<N> controller() const {
    if (!controller_) this->current();  // rethrows why it could not be made
    if (!controller_) throw std::logic_error("The notifier of " + this->name() + " is not made.");
    return controller_;
  }

 protected:
  bool build(Ref ref) override {
    try {
      if (!controller_) {
        auto made = make_();
        if (!made) throw std::logic_error("The factory of " + this->name() + " made nothing.");
        auto self = std::static_pointer_cast<ValueElement<State>>(this->shared_from_this());
        made->element_ = self;
        controller_ = std::move(made);
      }
      controller_->ref_ = ref;
      return this->store(std::optional<State>(controller_->build()), nullptr);
    } catch (...) {
      return this->store(std::nullopt, std::current_exception());
    }
  }
  void releaseValue() override {
    ValueElement<State>::releaseValue();
    controller_.reset();
  }

 private:
  Builder make_;
  std::shared_ptr<N> controller_;
};

template <typename N>
class AsyncNotifierElement : public AsyncElement<typename N::State> {
 public:
  using Controller = N;
  using State = typename N::State;
  using Builder = std::function<std::shared_ptr<N>()>;
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder make, K key) {
    return [make = std::move(make), key = std::move(key)] { return make(key); };
  }

  AsyncNotifierElement(StateContainer& container, std::string name, Builder make)
      : AsyncElement<State>(container, std::move(name)), make_(std::move(make)) {}

  std::shared_ptr<N> controller() const {
    if (!controller_) {
      if (this->state_.hasError()) std::rethrow_exception(this->state_.error());
      throw std::logic_error("The notifier of " + this->name() + " is not made.");
    }
    return controller_;
  }

 protected:
  bool build(Ref ref) override {
    return this->trackChange([&] {
      const std::uint64_t id = this->beginComputation();
      try {
        if (!controller_) {
          auto made = make_();
          if (!made) throw std::logic_error("The factory of " + this->name() + " made nothing.");
          auto self = std::static_pointer_cast<AsyncElement<State>>(this->shared_from_this());
          made->element_ = self;
          controller_ = std::move(made);
        }
        controller_->ref_ = ref;
        QCoro::Task<State> task = controller_->build();
        // The running build keeps its controller alive, even past the container's end.
        this->startTask(std::move(task), controller_);
      } catch (...) {
        this->settleError(id, std::current_exception());
      }
    });
  }
  void releaseValue() override {
    AsyncElement<State>::releaseValue();
    controller_.reset();
  }

 private:
  Builder make_;
  std::shared_ptr<N> controller_;
};

template <typename T>
QCoro::Task<T> readyTask(T value) {
  co_return value;
}

// ---- what can be watched ---------------------------------------------------------------------

template <typename E>
concept AsyncElementType = requires {
  typename E::AsyncResult;
};
template <typename E>
concept ControllerElementType = requires {
  typename E::Controller;
};

}  // namespace detail

// p.select(fn): the part fn(value) of a provider's value; watchers follow only its changes.
template <typename Src, typename S>
class Selection {
 public:
  static_assert(std::equality_comparable<S>, "a selected part must be comparable with ==");
  using Element = typename Src::Element;
  using Result = S;
  using SourceValue = typename Src::Result;
  static constexpr detail::EdgeKind kEdge = detail::EdgeKind::value;
  static constexpr bool kIsSelection = true;

  Selection(Src source, std::function<S(const SourceValue&)> select)
      : source_(std::move(source)), select_(std::move(select)) {}

  Element& obtain(StateContainer& container) const { return source_.obtain(container); }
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
  Src source_;
  std::function<S(const SourceValue&)> select_;
};

// p.future(): the result of an asynchronous provider's current computation, to co_await.
// Watchers are rebuilt when a new computation starts or a result is set directly.
template <typename Src>
class FutureOf {
 public:
  using Element = typename Src::Element;
  using Result = QCoro::Task<typename Element::AsyncResult>;
  static constexpr detail::EdgeKind kEdge = detail::EdgeKind::future;

  explicit FutureOf(Src source) : source_(std::move(source)) {}
  Element& obtain(StateContainer& container) const { return source_.obtain(container); }
  Result get(Element& element) const { return element.future(); }

 private:
  Src source_;
};

// p.notifier(): the controller of a notifier provider. Reading it makes no dependency.
template <typename Src>
class NotifierOf {
 public:
  using Element = typename Src::Element;
  using Result = std::shared_ptr<typename Element::Controller>;
  static constexpr detail::EdgeKind kEdge = detail::EdgeKind::none;

  explicit NotifierOf(Src source) : source_(std::move(source)) {}
  Element& obtain(StateContainer& container) const { return source_.obtain(container); }
  Result get(Element& element) const { return element.controller(); }

 private:
  Src source_;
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

// A provider that is not a family: its identity is its definition, shared by its copies.
template <typename Derived, typename E, typename V>
class SingleProvider : public Watchable<Derived, E, V> {
 public:
  using Builder = typename E::Builder;

  SingleProvider(Builder build, std::string name)
      : def_(std::make_shared<const Def>(Def{std::move(build), displayName(name)})) {}

  const std::string& name() const { return def_->name; }
  // This provider built another way in one container.
  Override overrideWith(Builder build) const {
    return Override(def_, std::make_shared<const Def>(Def{std::move(build), def_->name}));
  }

  E& obtain(StateContainer& container) const {
    return ContainerAccess::obtainSingle<E>(container, def_, [&] {
      const Def* def = ContainerAccess::definition(container, def_.get());
      return std::make_shared<E>(container, def->name, def->build);
    });
  }
  ElementBase* find(const StateContainer& container) const {
    return ContainerAccess::findSingle(container, def_.get());
  }

 private:
  struct Def {
    Builder build;
    std::string name;
  };
  std::shared_ptr<const Def> def_;
};

}  // namespace detail

// ---- the provider kinds ----------------------------------------------------------------------

// A plain value computed by `T build(Ref&)`.
template <typename T>
class Provider : public detail::SingleProvider<Provider<T>, detail::PlainElement<T>, T> {
  using Base = detail::SingleProvider<Provider<T>, detail::PlainElement<T>, T>;

 public:
  explicit Provider(typename Base::Builder build, std::string name = {})
      : Base(std::move(build), std::move(name)) {}
  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref&) { return value; });
  }
};

// An asynchronous value computed by `QCoro::Task<T> build(Ref)`; watchers see AsyncValue<T>.
template <typename T>
class FutureProvider
    : public detail::SingleProvider<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>> {
  using Base = detail::SingleProvider<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>>;

 public:
  explicit FutureProvider(typename Base::Builder build, std::string name = {})
      : Base(std::move(build), std::move(name)) {}
  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref) { return detail::readyTask<T>(value); });
  }
};

// Values pushed by a source: `void build(Ref&, StreamSink<T>)`; watchers see AsyncValue<T>.
template <typename T>
class StreamProvider
    : public detail::SingleProvider<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>> {
  using Base = detail::SingleProvider<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>>;

 public:
  explicit StreamProvider(typename Base::Builder build, std::string name = {})
      : Base(std::move(build), std::move(name)) {}
  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref&, StreamSink<T> sink) { sink.add(value); });
  }
};

// A controller N (a Notifier<S>) and its state S. The factory defaults to std::make_shared<N>().
template <typename N>
class NotifierProvider
    : public detail::SingleProvider<NotifierProvider<N>, detail::NotifierElement<N>,
                                    typename N::State> {
  using Base =
      detail::SingleProvider<NotifierProvider<N>, detail::NotifierElement<N>, typename N::State>;

 public:
  explicit NotifierProvider(std::string name = {})
      : Base([] { return std::make_shared<N>(); }, std::move(name)) {}
  explicit NotifierProvider(typename Base::Builder make, std::string name = {})
      : Base(std::move(make), std::move(name)) {}
};

// A controller N (an AsyncNotifier<S>) and its AsyncValue<S>.
template <typename N>
class AsyncNotifierProvider
    : public detail::SingleProvider<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>,
                                    AsyncValue<typename N::State>> {
  using Base = detail::SingleProvider<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>,
                                      AsyncValue<typename N::State>>;

 public:
  explicit AsyncNotifierProvider(std::string name = {})
      : Base([] { return std::make_shared<N>(); }, std::move(name)) {}
  explicit AsyncNotifierProvider(typename Base::Builder make, std::string name = {})
      : Base(std::move(make), std::move(name)) {}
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

// ---- families --------------------------------------------------------------------------------

template <typename Fam>
class FamilyMember;

namespace detail {

// A family of providers of kind E, one entry per key, built by KeyedBuilder with the key.
template <typename E, typename V, typename K, typename KeyedBuilder>
class Family {
 public:
  using Element = E;
  using Value = V;
  using Key = K;
  using Builder = KeyedBuilder;

  explicit Family(Builder build, std::string name = {})
      : def_(std::make_shared<const Def>(Def{std::move(build), displayName(name)})) {}

  FamilyMember<Family> operator()(K key) const;
  const std::string& name() const { return def_->name; }
  const void* id() const { return def_.get(); }
  std::shared_ptr<const void> pin() const { return def_; }
  // The whole family built another way in one container.
  Override overrideWith(Builder build) const {
    return Override(def_, std::make_shared<const Def>(Def{std::move(build), def_->name}));
  }
  // Every entry made so far.
  void invalidateIn(StateContainer& container) const {
    for (auto& [key, element] : ContainerAccess::entries<K>(container, id())) {
      ContainerAccess::invalidate(container, element);
    }
  }

  std::shared_ptr<E> makeElement(StateContainer& container, const K& key) const {
    const Def* def = ContainerAccess::definition(container, def_.get());
    return std::make_shared<E>(container, def->name + "(" + keyText(key) + ")",
                               E::template bindKey<K>(def->build, key));
  }

 private:
  struct Def {
    Builder build;
    std::string name;
  };
  std::shared_ptr<const Def> def_;
};

}  // namespace detail

// One entry of a family: a provider like any other.
template <typename Fam>
class FamilyMember
    : public detail::Watchable<FamilyMember<Fam>, typename Fam::Element, typename Fam::Value> {
 public:
  using Key = typename Fam::Key;
  using Element = typename Fam::Element;

  FamilyMember(Fam family, Key key) : family_(std::move(family)), key_(std::move(key)) {}

  const Key& key() const { return key_; }
  Element& obtain(StateContainer& container) const {
    return detail::ContainerAccess::obtainEntry<Element>(
        container, family_.pin(), key_, [&] { return family_.makeElement(container, key_); });
  }
  detail::ElementBase* find(const StateContainer& container) const {
    return detail::ContainerAccess::findEntry(container, family_.id(), key_);
  }

 private:
  Fam family_;
  Key key_;
};

template <typename E, typename V, typename K, typename KB>
FamilyMember<detail::Family<E, V, K, KB>> detail::Family<E, V, K, KB>::operator()(K key) const {
  return FamilyMember<Family>(*this, std::move(key));
}

// Keys are compared with < (as in std::map): strings, numbers, pairs, tuples, or a struct with a
// defaulted operator<=>.
template <typename T, typename K>
using ProviderFamily =
    detail::Family<detail::PlainElement<T>, T, K, std::function<T(Ref&, const K&)>>;
template <typename T, typename K>
using FutureProviderFamily = detail::Family<detail::FutureElement<T>, AsyncValue<T>, K,
                                            std::function<QCoro::Task<T>(Ref, K)>>;
template <typename T, typename K>
using StreamProviderFamily = detail::Family<detail::StreamElement<T>, AsyncValue<T>, K,
                                            std::function<void(Ref&, const K&, StreamSink<T>)>>;
template <typename N, typename K>
using NotifierProviderFamily = detail::Family<detail::NotifierElement<N>, typename N::State, K,
                                              std::function<std::shared_ptr<N>(const K&)>>;
template <typename N, typename K>
using AsyncNotifierProviderFamily =
    detail::Family<detail::AsyncNotifierElement<N>, AsyncValue<typename N::State>, K,
                   std::function<std::shared_ptr<N>(const K&)>>;

}  // namespace quenvar

// ---- compiling a provider's code once ------------------------------------------------------------
//
// The code behind a provider (its element, its definition, watch and read of it) is a template of
// its value type, so every unit that defines, reads or watches a provider compiles that code again;
// under the sanitizers at -O0 it was most of the time of such a unit. A feature's header declares
// that its own .cpp compiles the code once (the lines go inside namespace quenvar):
//
//   // header, before the providers                  // the feature's .cpp, once
//   QUENVAR_EXTERN_PROVIDER(AppConfig);              QUENVAR_INSTANTIATE_PROVIDER(AppConfig);
//   QUENVAR_EXTERN_FUTURE_PROVIDER(BusinessList);    QUENVAR_INSTANTIATE_FUTURE_PROVIDER(...);
//   QUENVAR_EXTERN_FUTURE_FAMILY(Details, std::string);  QUENVAR_INSTANTIATE_FUTURE_FAMILY(...);
//   QUENVAR_EXTERN_NOTIFIER_PROVIDER(SettingsController);  ... and so on.
//
// One line per value type, not per provider: providers of one type share it; a second family of
// a value type that has its line takes QUENVAR_EXTERN_FUTURE_FAMILY_KEY(T, K), the family's own
// code alone. A type with a comma in it needs an alias first. The notifier lines leave the state's own element to the plain or
// future line of that state, where there is one. The lines are optional: a provider without them
// works the same and is compiled where it is used. An EXTERN line whose INSTANTIATE line is missing
// fails at link time.

#define QUENVAR_PROVIDER_CODE_(ext, T)                                                           \
  ext template class ::quenvar::detail::ValueElement<T>;                                         \
  ext template class ::quenvar::detail::PlainElement<T>;                                         \
  ext template class ::quenvar::detail::Watchable<::quenvar::Provider<T>,                        \
                                                  ::quenvar::detail::PlainElement<T>, T>;        \
  ext template class ::quenvar::detail::SingleProvider<::quenvar::Provider<T>,                   \
                                                       ::quenvar::detail::PlainElement<T>, T>;   \
  ext template class ::quenvar::Provider<T>;                                                     \
  ext template T (::quenvar::Ref::watch)(const ::quenvar::Provider<T>&) const;                   \
  ext template T (::quenvar::Ref::read)(const ::quenvar::Provider<T>&) const;                    \
  ext template T (::quenvar::StateContainer::read)(const ::quenvar::Provider<T>&)

#define QUENVAR_ASYNC_CODE_(ext, T)                                                              \
  ext template class ::quenvar::AsyncValue<T>;                                                   \
  ext template class ::quenvar::detail::AsyncElement<T>;                                         \
  ext template ::QCoro::Task<void>(::quenvar::detail::driveComputation)(                      \
      ::QCoro::Task<T>, std::weak_ptr<::quenvar::detail::AsyncElement<T>>, std::uint64_t,        \
      std::shared_ptr<void>);                                                                    \
  ext template ::QCoro::Task<T>(::quenvar::detail::awaitAsyncResult)(                         \
      std::weak_ptr<::quenvar::detail::AsyncElement<T>>, std::string)

// Watching and reading a provider-like P with value V and, when asynchronous, its future.
#define QUENVAR_WATCH_CODE_(ext, P, V)                                                           \
  ext template V(::quenvar::Ref::watch)(const P&) const;                                         \
  ext template V(::quenvar::Ref::read)(const P&) const;                                          \
  ext template V(::quenvar::StateContainer::read)(const P&)
#define QUENVAR_FUTURE_OF_CODE_(ext, P, T)                                                       \
  ext template class ::quenvar::FutureOf<P>;                                                     \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::FutureOf<P>, ::QCoro::Task<T>)

#define QUENVAR_FUTURE_PROVIDER_CODE_(ext, T)                                                    \
  QUENVAR_ASYNC_CODE_(ext, T);                                                                   \
  ext template class ::quenvar::detail::FutureElement<T>;                                        \
  ext template class ::quenvar::detail::Watchable<::quenvar::FutureProvider<T>,                  \
                                                  ::quenvar::detail::FutureElement<T>,           \
                                                  ::quenvar::AsyncValue<T>>;                     \
  ext template class ::quenvar::detail::SingleProvider<::quenvar::FutureProvider<T>,             \
                                                       ::quenvar::detail::FutureElement<T>,      \
                                                       ::quenvar::AsyncValue<T>>;                \
  ext template class ::quenvar::FutureProvider<T>;                                               \
  ext template ::QCoro::Task<T>(::quenvar::detail::readyTask)(T);                             \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::FutureProvider<T>, ::quenvar::AsyncValue<T>);              \
  QUENVAR_FUTURE_OF_CODE_(ext, ::quenvar::FutureProvider<T>, T)

// The family type spelled out: an alias cannot be instantiated explicitly.
#define QUENVAR_FUTURE_FAMILY_TYPE_(T, K)                                                        \
  ::quenvar::detail::Family<::quenvar::detail::FutureElement<T>, ::quenvar::AsyncValue<T>, K,    \
                            std::function<::QCoro::Task<T>(::quenvar::Ref, K)>>
#define QUENVAR_FUTURE_FAMILY_CODE_(ext, T, K)                                                   \
  QUENVAR_ASYNC_CODE_(ext, T);                                                                   \
  ext template class ::quenvar::detail::FutureElement<T>;                                        \
  QUENVAR_FUTURE_FAMILY_KEY_CODE_(ext, T, K)
// A family's own code, for a second key of a value type that already has its line.
#define QUENVAR_FUTURE_FAMILY_KEY_CODE_(ext, T, K)                                               \
  ext template class QUENVAR_FUTURE_FAMILY_TYPE_(T, K);                                          \
  ext template class ::quenvar::FamilyMember<QUENVAR_FUTURE_FAMILY_TYPE_(T, K)>;                 \
  ext template class ::quenvar::detail::Watchable<                                               \
      ::quenvar::FamilyMember<QUENVAR_FUTURE_FAMILY_TYPE_(T, K)>,                                \
      ::quenvar::detail::FutureElement<T>, ::quenvar::AsyncValue<T>>;                            \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::FamilyMember<QUENVAR_FUTURE_FAMILY_TYPE_(T, K)>,           \
                      ::quenvar::AsyncValue<T>);                                                 \
  ext template class ::quenvar::FutureOf<::quenvar::FamilyMember<QUENVAR_FUTURE_FAMILY_TYPE_(T, K)>>; \
  QUENVAR_WATCH_CODE_(                                                                           \
      ext, ::quenvar::FutureOf<::quenvar::FamilyMember<QUENVAR_FUTURE_FAMILY_TYPE_(T, K)>>,      \
      ::QCoro::Task<T>)

#define QUENVAR_NOTIFIER_PROVIDER_CODE_(ext, N)                                                  \
  ext template class ::quenvar::detail::NotifierElement<N>;                                      \
  ext template class ::quenvar::detail::Watchable<::quenvar::NotifierProvider<N>,                \
                                                  ::quenvar::detail::NotifierElement<N>,         \
                                                  N::State>;                                     \
  ext template class ::quenvar::detail::SingleProvider<::quenvar::NotifierProvider<N>,           \
                                                       ::quenvar::detail::NotifierElement<N>,    \
                                                       N::State>;                                \
  ext template class ::quenvar::NotifierProvider<N>;                                             \
  ext template class ::quenvar::NotifierOf<::quenvar::NotifierProvider<N>>;                     \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::NotifierProvider<N>, N::State);                            \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::NotifierOf<::quenvar::NotifierProvider<N>>,                \
                      std::shared_ptr<N>)

#define QUENVAR_ASYNC_NOTIFIER_PROVIDER_CODE_(ext, N)                                            \
  ext template class ::quenvar::detail::AsyncNotifierElement<N>;                                 \
  ext template class ::quenvar::detail::Watchable<::quenvar::AsyncNotifierProvider<N>,           \
                                                  ::quenvar::detail::AsyncNotifierElement<N>,    \
                                                  ::quenvar::AsyncValue<N::State>>;              \
  ext template class ::quenvar::detail::SingleProvider<                                          \
      ::quenvar::AsyncNotifierProvider<N>, ::quenvar::detail::AsyncNotifierElement<N>,           \
      ::quenvar::AsyncValue<N::State>>;                                                          \
  ext template class ::quenvar::AsyncNotifierProvider<N>;                                        \
  ext template class ::quenvar::NotifierOf<::quenvar::AsyncNotifierProvider<N>>;                \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::AsyncNotifierProvider<N>, ::quenvar::AsyncValue<N::State>); \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::NotifierOf<::quenvar::AsyncNotifierProvider<N>>,           \
                      std::shared_ptr<N>);                                                       \
  QUENVAR_FUTURE_OF_CODE_(ext, ::quenvar::AsyncNotifierProvider<N>, N::State)

#define QUENVAR_EXTERN_PROVIDER(T) QUENVAR_PROVIDER_CODE_(extern, T)
#define QUENVAR_INSTANTIATE_PROVIDER(T) QUENVAR_PROVIDER_CODE_(, T)
#define QUENVAR_EXTERN_FUTURE_PROVIDER(T) QUENVAR_FUTURE_PROVIDER_CODE_(extern, T)
#define QUENVAR_INSTANTIATE_FUTURE_PROVIDER(T) QUENVAR_FUTURE_PROVIDER_CODE_(, T)
#define QUENVAR_EXTERN_FUTURE_FAMILY(T, K) QUENVAR_FUTURE_FAMILY_CODE_(extern, T, K)
#define QUENVAR_INSTANTIATE_FUTURE_FAMILY(T, K) QUENVAR_FUTURE_FAMILY_CODE_(, T, K)
#define QUENVAR_EXTERN_FUTURE_FAMILY_KEY(T, K) QUENVAR_FUTURE_FAMILY_KEY_CODE_(extern, T, K)
#define QUENVAR_INSTANTIATE_FUTURE_FAMILY_KEY(T, K) QUENVAR_FUTURE_FAMILY_KEY_CODE_(, T, K)
#define QUENVAR_EXTERN_NOTIFIER_PROVIDER(N) QUENVAR_NOTIFIER_PROVIDER_CODE_(extern, N)
#define QUENVAR_INSTANTIATE_NOTIFIER_PROVIDER(N) QUENVAR_NOTIFIER_PROVIDER_CODE_(, N)
#define QUENVAR_EXTERN_ASYNC_NOTIFIER_PROVIDER(N) QUENVAR_ASYNC_NOTIFIER_PROVIDER_CODE_(extern, N)
#define QUENVAR_INSTANTIATE_ASYNC_NOTIFIER_PROVIDER(N) QUENVAR_ASYNC_NOTIFIER_PROVIDER_CODE_(, N)
