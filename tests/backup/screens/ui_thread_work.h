// UiThreadWork: what the UI thread itself did over a piece of long file work, from its
// construction on, measured without a clock.
//
//  - bytes(): how many bytes the UI thread read and wrote through the kernel (its own line of
//    /proc/thread-self/io: read, pread, write, copy_file_range, sendfile ...). A copy, a cipher
//    pass or a check of every page run on the UI thread adds the whole file to it; run on a worker
//    it adds nothing.
//  - servedWhileBusy(): how many ticks of a timer on the UI thread ran while `busy` still held:
//    the loop went on serving events during the work, not only after it. (A count, never a
//    bound on time: a slower machine only adds ticks.)
#pragma once

#include <QTimer>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

namespace quenvar::testing {

// The bytes the calling thread has read and written so far; -1 where the kernel does not say.
inline std::int64_t threadIoBytes() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::int64_t value = 0;
  std::int64_t sum = 0;
  int found = 0;
  while (io >> key >> value) {
    if (key == "rchar:" || key == "wchar:") {
      sum += value;
      ++found;
    }
  }
  return found == 2 ? sum : -1;
}

class UiThreadWork {
 public:
  explicit UiThreadWork(std::function<bool()> busy)
      : busy_(std::move(busy)), startBytes_(threadIoBytes()) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (busy_()) ++served_;
    });
    timer_.start(10);
  }
  UiThreadWork(const UiThreadWork&) = delete;
  UiThreadWork& operator=(const UiThreadWork&) = delete;

  bool measured() const { return startBytes_ >= 0; }
  std::int64_t bytes() const { return threadIoBytes() - startBytes_; }
  int servedWhileBusy() const { return served_; }

 private:
  std::function<bool()> busy_;
  std::int64_t startBytes_;
  int served_ = 0;
  QTimer timer_;
};

}  // namespace quenvar::testing
