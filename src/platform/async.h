// Asynchronous helpers over QCoro.
//
// - runInBackground: runs a synchronous job on Qt's thread pool (or on a pool of the caller's) and
//   resumes the awaiting coroutine on its own thread with the result; an exception thrown by the
//   job is rethrown to the awaiter.
// - runToCompletion: drives a task to its end in a nested event loop (tests and start-up only).
// - KeyedMutex: one holder per key at a time, in order of asking; used to serialise updates of one
//   business while letting others proceed. Single-threaded: lock and unlock on the UI thread.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QEventLoop>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace quenvar {

namespace detail {
template <typename R>
struct Outcome {
  std::optional<R> value;
  std::exception_ptr error;
};
template <>
struct Outcome<void> {
  std::exception_ptr error;
};

// A job's outcome goes to its awaiter in a holder the two share: written on the job's thread
// before the job's future of no value finishes, and moved out on the awaiter's thread once it
// has. A future of the value would be copied out (QFuture::result), and a value such as a page of
// rows or every open item of a party, copied and freed again on the UI thread, cost as much as
// making it. (Taking the result out of the future instead resets its state, and a QPromise ended
// after that reports the end a second time to the coroutine already resumed.)
template <typename R>
R moveOut(Outcome<R>& outcome) {
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<R>) {
    if (!outcome.value) throw std::runtime_error("a background job ended without running");
    return std::move(*outcome.value);
  }
}
}  // namespace detail

// On `pool`: a pool of one thread runs its jobs one at a time, in the order given.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(QThreadPool& pool, F job) {
  using R = std::invoke_result_t<F&>;
  auto outcome = std::make_shared<detail::Outcome<R>>();
  QFuture<void> future = QtConcurrent::run(&pool, [job = std::move(job), outcome]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        job();
      } else {
        outcome->value.emplace(job());
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
  });
  co_await future;
  co_return detail::moveOut(*outcome);
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runInBackground(F job) {
  return runInBackground(*QThreadPool::globalInstance(), std::move(job));
}

namespace detail {
template <typename T>
struct Completion {
  Outcome<T> outcome;
  bool done = false;
  QEventLoop* loop = nullptr;
};

template <typename T>
QCoro::Task<void> driveToCompletion(QCoro::Task<T> task, Completion<T>* state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      state->outcome.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    state->outcome.error = std::current_exception();
  }
  state->done = true;
  if (state->loop) state->loop->quit();
}
}  // namespace detail

// Runs the task in a nested event loop until it ends; its exception is rethrown here.
template <typename T>
T runToCompletion(QCoro::Task<T>&& task) {
  detail::Completion<T> state;
  QEventLoop loop;
  auto driver = detail::driveToCompletion(std::move(task), &state);
  if (!state.done) {
    state.loop = &loop;
    loop.exec();
  }
  if (state.outcome.error) std::rethrow_exception(state.outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*state.outcome.value);
}

class KeyedMutex {
 public:
  // Releases the key when destroyed; move-only.
  class Guard {
   public:
    Guard() = default;
    Guard(KeyedMutex* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        key_ = std::move(other.key_);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }
    void release();

   private:
    KeyedMutex* owner_ = nullptr;
    std::string key_;
  };

  KeyedMutex() = default;
  KeyedMutex(const KeyedMutex&) = delete;
  KeyedMutex& operator=(const KeyedMutex&) = delete;

  QCoro::Task<Guard> lock(std::string key);
  bool isLocked(const std::string& key) const { return entries_.count(key) != 0; }

 private:
  struct Entry {
    std::deque<std::coroutine_handle<>> waiters;
  };
  struct Awaiter;
  void unlock(const std::string& key);

  std::map<std::string, Entry> entries_;
};

}  // namespace quenvar
