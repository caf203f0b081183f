// EventLoopWatchdog: the longest time the UI thread's event loop went without running a timer of
// 10 ms, from its construction on. File or SQL work on the UI thread shows as a gap as long as the
// work; work on a worker leaves only the loop's own jitter.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quenvar::testing {

class EventLoopWatchdog {
 public:
  EventLoopWatchdog() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, clock_.restart()); });
    clock_.start();
    timer_.start();
  }

  std::chrono::milliseconds longest() const {
    return std::chrono::milliseconds(std::max(longest_, clock_.elapsed()));
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

}  // namespace quenvar::testing
