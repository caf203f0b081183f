#include "runner/portable/window_metrics.h"

namespace quenvar::runner {
namespace {

// Integer arithmetic: exact, and C++ division cuts toward zero for negative origins too.
int scaled(int logical, unsigned dpi) {
  return static_cast<int>(static_cast<std::int64_t>(logical) * dpi / kBaseDpi);
}

}  // namespace

PhysicalRect scaleToDpi(LogicalPoint origin, LogicalSize size, unsigned dpi) {
  if (dpi == 0) dpi = kBaseDpi;
  return {scaled(origin.x, dpi), scaled(origin.y, dpi), scaled(size.width, dpi),
          scaled(size.height, dpi)};
}

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return std::nullopt;
  return *appsUseLightTheme == 0;
}

}  // namespace quenvar::runner
