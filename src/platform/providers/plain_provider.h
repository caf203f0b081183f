// A plain value computed by `T build(Ref&)`. Include platform/state_container.h, which documents
// the providers.
#pragma once

#include "platform/providers/provider_support.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quenvar {

namespace detail {

// Runs a synchronous builder with a Ref and keeps its outcome: current() then returns the value or
// rethrows the exception the builder threw.
template <typename T>
class PlainElement : public ValueElement<T> {
 public:
  using Builder = std::function<T(Ref&)>;
  // Fits a family's two-argument builder to Builder by capturing the key, so a rebuild needs no
  // key passed in.
  template <typename K, typename KeyedBuilder>
  static Builder bindKey(KeyedBuilder build, K key) {
    return [build = std::move(build), key = std::move(key)](Ref& ref) { return build(ref, key); };
  }

  PlainElement(StateContainer& container, std::string name, Builder build)
      : ValueElement<T>(container, std::move(name)), build_(std::move(build)) {}

 protected:
  bool build(Ref ref) override {
    try {
      // The result tells whether the outcome changed: with a comparable T, 5 after 5 gives false,
      // 5 after a failure true.
      return this->store(std::optional<T>(build_(ref)), nullptr);
    } catch (...) {
      // A failure discards the previous value.
      return this->store(std::nullopt, std::current_exception());
    }
  }

 private:
  Builder build_;
};

}  // namespace detail

// A plain value computed by `T build(Ref&)`.
template <typename T>
class Provider : public detail::SingleProvider<Provider<T>, detail::PlainElement<T>, T> {
  using Base = detail::SingleProvider<Provider<T>, detail::PlainElement<T>, T>;

 public:
  using Base::Base;
  // Each build returns a fresh copy, so T must be copyable.
  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref&) { return value; });
  }
};

}  // namespace quenvar
