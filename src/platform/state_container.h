// The state container: the one way the parts of the application reach one another at run time.
//
// A provider is a named, global definition of a value ("databaseProvider", "settingsProvider").
// A StateContainer holds the live value of every provider that has been used in it; each value is
// computed on first use from the providers it *watches*, and computed again, with everything that
// watches it, when one of them changes. Values live until the container is destroyed: nothing is
// disposed for lack of watchers, and a failed provider is never retried by itself; it stays failed
// until what it watches changes or somebody invalidates it. The application root makes a new
// container (with its overrides) for every generation, so a restore starts everything over.
//
// Kinds (all declared as `inline const` globals or statics in the feature's header):
//
//   // A plain value, computed from a Ref.
//   inline const Provider<std::string> versionProvider{[](Ref&) { return std::string("1.0.0"); }};
//
//   // An asynchronous value: the build returns a QCoro::Task<T>; watchers see an AsyncValue<T>
//   // (loading / data / error, keeping the previous value while reloading or after a failure).
//   QCoro::Task<std::vector<Party>> loadParties(Ref ref) {      // a free coroutine, Ref by value
//     auto repo = ref.watch(partyRepositoryProvider);          // watch before the first co_await
//     QCoro::Task<std::vector<Party>> pending = repo->list();  // a named task, never a temporary
//     co_return co_await pending;
//   }
//   inline const FutureProvider<std::vector<Party>> partiesProvider{loadParties, "parties"};
//
//   // A notifier: a controller object whose methods set a new immutable state.
//   class SettingsController : public Notifier<AppSettings> {
//    public:
//     AppSettings build() override { return ref().watch(initialSettingsProvider); }
//     void setLanguage(AppLanguage l) { setState(state().withLanguage(l)); }
//   };
//   inline const NotifierProvider<SettingsController> settingsProvider{"settings"};
//   container.read(settingsProvider.notifier())->setLanguage(AppLanguage::english);
//
//   // An asynchronous notifier: AsyncNotifier<S> with `QCoro::Task<S> build()`.
//   // A stream: the build subscribes a source and pushes values into a StreamSink.
//   inline const StreamProvider<bool> onlineProvider{[](Ref& ref, StreamSink<bool> sink) {
//     auto* watcher = new ConnectivityWatcher;                  // emits changed(bool)
//     QObject::connect(watcher, &ConnectivityWatcher::changed, [sink](bool on) { sink.add(on); });
//     ref.onDispose([watcher] { delete watcher; });
//   }};
//   // A simple counter: StateProvider<T> with controller StateController<T> (set / update).
//   inline const StateProvider<int> revisionProvider{0, "revision"};
//   container.read(revisionProvider.notifier())->update([](int v) { return v + 1; });
//
//   // Families: one entry per key, kept for the container's life (key: operator< as std::map).
//   inline const FutureProviderFamily<BusinessDetails, std::string> businessDetailsProvider{
//       [](Ref ref, std::string id) { return loadDetails(ref, std::move(id)); }};
//   ref.watch(businessDetailsProvider("b-1"));
//
// Using providers, inside a build through its Ref or outside through the container:
//   ref.watch(p)                    dependency: this provider is rebuilt when p's value changes
//   ref.watch(p.select(fn))         dependency on a part: rebuilt only when fn(value) changes
//   ref.watch(p.future())           QCoro::Task<T> of an async provider's current computation
//   ref.read(p) / container.read(p) the value now, no dependency; p.notifier() gives a controller
//   container.listen(p, cb)         callback on change; the Subscription unsubscribes when closed
//                                   or destroyed (ref.listen ends with the build)
//   container.invalidate(p)         rebuild p (an entry, or a whole family) and what watches it
//   ref.onDispose(fn)               runs when this build is replaced or the container ends
//
// Overrides replace a provider's definition in one container:
//   StateContainer container({databaseProvider.overrideWithValue(db),
//                             partiesProvider.overrideWith(fakeParties)});
//
// Rules: everything runs on the thread that made the container (checked). Values are copied out
// of the container, so T must be copyable; use std::shared_ptr for objects. Write asynchronous
// builds as free coroutines (or members) taking their inputs by value: a capturing lambda that is
// a coroutine dangles. After a co_await a build may have been replaced (a newer build started) or
// the container may be gone: its result is then discarded, and `watch` through its Ref throws
// ProviderDisposedException. A notifier method that awaits keeps itself alive with
// `auto self = shared_from_this();`; its setState after the container ended is ignored.
// Destroying the container disposes every provider in reverse order of creation: onDispose
// callbacks run, then values and controllers are released. Never destroy a container from inside
// one of its own builds, listeners or onDispose callbacks.
#pragma once

#include "platform/async_value.h"

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QThread;

namespace quenvar {

class StateContainer;
class Ref;
class Subscription;

// Thrown by a Ref whose build was replaced or whose container ended, and by the future of a
// provider whose container ended before it had a result.
class ProviderDisposedException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct ListenOptions {
  // Call the callback once at once with the current value (its previous value is then absent).
  bool fireImmediately = false;
  // Called instead of the callback when the new value is a failure (a throwing build).
  std::function<void(std::exception_ptr)> onError;
};

// One replacement of a provider's definition, given to a container when it is made.
class Override {
 public:
  Override(std::shared_ptr<const void> target, std::shared_ptr<const void> definition)
      : target_(std::move(target)), definition_(std::move(definition)) {}

 private:
  friend class StateContainer;
  std::shared_ptr<const void> target_;  // the definition replaced
  std::shared_ptr<const void> definition_;
};

namespace detail {

enum class EdgeKind { value, future, none };

class ElementBase;

struct ListenerSlot {
  std::function<void(bool forced)> fire;
  std::weak_ptr<ElementBase> element;
  bool active = true;
};

// The live state of one provider (or one family entry) in one container.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  ElementBase(StateContainer& container, std::string name);
  virtual ~ElementBase();
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  const std::string& name() const { return name_; }
  // Null once the element is disposed.
  StateContainer* container() const { return container_; }
  bool disposed() const { return container_ == nullptr; }
  // Raised by every build; a Ref belongs to one build.
  std::uint64_t generation() const { return generation_; }
  bool building() const { return building_; }
  void checkThread() const;

  // Runs a new build now. The caller flushes the container afterwards.
  void rebuild();
  // Rebuilds when marked dirty; refuses an element that is building (a dependency cycle).
  void ensureFresh();
  // Marks for rebuild; watchers follow even when the new value equals the old one.
  void invalidate();

  void addDependency(ElementBase& source, EdgeKind kind, std::function<bool()> changed);
  void addDisposer(std::function<void()> disposer);
  std::shared_ptr<ListenerSlot> addListener(std::function<void(bool forced)> fire);
  void removeListener(const ListenerSlot* slot);
  void fireListeners(bool forced);

  // End of the container: onDispose callbacks, then the value is released.
  void dispose();

 protected:
  // Builds the value of a new generation; returns whether the visible value changed.
  virtual bool build(Ref ref) = 0;
  // Releases the value (and controller) at disposal.
  virtual void releaseValue() {}
  virtual void afterDispose() {}

  // A change of the value outside a build (notifier state, asynchronous result, stream event):
  // marks watchers, queues listeners and flushes the container.
  void changedOutsideBuild();
  // Marks the watchers of the value (select edges only when their part changed) and queues the
  // listeners.
  void notifyChanged(bool forced);
  // Marks the watchers of the element's future (a new computation or a directly set result).
  void notifyFutureWatchers();

 private:
  friend class quenvar::StateContainer;
  struct Edge {
    ElementBase* dependent;
    EdgeKind kind;
    std::function<bool()> changed;  // select edges: has the selected part changed?
  };
  void runDisposers();
  void unlinkSources();

  StateContainer* container_;
  std::string name_;
  std::uint64_t generation_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
  bool forced_ = false;
  bool building_ = false;
  bool built_ = false;
  bool listenersQueued_ = false;
  bool listenersForced_ = false;
  std::vector<ElementBase*> sources_;
  std::vector<Edge> watchers_;
  std::vector<std::shared_ptr<ListenerSlot>> listeners_;
  std::vector<std::function<void()>> disposers_;
};

// Lookup of a family's entries; erased over the key type.
struct FamilyTableBase {
  virtual ~FamilyTableBase() = default;
  virtual std::vector<ElementBase*> elements() const = 0;
};
template <typename Key>
struct FamilyTable : FamilyTableBase {
  std::map<Key, std::shared_ptr<ElementBase>> entries;
  std::vector<ElementBase*> elements() const override {
    std::vector<ElementBase*> result;
    for (const auto& [key, element] : entries) result.push_back(element.get());
    return result;
  }
};

struct ContainerAccess;

}  // namespace detail

// The handle a build gets. Copyable; it belongs to one build of one provider.
class Ref {
 public:
  Ref() = default;

  // The value of a provider (or p.select(fn), p.future()); this build depends on it.
  template <typename W>
  typename W::Result watch(const W& watchable) const;
  // The value now, without a dependency.
  template <typename W>
  typename W::Result read(const W& watchable) const;
  // A callback on every change, until this build is replaced or the container ends.
  template <typename W, typename F>
  void listen(const W& watchable, F callback, ListenOptions options = {}) const;
  // Rebuilds a provider, a family entry or a whole family, and what watches it.
  template <typename P>
  void invalidate(const P& provider) const;
  // Rebuilds this provider.
  void invalidateSelf() const;
  // Runs when this build is replaced or the container ends; at once when that already happened.
  void onDispose(std::function<void()> disposer) const;
  // This build is the provider's latest and its container lives.
  bool isCurrent() const;
  // The provider's container lives.
  bool mounted() const;

 private:
  friend class detail::ElementBase;
  Ref(std::weak_ptr<detail::ElementBase> element, std::uint64_t generation)
      : element_(std::move(element)), generation_(generation) {}
  std::shared_ptr<detail::ElementBase> current(const char* what) const;
  std::shared_ptr<detail::ElementBase> alive(const char* what) const;

  std::weak_ptr<detail::ElementBase> element_;
  std::uint64_t generation_ = 0;
};

// Unsubscribes a listener when closed or destroyed. Move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::weak_ptr<detail::ListenerSlot> slot) : slot_(std::move(slot)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      close();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { close(); }

  void close();
  bool active() const;

 private:
  std::weak_ptr<detail::ListenerSlot> slot_;
};

class StateContainer {
 public:
  explicit StateContainer(std::vector<Override> overrides = {});
  ~StateContainer();
  StateContainer(const StateContainer&) = delete;
  StateContainer& operator=(const StateContainer&) = delete;

  // The value of a provider now (created on first use).
  template <typename W>
  typename W::Result read(const W& watchable);
  // Calls back with (next) or (previous, next) on every change; select edges only when the
  // selected part changed.
  template <typename W, typename F>
  [[nodiscard]] Subscription listen(const W& watchable, F callback, ListenOptions options = {});
  // Rebuilds a provider, a family entry or every entry of a family, and what watches it.
  template <typename P>
  void invalidate(const P& provider);
  // Rebuilds the entries of a family whose key passes the test.
  template <typename Family, typename Pred>
  void invalidateWhere(const Family& family, Pred test);

  // Fails (fatally) when called from another thread than the container's.
  void checkThread() const;

 private:
  friend class detail::ElementBase;
  friend struct detail::ContainerAccess;
  friend class Ref;

  struct Queued {
    int depth;
    std::uint64_t order;
    detail::ElementBase* element;
    bool operator<(const Queued& other) const {
      // std::priority_queue keeps the largest on top: shallowest first, then oldest.
      if (depth != other.depth) return depth > other.depth;
      return order > other.order;
    }
  };

  const void* overrideFor(const void* target) const;
  void markDirty(detail::ElementBase& element);
  void queueListeners(detail::ElementBase& element, bool forced);
  void recordBuilt(detail::ElementBase& element);
  // Rebuilds what is marked and calls queued listeners, until nothing is left.
  void flush();

  template <typename E, typename Make>
  E& obtainSingle(const std::shared_ptr<const void>& id, Make make);
  template <typename E, typename Key, typename Make>
  E& obtainEntry(const std::shared_ptr<const void>& familyId, const Key& key, Make make);
  detail::ElementBase* findSingle(const void* id) const;
  template <typename Key>
  detail::ElementBase* findEntry(const void* familyId, const Key& key) const;
  template <typename Key>
  detail::FamilyTable<Key>* familyTable(const void* familyId, bool create);
  void invalidateElement(detail::ElementBase* element);

  QThread* thread_;
  std::unordered_map<const void*, std::shared_ptr<const void>> overrides_;
  std::unordered_map<const void*, std::shared_ptr<detail::ElementBase>> singles_;
  std::unordered_map<const void*, std::unique_ptr<detail::FamilyTableBase>> families_;
  // Elements are found by the address of their provider's definition: keep every definition seen
  // alive, so that no other definition can take its address while this container lives.
  std::vector<std::shared_ptr<const void>> pinned_;
  std::vector<detail::ElementBase*> creationOrder_;
  std::priority_queue<Queued> dirtyQueue_;
  std::deque<std::weak_ptr<detail::ElementBase>> listenerQueue_;
  std::uint64_t queueOrder_ = 0;
  int buildDepth_ = 0;
  bool flushing_ = false;
  bool disposing_ = false;
};

namespace detail {

struct ContainerAccess {
  template <typename E, typename Make>
  static E& obtainSingle(StateContainer& c, const std::shared_ptr<const void>& id, Make make) {
    return c.obtainSingle<E>(id, std::move(make));
  }
  template <typename E, typename Key, typename Make>
  static E& obtainEntry(StateContainer& c, const std::shared_ptr<const void>& familyId,
                        const Key& key, Make make) {
    return c.obtainEntry<E>(familyId, key, std::move(make));
  }
  static ElementBase* findSingle(const StateContainer& c, const void* id) {
    return c.findSingle(id);
  }
  template <typename Key>
  static ElementBase* findEntry(const StateContainer& c, const void* familyId, const Key& key) {
    return c.findEntry(familyId, key);
  }
  template <typename Key>
  static std::vector<std::pair<Key, ElementBase*>> entries(StateContainer& c,
                                                           const void* familyId) {
    std::vector<std::pair<Key, ElementBase*>> result;
    if (auto* table = c.familyTable<Key>(familyId, false)) {
      for (const auto& [key, element] : table->entries) result.emplace_back(key, element.get());
    }
    return result;
  }
  static void invalidate(StateContainer& c, ElementBase* element) { c.invalidateElement(element); }
  // The override's definition for a target, or the target's own.
  template <typename Def>
  static const Def* definition(const StateContainer& c, const Def* own) {
    if (const void* replacement = c.overrideFor(own)) return static_cast<const Def*>(replacement);
    return own;
  }
  static void flush(StateContainer& c) { c.flush(); }
};

// The callback of a listener, with (next) or (previous, next).
template <typename S, typename F>
void invokeListener(F& callback, const std::optional<S>& previous, const S& next) {
  if constexpr (std::is_invocable_v<F&, const std::optional<S>&, const S&>) {
    callback(previous, next);
  } else {
    static_assert(std::is_invocable_v<F&, const S&>,
                  "a listener takes (const S& next) or (const std::optional<S>& previous, "
                  "const S& next)");
    callback(next);
  }
}

template <typename W>
constexpr bool isSelection() {
  if constexpr (requires { W::kIsSelection; }) {
    return W::kIsSelection;
  } else {
    return false;
  }
}

}  // namespace detail

// ---- container templates ---------------------------------------------------------------------

template <typename E, typename Make>
E& StateContainer::obtainSingle(const std::shared_ptr<const void>& id, Make make) {
  checkThread();
  if (disposing_) throw ProviderDisposedException("The state container is being destroyed.");
  auto it = singles_.find(id.get());
  if (it != singles_.end()) return static_cast<E&>(*it->second);
  std::shared_ptr<E> element = make();
  pinned_.push_back(id);
  singles_.emplace(id.get(), element);
  element->rebuild();
  return *element;
}

template <typename Key>
detail::FamilyTable<Key>* StateContainer::familyTable(const void* familyId, bool create) {
  auto it = families_.find(familyId);
  if (it == families_.end()) {
    if (!create) return nullptr;
    it = families_.emplace(familyId, std::make_unique<detail::FamilyTable<Key>>()).first;
  }
  return static_cast<detail::FamilyTable<Key>*>(it->second.get());
}

template <typename E, typename Key, typename Make>
E& StateContainer::obtainEntry(const std::shared_ptr<const void>& familyId, const Key& key,
                               Make make) {
  checkThread();
  if (disposing_) throw ProviderDisposedException("The state container is being destroyed.");
  auto* table = familyTable<Key>(familyId.get(), false);
  if (!table) {
    pinned_.push_back(familyId);
    table = familyTable<Key>(familyId.get(), true);
  }
  auto it = table->entries.find(key);
  if (it != table->entries.end()) return static_cast<E&>(*it->second);
  std::shared_ptr<E> element = make();
  table->entries.emplace(key, element);
  element->rebuild();
  return *element;
}

template <typename Key>
detail::ElementBase* StateContainer::findEntry(const void* familyId, const Key& key) const {
  auto it = families_.find(familyId);
  if (it == families_.end()) return nullptr;
  const auto& entries = static_cast<const detail::FamilyTable<Key>&>(*it->second).entries;
  auto entry = entries.find(key);
  return entry == entries.end() ? nullptr : entry->second.get();
}

template <typename W>
typename W::Result StateContainer::read(const W& watchable) {
  checkThread();
  auto& element = watchable.obtain(*this);
  element.ensureFresh();
  flush();
  return watchable.get(element);
}

template <typename W, typename F>
Subscription StateContainer::listen(const W& watchable, F callback, ListenOptions options) {
  static_assert(W::kEdge == detail::EdgeKind::value,
                "listen takes a provider or a selection of one, not its future or notifier");
  using S = typename W::Result;
  checkThread();
  auto& element = watchable.obtain(*this);
  element.ensureFresh();
  struct State {
    std::optional<S> last;
    F callback;
    std::function<void(std::exception_ptr)> onError;
  };
  auto state = std::make_shared<State>(State{std::nullopt, std::move(callback), options.onError});
  try {
    state->last.emplace(watchable.get(element));
  } catch (...) {
  }
  detail::ElementBase* raw = &element;
  auto fire = [watchable, state, raw](bool forced) {
    std::optional<S> next;
    try {
      next.emplace(watchable.get(static_cast<typename W::Element&>(*raw)));
    } catch (...) {
      if (state->onError) state->onError(std::current_exception());
      return;
    }
    if constexpr (std::equality_comparable<S>) {
      const bool forceThrough = forced && !detail::isSelection<W>();
      if (state->last && *state->last == *next && !forceThrough) return;
    }
    std::optional<S> previous = std::exchange(state->last, next);
    detail::invokeListener<S>(state->callback, previous, *next);
  };
  auto slot = element.addListener(std::move(fire));
  flush();
  if (options.fireImmediately && state->last) {
    detail::invokeListener<S>(state->callback, std::optional<S>(), *state->last);
  }
  return Subscription(slot);
}

template <typename P>
void StateContainer::invalidate(const P& provider) {
  checkThread();
  provider.invalidateIn(*this);
  flush();
}

template <typename Family, typename Pred>
void StateContainer::invalidateWhere(const Family& family, Pred test) {
  checkThread();
  using Key = typename Family::Key;
  for (auto& [key, element] : detail::ContainerAccess::entries<Key>(*this, family.id())) {
    if (test(key)) invalidateElement(element);
  }
  flush();
}

// ---- Ref templates ---------------------------------------------------------------------------

template <typename W>
typename W::Result Ref::watch(const W& watchable) const {
  auto self = current("watch");
  StateContainer& container = *self->container();
  auto& source = watchable.obtain(container);
  if (&source == self.get())
    throw std::logic_error("A provider cannot watch itself: " + self->name());
  source.ensureFresh();
  if constexpr (W::kEdge == detail::EdgeKind::value) {
    std::optional<typename W::Result> result;
    try {
      result.emplace(watchable.get(source));
    } catch (...) {
      // A failed source still counts: this build follows it when it recovers.
      self->addDependency(source, detail::EdgeKind::value, {});
      throw;
    }
    self->addDependency(source, detail::EdgeKind::value, watchable.changeFilter(source, *result));
    // After a co_await (outside any build) what the watch rebuilt is settled here.
    detail::ContainerAccess::flush(container);
    return std::move(*result);
  } else if constexpr (W::kEdge == detail::EdgeKind::future) {
    self->addDependency(source, detail::EdgeKind::future, {});
    detail::ContainerAccess::flush(container);
    return watchable.get(source);
  } else {
    detail::ContainerAccess::flush(container);
    return watchable.get(source);
  }
}

template <typename W>
typename W::Result Ref::read(const W& watchable) const {
  auto self = alive("read");
  StateContainer& container = *self->container();
  auto& source = watchable.obtain(container);
  source.ensureFresh();
  detail::ContainerAccess::flush(container);
  return watchable.get(source);
}

template <typename W, typename F>
void Ref::listen(const W& watchable, F callback, ListenOptions options) const {
  auto self = current("listen");
  auto subscription = std::make_shared<Subscription>(
      self->container()->listen(watchable, std::move(callback), std::move(options)));
  self->addDisposer([subscription] { subscription->close(); });
}

template <typename P>
void Ref::invalidate(const P& provider) const {
  auto self = alive("invalidate");
  StateContainer& container = *self->container();
  provider.invalidateIn(container);
  detail::ContainerAccess::flush(container);
}

}  // namespace quenvar

// The kinds of provider, each in a file of its own (platform/providers/), and the lines that
// compile a provider's code once (platform/providers/provider_instances.h).
#include "platform/providers/async_element.h"
#include "platform/providers/async_notifier_provider.h"
#include "platform/providers/future_provider.h"
#include "platform/providers/notifier_base.h"
#include "platform/providers/notifier_provider.h"
#include "platform/providers/plain_provider.h"
#include "platform/providers/provider_family.h"
#include "platform/providers/provider_instances.h"
#include "platform/providers/provider_support.h"
#include "platform/providers/stream_provider.h"
