/*
 * Keeps a graph of lazily computed values up to date. A change marks the watching elements dirty
 * in a queue ordered by depth; flush() rebuilds them until none is left, then calls the queued
 * listeners. Elements point to one another and to their container with raw pointers, while the
 * container owns them through shared ones. A Ref or Subscription holds a weak pointer and so
 * notices the end. Woken coroutines are resumed through the event loop, or directly when a
 * container is destroyed.
 */
#include "platform/state_container.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <deque>

namespace quenvar {

namespace detail {

namespace {

// Coroutines woken but not yet resumed, in the order they were woken. Each has its own queued
// call; a container that ends resumes the ones still here itself, since a call queued when the
// event loop has already finished would never run and the coroutine's frames would be lost.
struct PendingResume {
  // The queued call looks for this number and not for the handle, because a new coroutine's frame
  // may reuse the address of a finished one.
  std::uint64_t id;
  std::coroutine_handle<> handle;
};
thread_local std::deque<PendingResume> pendingResumes;
thread_local std::uint64_t lastResumeId = 0;

}  // namespace

// The lambda runs on the application object's thread and searches that thread's own list, so the
// caller must be on the same thread for its entry to be found.
void resumeLater(std::coroutine_handle<> handle) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) qFatal("The state container needs a QCoreApplication to resume waiting coroutines.");
  const std::uint64_t id = ++lastResumeId;
  pendingResumes.push_back({id, handle});
  QMetaObject::invokeMethod(
      app,
      [id] {
        auto it = std::find_if(pendingResumes.begin(), pendingResumes.end(),
                               [id](const PendingResume& p) { return p.id == id; });
        if (it == pendingResumes.end()) return;  // resumed already by an ending container
        const std::coroutine_handle<> handle = it->handle;
        // Erased before the resume, because the coroutine may call resumeLater(), which
        // invalidates the iterator, or end a container, which would resume this handle a second
        // time.
        pendingResumes.erase(it);
        handle.resume();
      },
      Qt::QueuedConnection);
}

// The list belongs to the thread and not to one container, so coroutines waiting on other
// containers are resumed too. Handles added by a resumed coroutine are also taken, as the loop
// runs until the list is empty.
void resumePendingNow() {
  while (!pendingResumes.empty()) {
    const std::coroutine_handle<> handle = pendingResumes.front().handle;
    pendingResumes.pop_front();
    handle.resume();
  }
}

// Rethrows to learn the type of the error, which must not be null: rethrowing a null exception_ptr
// is undefined.
void reportUnhandled(const std::string& where, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("Unhandled failure after %s settled: %s", where.c_str(), e.what());
  } catch (...) {
    qWarning("Unhandled failure after %s settled.", where.c_str());
  }
}

ElementBase::ElementBase(StateContainer& container, std::string name)
    : container_(&container), name_(std::move(name)) {}

ElementBase::~ElementBase() = default;

void ElementBase::checkThread() const {
  if (container_) container_->checkThread();
}

void ElementBase::rebuild() {
  StateContainer* container = container_;
  if (!container) return;
  container->checkThread();
  // Checked before anything is altered, so the build already running keeps its disposers, sources
  // and generation.
  if (building_) {
    throw std::logic_error("Circular dependency: " + name_ + " depends on itself.");
  }
  // Cleared before the build, so that a mark made while it runs queues the element again.
  dirty_ = false;
  const bool forced = std::exchange(forced_, false);
  runDisposers();
  unlinkSources();
  ++generation_;
  depth_ = 0;
  building_ = true;
  ++container->buildDepth_;
  bool changed = false;
  try {
    changed = build(Ref(weak_from_this(), generation_));
  } catch (...) {
    // Both must be restored on failure: a leftover building_ would report a false cycle, and a
    // leftover buildDepth_ would make every later flush() return at once.
    building_ = false;
    --container->buildDepth_;
    throw;
  }
  building_ = false;
  --container->buildDepth_;
  // A first build notifies nobody. It is recorded only on completion, so sources first obtained
  // inside it come earlier in creationOrder_.
  if (!built_) {
    built_ = true;
    container->recordBuilt(*this);
    return;
  }
  if (changed || forced) notifyChanged(forced);
}

void ElementBase::ensureFresh() {
  if (building_) {
    throw std::logic_error("Circular dependency: " + name_ + " is used while it is being built.");
  }
  if (dirty_) rebuild();
}

void ElementBase::invalidate() {
  if (!container_) return;
  // Set even when the element is already dirty: markDirty() then returns early, but the pending
  // rebuild still notifies its watchers.
  forced_ = true;
  container_->markDirty(*this);
}

void ElementBase::addDependency(ElementBase& source, EdgeKind kind, std::function<bool()> changed) {
  sources_.push_back(&source);
  source.watchers_.push_back(Edge{this, kind, std::move(changed)});
  // One more than the deepest source: after watching sources of depth 0 and 2, the depth is 3.
  // rebuild() starts again from 0.
  depth_ = std::max(depth_, source.depth_ + 1);
}

void ElementBase::addDisposer(std::function<void()> disposer) {
  disposers_.push_back(std::move(disposer));
}

std::shared_ptr<ListenerSlot> ElementBase::addListener(std::function<void(bool forced)> fire) {
  auto slot = std::make_shared<ListenerSlot>();
  slot->fire = std::move(fire);
  slot->element = weak_from_this();
  listeners_.push_back(slot);
  return slot;
}

void ElementBase::removeListener(const ListenerSlot* slot) {
  std::erase_if(listeners_, [slot](const auto& s) { return s.get() == slot; });
}

void ElementBase::fireListeners(bool forced) {
  // The copy lets a callback add or close listeners during the loop. One closed meanwhile is
  // skipped through its active flag, and one added waits for the next change.
  auto listeners = listeners_;
  for (const auto& slot : listeners) {
    if (disposed()) return;
    if (slot->active) slot->fire(forced);
  }
}

void ElementBase::dispose() {
  if (!container_) return;
  // Cleared first, so that a second dispose() does nothing and an onDispose() call made by a
  // running disposer runs its function at once instead of storing it.
  container_ = nullptr;
  ++generation_;
  dirty_ = false;
  runDisposers();
  for (const auto& slot : listeners_) slot->active = false;
  listeners_.clear();
  afterDispose();
  releaseValue();
  watchers_.clear();
  sources_.clear();
}

void ElementBase::changedOutsideBuild() {
  notifyChanged(false);
  if (container_) container_->flush();
}

void ElementBase::notifyChanged(bool forced) {
  if (!container_) return;
  const auto edges = watchers_;
  for (const auto& edge : edges) {
    // Future edges are left to notifyFutureWatchers(). A value edge without a test always marks
    // its dependent.
    if (edge.kind != EdgeKind::value) continue;
    if (edge.changed && !edge.changed()) continue;
    container_->markDirty(*edge.dependent);
  }
  if (!listeners_.empty()) container_->queueListeners(*this, forced);
}

void ElementBase::notifyFutureWatchers() {
  if (!container_) return;
  for (const auto& edge : watchers_) {
    if (edge.kind == EdgeKind::future) container_->markDirty(*edge.dependent);
  }
}

void ElementBase::runDisposers() {
  // The list is emptied first, so a disposer that registers another does not disturb the loop. A
  // failing one is logged and the rest still run.
  auto disposers = std::exchange(disposers_, {});
  for (auto& disposer : disposers) {
    try {
      disposer();
    } catch (const std::exception& error) {
      qWarning("onDispose of %s failed: %s", name_.c_str(), error.what());
    } catch (...) {
      qWarning("onDispose of %s failed.", name_.c_str());
    }
  }
}

void ElementBase::unlinkSources() {
  for (ElementBase* source : sources_) {
    // Removes all edges to this element at once, so a source watched twice has nothing left to
    // remove on its second turn.
    std::erase_if(source->watchers_, [this](const Edge& edge) { return edge.dependent == this; });
  }
  sources_.clear();
}

}  // namespace detail

// ---- Ref -------------------------------------------------------------------------------------

std::shared_ptr<detail::ElementBase> Ref::alive(const char* what) const {
  auto element = element_.lock();
  if (!element || element->disposed()) {
    throw ProviderDisposedException(std::string("ref.") + what +
                                    " was used after its container ended.");
  }
  element->container()->checkThread();
  return element;
}

// Stricter than alive(): a Ref from a replaced build may still read or invalidate, but no longer
// watch or listen.
std::shared_ptr<detail::ElementBase> Ref::current(const char* what) const {
  auto element = alive(what);
  if (element->generation() != generation_) {
    throw ProviderDisposedException(std::string("ref.") + what + " of " + element->name() +
                                    " was used after a newer build replaced it.");
  }
  return element;
}

void Ref::invalidateSelf() const {
  auto element = alive("invalidateSelf");
  StateContainer* container = element->container();
  element->invalidate();
  container->flush();
}

void Ref::onDispose(std::function<void()> disposer) const {
  auto element = element_.lock();
  // A build that was replaced while it awaited gets its cleanup run here at once, since no later
  // rebuild would run it.
  if (!element || element->disposed() || element->generation() != generation_) {
    disposer();
    return;
  }
  element->checkThread();
  element->addDisposer(std::move(disposer));
}

bool Ref::isCurrent() const {
  auto element = element_.lock();
  return element && !element->disposed() && element->generation() == generation_;
}

bool Ref::mounted() const {
  auto element = element_.lock();
  return element && !element->disposed();
}

// ---- Subscription ----------------------------------------------------------------------------

void Subscription::close() {
  auto slot = slot_.lock();
  slot_.reset();
  if (!slot) return;
  // Needed besides the removal, because fireListeners() may be going through a copy that still
  // holds this slot.
  slot->active = false;
  if (auto element = slot->element.lock()) element->removeListener(slot.get());
}

bool Subscription::active() const {
  auto slot = slot_.lock();
  return slot && slot->active;
}

// ---- StateContainer --------------------------------------------------------------------------

StateContainer::StateContainer(std::vector<Override> overrides)
    : thread_(QThread::currentThread()) {
  for (auto& item : overrides) {
    if (!overrides_.emplace(item.target_.get(), std::move(item.definition_)).second) {
      throw std::invalid_argument("A provider is overridden twice in one container.");
    }
    pinned_.push_back(std::move(item.target_));
  }
}

StateContainer::~StateContainer() {
  checkThread();
  disposing_ = true;
  // Dependents were built after what they watch: dispose them first.
  for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) (*it)->dispose();
  // Catches elements whose first build threw and which were therefore never recorded. For the
  // others dispose() returns at once.
  for (auto& [id, element] : singles_) element->dispose();
  for (auto& [id, table] : families_) {
    for (auto* element : table->elements()) element->dispose();
  }
  while (!dirtyQueue_.empty()) dirtyQueue_.pop();
  listenerQueue_.clear();
  families_.clear();
  singles_.clear();
  // Those that awaited this container's providers learn that they ended and finish.
  detail::resumePendingNow();
}

void StateContainer::checkThread() const {
  if (QThread::currentThread() != thread_) {
    qFatal("The state container was used from a thread other than the one that made it.");
  }
}

const void* StateContainer::overrideFor(const void* target) const {
  auto it = overrides_.find(target);
  return it == overrides_.end() ? nullptr : it->second.get();
}

void StateContainer::markDirty(detail::ElementBase& element) {
  if (disposing_ || element.dirty_ || element.disposed()) return;
  element.dirty_ = true;
  dirtyQueue_.push(Queued{element.depth_, ++queueOrder_, &element});
}

void StateContainer::queueListeners(detail::ElementBase& element, bool forced) {
  // Merged before the early return: an unforced change followed by a forced one gives a single
  // call with forced set.
  element.listenersForced_ = element.listenersForced_ || forced;
  if (element.listenersQueued_) return;
  element.listenersQueued_ = true;
  listenerQueue_.push_back(element.weak_from_this());
}

void StateContainer::recordBuilt(detail::ElementBase& element) {
  creationOrder_.push_back(&element);
}

// Does nothing inside a build or another flush; the outermost caller settles the work. If B and C
// (depth 1) watch A, and D (depth 2) watches both, a change of A rebuilds B and C first, then D
// once. The first failure is kept and rethrown only after everything else has settled.
void StateContainer::flush() {
  if (flushing_ || buildDepth_ > 0 || disposing_) return;
  flushing_ = true;
  std::exception_ptr failure;
  for (;;) {
    // Shallowest first, so that each provider is rebuilt after what it watches.
    if (!dirtyQueue_.empty()) {
      detail::ElementBase* element = dirtyQueue_.top().element;
      dirtyQueue_.pop();
      // An entry can be stale, because ensureFresh() may have rebuilt the element since it was
      // queued.
      if (element->dirty_ && !element->disposed()) {
        try {
          element->rebuild();
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
      continue;
    }
    // Listeners run once the graph is settled, so what they read is consistent.
    if (!listenerQueue_.empty()) {
      auto element = listenerQueue_.front().lock();
      listenerQueue_.pop_front();
      if (!element) continue;
      const bool forced = std::exchange(element->listenersForced_, false);
      // Reset before the callbacks run, so that a change they cause queues the element again.
      element->listenersQueued_ = false;
      try {
        element->fireListeners(forced);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      continue;
    }
    break;
  }
  flushing_ = false;
  if (failure) std::rethrow_exception(failure);
}

detail::ElementBase* StateContainer::findSingle(const void* id) const {
  auto it = singles_.find(id);
  return it == singles_.end() ? nullptr : it->second.get();
}

// Only marks; the caller must flush. Null stands for a provider not yet used in this container,
// which has nothing to rebuild.
void StateContainer::invalidateElement(detail::ElementBase* element) {
  if (element && !element->disposed()) element->invalidate();
}

}  // namespace quenvar
