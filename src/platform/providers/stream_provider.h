// Values pushed by a source: `void build(Ref&, StreamSink<T>)`; watchers see AsyncValue<T>.
// Include platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/async_element.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quenvar {

template <typename T>
class StreamSink;

namespace detail {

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

// Values pushed by a source: `void build(Ref&, StreamSink<T>)`; watchers see AsyncValue<T>.
template <typename T>
class StreamProvider
    : public detail::SingleProvider<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>> {
  using Base = detail::SingleProvider<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>>;

 public:
  using Base::Base;
  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref&, StreamSink<T> sink) { sink.add(value); });
  }
};

}  // namespace quenvar
