#include "platform/async.h"

#include <QTimer>

namespace quenvar {

struct KeyedMutex::Awaiter {
  KeyedMutex* mutex;
  std::string key;
  bool await_ready() {
    // Free: take it at once. A present entry means someone holds the key.
    auto [it, inserted] = mutex->entries_.try_emplace(key);
    return inserted;
  }
  void await_suspend(std::coroutine_handle<> handle) {
    mutex->entries_[key].waiters.push_back(handle);
  }
  void await_resume() {}
};

QCoro::Task<KeyedMutex::Guard> KeyedMutex::lock(std::string key) {
  // A named awaiter: g++ 12 mishandles non-trivial temporaries inside co_await.
  Awaiter awaiter{this, key};
  co_await awaiter;
  co_return Guard(this, std::move(key));
}

void KeyedMutex::unlock(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (it->second.waiters.empty()) {
    entries_.erase(it);
    return;
  }
  // Hand the key to the next waiter; resume it from the event loop, not from inside this call.
  auto next = it->second.waiters.front();
  it->second.waiters.pop_front();
  QTimer::singleShot(0, [next] { next.resume(); });
}

void KeyedMutex::Guard::release() {
  if (owner_) {
    std::exchange(owner_, nullptr)->unlock(key_);
  }
}

}  // namespace quenvar
