// The app lock: a PIN of 4 to 8 ASCII digits that covers the application's screens on this device.
//
// AppLockService keeps, in secure storage:
//   "lock.pin"         the PIN record, JSON in this member order:
//                      {"v":1,"iter":120000,"salt":"<Base64 of 16 random bytes>",
//                       "hash":"<Base64 of 32 bytes PBKDF2-HMAC-SHA-256(PIN, salt, iter)>"}
//   "lock.failures"    wrong PINs since the last reset, decimal text (absent: 0)
//   "lock.lockedUntil" the end of a lock-out, written as UTC ISO-8601 text with "Z"; read also
//                      as the device's local wall time when the text has no zone, the form other
//                      writers of the record use (absent or unreadable: none)
//   "lock.biometric"   "true" or "false" (absent: false)
// Rules it keeps:
// - a PIN is 4 to 8 ASCII digits; anything else (Persian digits included) is refused by setPin
//   with std::invalid_argument "PIN must be 4–8 digits";
// - the key derivation (pbkdf2Sha256, shared with the backups) runs off the UI thread; the
//   hashes are compared in constant time;
// - a record whose iteration count lies outside 1,000..10,000,000, or that does not decode, is
//   refused with AppLockRecordError (never read as "no PIN", never run for hours);
// - from the fifth wrong PIN in a row each wrong PIN starts a lock-out of
//   min(30 × 2^(n−5), 3600) seconds; during one every PIN, the right one included, is refused and
//   not counted; only a right PIN, a new PIN or turning the lock off resets the count;
// - the lock-out end is stored in UTC and, while the program runs, also held against a monotonic
//   clock, which alone decides: moving the wall clock neither lifts nor stretches it. At start the
//   stored end is trusted only up to the wait its failure count allows. A lock-out that the
//   monotonic clock has ended is deleted from storage, so a wall clock set back later cannot
//   bring it back.
// Secure-storage failures pass to the caller unchanged.
//
// AppLockController holds the lock's state for the screens (enabled, locked, biometric), starts
// locked when a PIN is set, locks again after 60 seconds or more away, and has no state (the
// screens keep their cover on) when the lock state could not be read. A controller destroyed
// while one of its coroutines waits is not touched when the wait ends.
#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class Clock;
class SecureStore;

// The PIN record in secure storage cannot be used (bad JSON, bad Base64, an unbounded count).
class AppLockRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A source of monotonic time; tests pass one they move by hand.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Its coroutines keep a service owned by a shared_ptr alive until they end, so a container that
// is rebuilt while a PIN is checked does not free it under the check.
class AppLockService : public std::enable_shared_from_this<AppLockService> {
 public:
  static constexpr const char* kPinKey = "lock.pin";
  static constexpr const char* kFailuresKey = "lock.failures";
  static constexpr const char* kLockedUntilKey = "lock.lockedUntil";
  static constexpr const char* kBiometricKey = "lock.biometric";
  static constexpr int kIterations = 120000;
  static constexpr std::int64_t kMinIterations = 1000;
  static constexpr std::int64_t kMaxIterations = 10'000'000;
  static constexpr const char* kInvalidPinMessage = "PIN must be 4–8 digits";

  // `clock` must outlive the service; without `steadyNow` the system's steady clock is used.
  AppLockService(std::shared_ptr<SecureStore> store, const Clock& clock,
                 int iterations = kIterations, SteadyNow steadyNow = {});

  static bool isValidPin(std::string_view pin);
  // The wait after the n-th wrong PIN in a row: none below 5, then 30 s doubling up to 3600 s.
  static std::chrono::seconds lockoutAfter(std::int64_t failures);
  // True when both byte strings have the same length and content; every byte is visited.
  static bool constantTimeEquals(const std::vector<std::uint8_t>& a,
                                 const std::vector<std::uint8_t>& b);
  // PBKDF2-HMAC-SHA-256 with a 32-byte result; synchronous (callers run it off the UI thread).
  static std::vector<std::uint8_t> deriveKey(const std::string& pin,
                                             const std::vector<std::uint8_t>& salt,
                                             std::int64_t iterations);

  // deriveKey on a short-lived worker thread.
  static QCoro::Task<std::vector<std::uint8_t>> deriveInBackground(std::string pin,
                                                                   std::vector<std::uint8_t> salt,
                                                                   std::int64_t iterations);

  QCoro::Task<bool> isEnabled();
  QCoro::Task<bool> biometricEnabled();
  QCoro::Task<void> setPin(std::string pin);
  QCoro::Task<bool> verifyPin(std::string pin);
  // The end of the running lock-out in wall-clock time, or none.
  QCoro::Task<std::optional<std::chrono::system_clock::time_point>> lockedUntil();
  QCoro::Task<void> setBiometric(bool enabled);
  QCoro::Task<void> disable();

 private:
  QCoro::Task<void> resetFailures();
  QCoro::Task<std::int64_t> storedFailures();

  std::shared_ptr<SecureStore> store_;
  const Clock* clock_;
  int iterations_;
  SteadyNow steadyNow_;
  // The monotonic end of the lock-out known to this run of the program.
  std::optional<std::chrono::steady_clock::time_point> steadyLockedUntil_;
};

struct AppLockState {
  bool enabled = false;
  bool locked = false;
  bool biometric = false;
  bool operator==(const AppLockState&) const = default;
};

// The platform's biometric check.
class BiometricUnlock {
 public:
  virtual ~BiometricUnlock() = default;
  // True only when the user passed the check; a refusal or a platform error gives false.
  virtual QCoro::Task<bool> authenticate(std::string reason) = 0;
  virtual QCoro::Task<bool> isAvailable() = 0;
};

class AppLockController : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kLockAfterBackground{60};

  // `clock` must outlive the controller; `biometric` may be null (no biometric check).
  AppLockController(std::shared_ptr<AppLockService> service,
                    std::shared_ptr<BiometricUnlock> biometric, const Clock& clock,
                    std::chrono::seconds lockAfterBackground = kLockAfterBackground,
                    SteadyNow steadyNow = {}, QObject* parent = nullptr);

  // Reads the lock's state; a secure-storage failure leaves the state empty, keeps the error
  // and is not raised (the gate keeps its cover on).
  QCoro::Task<void> build();

  const std::optional<AppLockState>& state() const { return state_; }
  // The message of the failure that kept build from reading the state, or empty.
  const std::string& loadError() const { return loadError_; }
  // Whether the application must be covered: while there is no state, and while locked.
  bool coversApplication() const { return !state_ || state_->locked; }
  AppLockService& service() { return *service_; }
  const Clock& clock() const { return *clock_; }

  void onBackground();
  void onForeground();
  QCoro::Task<bool> unlockWithPin(std::string pin);
  QCoro::Task<bool> unlockWithBiometric(std::string reason);
  QCoro::Task<void> enable(std::string pin);
  QCoro::Task<bool> disable(std::string pin);
  QCoro::Task<void> setBiometric(bool enabled);

 Q_SIGNALS:
  void stateChanged();

 private:
  void set(std::optional<bool> locked, std::optional<bool> biometric);
  void replace(AppLockState state);

  std::shared_ptr<AppLockService> service_;
  std::shared_ptr<BiometricUnlock> biometric_;
  const Clock* clock_;
  std::chrono::seconds lockAfter_;
  SteadyNow steadyNow_;
  std::optional<AppLockState> state_;
  std::string loadError_;
  std::optional<std::chrono::system_clock::time_point> pausedAt_;
  std::optional<std::chrono::steady_clock::time_point> pausedAtSteady_;
};

}  // namespace quenvar
