// Compiling a provider's code once.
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
// code alone. A type with a comma in it needs an alias first. The notifier lines leave the state's
// own element to the plain or future line of that state, where there is one. The lines are
// optional: a provider without them works the same and is compiled where it is used. An EXTERN
// line whose INSTANTIATE line is missing fails at link time.
//
// platform/state_container.h includes this file after the providers; the clang build of the fuzz
// programs finds a file of the same path before this one (tests/fuzz/override).
#pragma once

// Watching and reading a provider-like P with value V and, when asynchronous, its future.
#define QUENVAR_WATCH_CODE_(ext, P, V)                                                           \
  ext template V(::quenvar::Ref::watch)(const P&) const;                                         \
  ext template V(::quenvar::Ref::read)(const P&) const;                                          \
  ext template V(::quenvar::StateContainer::read)(const P&)
#define QUENVAR_FUTURE_OF_CODE_(ext, P, T)                                                       \
  ext template class ::quenvar::FutureOf<P>;                                                     \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::FutureOf<P>, ::QCoro::Task<T>)
#define QUENVAR_NOTIFIER_OF_CODE_(ext, P, N)                                                     \
  ext template class ::quenvar::NotifierOf<P>;                                                   \
  QUENVAR_WATCH_CODE_(ext, ::quenvar::NotifierOf<P>, std::shared_ptr<N>)

// A provider P that is not a family, over its element E with value V.
#define QUENVAR_SINGLE_CODE_(ext, P, E, V)                                                       \
  ext template class ::quenvar::detail::Watchable<P, E, V>;                                      \
  ext template class ::quenvar::detail::SingleProvider<P, E, V>;                                 \
  ext template class P;                                                                          \
  QUENVAR_WATCH_CODE_(ext, P, V)

#define QUENVAR_PROVIDER_CODE_(ext, T)                                                           \
  ext template class ::quenvar::detail::ValueElement<T>;                                         \
  ext template class ::quenvar::detail::PlainElement<T>;                                         \
  QUENVAR_SINGLE_CODE_(ext, ::quenvar::Provider<T>, ::quenvar::detail::PlainElement<T>, T)

#define QUENVAR_ASYNC_CODE_(ext, T)                                                              \
  ext template class ::quenvar::AsyncValue<T>;                                                   \
  ext template class ::quenvar::detail::AsyncElement<T>;                                         \
  ext template ::QCoro::Task<void>(::quenvar::detail::driveComputation)(                         \
      ::QCoro::Task<T>, std::weak_ptr<::quenvar::detail::AsyncElement<T>>, std::uint64_t,        \
      std::shared_ptr<void>);                                                                    \
  ext template ::QCoro::Task<T>(::quenvar::detail::awaitAsyncResult)(                            \
      std::weak_ptr<::quenvar::detail::AsyncElement<T>>, std::string)

#define QUENVAR_FUTURE_PROVIDER_CODE_(ext, T)                                                    \
  QUENVAR_ASYNC_CODE_(ext, T);                                                                   \
  ext template class ::quenvar::detail::FutureElement<T>;                                        \
  QUENVAR_SINGLE_CODE_(ext, ::quenvar::FutureProvider<T>, ::quenvar::detail::FutureElement<T>,   \
                       ::quenvar::AsyncValue<T>);                                                \
  ext template ::QCoro::Task<T>(::quenvar::detail::readyTask)(T);                                \
  QUENVAR_FUTURE_OF_CODE_(ext, ::quenvar::FutureProvider<T>, T)

// The family type spelled out: an alias cannot be instantiated explicitly.
#define QUENVAR_FUTURE_FAMILY_TYPE_(T, K)                                                        \
  ::quenvar::detail::Family<::quenvar::detail::FutureElement<T>, ::quenvar::AsyncValue<T>, K,    \
                            std::function<::QCoro::Task<T>(::quenvar::Ref, K)>>
#define QUENVAR_FUTURE_FAMILY_CODE_(ext, T, K)                                                   \
  QUENVAR_ASYNC_CODE_(ext, T);                                                                   \
  ext template class ::quenvar::detail::FutureElement<T>;                                        \
  QUENVAR_FUTURE_FAMILY_KEY_CODE_(ext, T, K)
// A family's own code, for a second key of a value type that already has its line. The family's
// type has commas once expanded, so it is spelled out in each line rather than passed on.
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

// A notifier provider P of controller N over element E (of base B) with value V.
#define QUENVAR_CONTROLLER_CODE_(ext, P, N, E, B, V)                                             \
  ext template class ::quenvar::detail::ControllerElement<N, B>;                                 \
  ext template class E;                                                                          \
  QUENVAR_SINGLE_CODE_(ext, P, E, V);                                                            \
  ext template class ::quenvar::detail::ControllerProvider<P, E, V>;                             \
  QUENVAR_NOTIFIER_OF_CODE_(ext, P, N)

#define QUENVAR_NOTIFIER_PROVIDER_CODE_(ext, N)                                                  \
  QUENVAR_CONTROLLER_CODE_(ext, ::quenvar::NotifierProvider<N>, N,                               \
                           ::quenvar::detail::NotifierElement<N>,                                \
                           ::quenvar::detail::ValueElement<N::State>, N::State)

#define QUENVAR_ASYNC_NOTIFIER_PROVIDER_CODE_(ext, N)                                            \
  QUENVAR_CONTROLLER_CODE_(ext, ::quenvar::AsyncNotifierProvider<N>, N,                          \
                           ::quenvar::detail::AsyncNotifierElement<N>,                           \
                           ::quenvar::detail::AsyncElement<N::State>,                            \
                           ::quenvar::AsyncValue<N::State>);                                     \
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
