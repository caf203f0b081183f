// Families of providers: one entry per key, kept for the container's life. Include
// platform/state_container.h, which documents the providers.
#pragma once

#include "platform/providers/async_notifier_provider.h"
#include "platform/providers/future_provider.h"
#include "platform/providers/notifier_provider.h"
#include "platform/providers/plain_provider.h"
#include "platform/providers/provider_support.h"
#include "platform/providers/stream_provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quenvar {

template <typename Fam>
class FamilyMember;

namespace detail {

// A family of providers of kind E, one entry per key, built by KeyedBuilder with the key.
template <typename E, typename V, typename K, typename KeyedBuilder>
class Family : public Definition<KeyedBuilder> {
 public:
  using Element = E;
  using Value = V;
  using Key = K;
  using Builder = KeyedBuilder;

  explicit Family(Builder build, std::string name = {})
      : Definition<Builder>(std::move(build), std::move(name)) {}

  FamilyMember<Family> operator()(K key) const;
  const void* id() const { return this->def_.get(); }
  std::shared_ptr<const void> pin() const { return this->def_; }
  // Every entry made so far.
  void invalidateIn(StateContainer& container) const {
    for (auto& [key, element] : ContainerAccess::entries<K>(container, id())) {
      ContainerAccess::invalidate(container, element);
    }
  }

  std::shared_ptr<E> makeElement(StateContainer& container, const K& key) const {
    const auto& def = this->definitionIn(container);
    return std::make_shared<E>(container, def.name + "(" + keyText(key) + ")",
                               E::template bindKey<K>(def.build, key));
  }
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
