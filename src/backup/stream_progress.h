// StreamProgress: how far a long file operation (a copy, a cipher pass) has come, in bytes. The
// worker thread that runs the operation writes it; the screen that waits reads it on a timer.
#pragma once

#include <atomic>
#include <cstdint>

namespace quenvar {

struct StreamProgress {
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> total{0};
};

}  // namespace quenvar
