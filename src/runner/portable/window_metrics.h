// Where the runner's window opens and how its title bar looks, as plain arithmetic that the
// Windows runner applies and the tests check on any platform.
// Keeps: logical units times DPI / 96, each product cut toward zero (never rounded); the size is
// the outer size, frame included.
// Refuses: a DPI of 0 (a failed query) is taken as the base DPI 96, never as a window of no size.
#pragma once

#include <cstdint>
#include <optional>

namespace quenvar::runner {

struct LogicalPoint {
  int x = 0;
  int y = 0;
};

struct LogicalSize {
  int width = 0;
  int height = 0;
};

struct PhysicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

inline constexpr unsigned kBaseDpi = 96;
inline constexpr LogicalPoint kWindowOrigin{10, 10};
inline constexpr LogicalSize kWindowSize{1280, 720};
inline constexpr const char* kWindowTitle = "Tolumbra";

// The window's rectangle in physical pixels on a monitor of `dpi`.
PhysicalRect scaleToDpi(LogicalPoint origin, LogicalSize size, unsigned dpi);

// The title bar for the user's "AppsUseLightTheme" value: dark for 0, light for any other value,
// and no change (nullopt) when the value could not be read.
std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace quenvar::runner
