// The clang build of the fuzz programs (scripts/fuzz.sh) finds this file before
// src/platform/providers/provider_instances.h. Clang instantiates every member of an explicitly
// instantiated provider, also those its value type has no use for, and refuses them; so in that
// build the lines that compile a provider's code once do nothing, and each provider is compiled
// where it is used.
#pragma once

#include "../../../../../src/platform/providers/provider_instances.h"

#undef QUENVAR_EXTERN_PROVIDER
#define QUENVAR_EXTERN_PROVIDER(T) static_assert(true)
#undef QUENVAR_INSTANTIATE_PROVIDER
#define QUENVAR_INSTANTIATE_PROVIDER(T) static_assert(true)
#undef QUENVAR_EXTERN_FUTURE_PROVIDER
#define QUENVAR_EXTERN_FUTURE_PROVIDER(T) static_assert(true)
#undef QUENVAR_INSTANTIATE_FUTURE_PROVIDER
#define QUENVAR_INSTANTIATE_FUTURE_PROVIDER(T) static_assert(true)
#undef QUENVAR_EXTERN_FUTURE_FAMILY
#define QUENVAR_EXTERN_FUTURE_FAMILY(T, K) static_assert(true)
#undef QUENVAR_INSTANTIATE_FUTURE_FAMILY
#define QUENVAR_INSTANTIATE_FUTURE_FAMILY(T, K) static_assert(true)
#undef QUENVAR_EXTERN_FUTURE_FAMILY_KEY
#define QUENVAR_EXTERN_FUTURE_FAMILY_KEY(T, K) static_assert(true)
#undef QUENVAR_INSTANTIATE_FUTURE_FAMILY_KEY
#define QUENVAR_INSTANTIATE_FUTURE_FAMILY_KEY(T, K) static_assert(true)
#undef QUENVAR_EXTERN_NOTIFIER_PROVIDER
#define QUENVAR_EXTERN_NOTIFIER_PROVIDER(N) static_assert(true)
#undef QUENVAR_INSTANTIATE_NOTIFIER_PROVIDER
#define QUENVAR_INSTANTIATE_NOTIFIER_PROVIDER(N) static_assert(true)
#undef QUENVAR_EXTERN_ASYNC_NOTIFIER_PROVIDER
#define QUENVAR_EXTERN_ASYNC_NOTIFIER_PROVIDER(N) static_assert(true)
#undef QUENVAR_INSTANTIATE_ASYNC_NOTIFIER_PROVIDER
#define QUENVAR_INSTANTIATE_ASYNC_NOTIFIER_PROVIDER(N) static_assert(true)
