// The one entry point between the desktop runner and the application library.
//
// The runner loads data/app.so, resolves `quenvar_app_main` and calls it once with the host
// window, the channel registry of its native plug-ins and the command-line arguments after the
// program name. The application builds its content inside the host window and answers 0, or a
// non-zero value when it cannot start.
#pragma once

class QWidget;
namespace quenvar {
class ChannelRegistry;
}

extern "C" {

struct QuenvarHost {
  int abiVersion;
  QWidget* window;                     // the host window; the application fills it
  quenvar::ChannelRegistry* channels;  // the runner's native plug-ins
  int argc;                            // UTF-8 arguments after the program name
  const char* const* argv;
};

typedef int (*QuenvarEntryPoint)(QuenvarHost* host);
}

inline constexpr int kQuenvarHostAbiVersion = 1;
inline constexpr const char* kQuenvarEntryPointName = "quenvar_app_main";
