// The application library is built with hidden symbols; what other targets (the runner, the
// screen tests) call is marked with QUENVAR_APP_EXPORT.
#pragma once

#if defined(_WIN32)
#define QUENVAR_APP_EXPORT __declspec(dllexport)
#else
#define QUENVAR_APP_EXPORT __attribute__((visibility("default")))
#endif
