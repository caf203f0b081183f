// AsyncValue<T>: the value of an asynchronous provider (see state_container.h).
//
// It is loading, holds data, or holds an error, and it remembers what came before: a reload keeps
// the previous value (and error) while it runs, and a failure keeps the previous value beside the
// error. So a screen can keep showing the last list while a refresh runs or after it failed:
//
//   const AsyncValue<std::vector<Party>>& parties = ...;
//   if (parties.hasValue()) show(*parties.value());      // also while refreshing or after an error
//   if (parties.hasError() && !parties.isLoading()) showError(parties.error());
//   if (parties.isLoading() && !parties.hasValue()) showSpinner();
#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quenvar {

template <typename T>
class AsyncValue {
 public:
  using value_type = T;

  // Loading, with nothing before it.
  AsyncValue() = default;
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue result;
    result.loading_ = false;
    result.value_.emplace(std::move(value));
    return result;
  }
  static AsyncValue failure(std::exception_ptr error) {
    AsyncValue result;
    result.loading_ = false;
    result.error_ = std::move(error);
    return result;
  }

  // A computation is running (there may be a previous value or error as well).
  bool isLoading() const { return loading_; }
  // Loading while an earlier value or error is kept.
  bool isRefreshing() const { return loading_ && (value_.has_value() || error_ != nullptr); }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }

  // The current value, or the last one while loading again or after a failure.
  const std::optional<T>& value() const { return value_; }
  std::exception_ptr error() const { return error_; }

  // The value; rethrows the error when there is no value; throws std::logic_error while the
  // first computation runs.
  const T& requireValue() const {
    if (value_) return *value_;
    if (error_) std::rethrow_exception(error_);
    throw std::logic_error("The value is still loading.");
  }

  // Transitions that keep what came before.
  AsyncValue asLoading() const {
    AsyncValue result = *this;
    result.loading_ = true;
    return result;
  }
  AsyncValue withData(T value) const { return data(std::move(value)); }
  AsyncValue withError(std::exception_ptr error) const {
    AsyncValue result = *this;
    result.loading_ = false;
    result.error_ = std::move(error);
    return result;
  }

  friend bool operator==(const AsyncValue& a,
                         const AsyncValue& b) requires std::equality_comparable<T> {
    return a.loading_ == b.loading_ && a.value_ == b.value_ && a.error_ == b.error_;
  }

 private:
  bool loading_ = true;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace quenvar
