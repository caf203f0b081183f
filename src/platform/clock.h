// The clock: the current UTC instant and the local civil date. Everything that needs the time
// takes a Clock, so tests can pass a FakeClock and move it.
#pragma once

#include <chrono>
#include <string>

namespace quenvar {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Today's civil date in the device's time zone.
  virtual std::chrono::year_month_day today() const = 0;
  // The device's offset from UTC at `at`, for showing instants in local time.
  virtual std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point at) const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override;
  std::chrono::year_month_day today() const override;
  std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point at) const override;
  static const SystemClock& instance();
};

// A clock that stands still until told to move; its local zone is a fixed offset.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start = {},
                     std::chrono::seconds utcOffset = std::chrono::seconds{0})
      : now_(start), offset_(utcOffset) {}
  std::chrono::system_clock::time_point now() const override { return now_; }
  std::chrono::year_month_day today() const override;
  std::chrono::seconds utcOffsetAt(std::chrono::system_clock::time_point) const override {
    return offset_;
  }
  void set(std::chrono::system_clock::time_point at) { now_ = at; }
  void advance(std::chrono::system_clock::duration by) { now_ += by; }
  void setUtcOffset(std::chrono::seconds offset) { offset_ = offset; }

 private:
  std::chrono::system_clock::time_point now_;
  std::chrono::seconds offset_;
};

// "2024-03-20" for a civil date.
std::string toIsoDate(std::chrono::year_month_day date);
// Parses "YYYY-MM-DD" strictly; false when malformed or not a real date.
bool parseIsoDate(const std::string& text, std::chrono::year_month_day& out);
// ISO-8601 UTC text with milliseconds, "2024-03-20T10:15:30.000Z".
std::string toIsoUtc(std::chrono::system_clock::time_point at);

}  // namespace quenvar
