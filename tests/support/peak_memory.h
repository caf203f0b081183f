// The kernel's account of this process's memory (Linux): a field of /proc/self/status and the
// growth of the peak resident size over a piece of work. The peak is reset first through
// /proc/self/clear_refs, so every allocation and mapped page of the work is in it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace quenvar::testing {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when it cannot be read.
inline std::int64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// The peak resident size starts again from the current one; false where the kernel cannot.
inline bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// How far the peak resident size rose above the resident size at the start of `work`.
template <typename Work>
std::int64_t peakGrowth(Work&& work) {
  resetPeak();
  const std::int64_t before = statusBytes("VmRSS");
  work();
  return statusBytes("VmHWM") - before;
}

}  // namespace quenvar::testing
