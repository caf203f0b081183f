/*
 * Guards the application with a PIN kept as a salted PBKDF2 hash, and tracks whether the screen is
 * locked. AppLockService holds the rules: it reads and writes the secure store, counts wrong PINs
 * and imposes growing waits. It measures a wait by two clocks, a stored wall time that survives a
 * restart and a monotonic end in memory that decides while the program runs. AppLockController
 * sits above it, turns its answers into an AppLockState and signals changes; it has no state until
 * build() has succeeded. Both work in coroutines, so each secures the objects it needs before the
 * first suspension.
 */
#include "security/app_lock.h"

#include <QByteArray>
#include <QPointer>

#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "core/pbkdf2.h"
#include "core/secure_store.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/json_read.h"

namespace quenvar {

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

constexpr std::size_t kSaltBytes = 16;
// Both the length deriveKey asks PBKDF2 for and the only hash length readRecord accepts, so
// changing it makes stored records unreadable.
constexpr std::size_t kHashBytes = 32;
constexpr std::int64_t kMaxWaitSeconds = 3600;

// Replaces an empty clock function once, at construction, so that later calls need not test for
// it.
SteadyNow orSystemSteady(SteadyNow steadyNow) {
  if (steadyNow) return steadyNow;
  return [] { return steady_clock::now(); };
}

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
  const QByteArray raw(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qsizetype>(bytes.size()));
  return raw.toBase64().toStdString();
}

std::vector<std::uint8_t> fromBase64(const std::string& text, const char* member) {
  // Without the abort flag Qt skips characters outside the alphabet, and a damaged salt or hash
  // would decode to other bytes instead of being reported.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    throw AppLockRecordError(std::string("The PIN record's \"") + member + "\" is not Base64.");
  }
  return {decoded.decoded.begin(), decoded.decoded.end()};
}

// The iteration count travels with the salt and hash, so a PIN set under another count still
// verifies.
struct PinRecord {
  std::int64_t iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

PinRecord readRecord(const std::string& text) {
  try {
    const json::Json record = json::parseObject(text);
    PinRecord out;
    out.iterations = json::requireInt(record, "iter");
    // Checked before any key is derived, so a damaged record cannot ask for an unbounded amount of
    // work.
    if (out.iterations < AppLockService::kMinIterations ||
        out.iterations > AppLockService::kMaxIterations) {
      throw AppLockRecordError("The PIN record's iteration count " +
                               std::to_string(out.iterations) + " is out of range.");
    }
    out.salt = fromBase64(json::requireString(record, "salt"), "salt");
    out.hash = fromBase64(json::requireString(record, "hash"), "hash");
    // The salt may have any length but zero; the hash must match what deriveKey produces.
    if (out.salt.empty() || out.hash.size() != kHashBytes) {
      throw AppLockRecordError("The PIN record's salt or hash has the wrong length.");
    }
    return out;
  } catch (const json::JsonReadError& error) {
    throw AppLockRecordError(std::string("The PIN record cannot be read: ") + error.what());
  }
}

// The end of a lock-out as stored: UTC text with "Z" (or an offset), as this program writes it,
// or the device's local wall time without a zone, as other writers of the record keep it. None
// when the text is not a date-time.
std::optional<system_clock::time_point> storedLockOutEnd(const std::string& text) {
  DateTime parsed;
  try {
    parsed = DateTime::fromSqlText(text);
  } catch (const DateTimeFormatError&) {
    return std::nullopt;
  }
  // A zone is "Z" or an offset after the time; the date's hyphens come before position 10.
  const bool zoned = text.size() > 10 && text.find_first_of("Zz+-", 10) != std::string::npos;
  if (zoned) return parsed.timePoint();
  // Wall time: the instant at which the device's clock reads it. The offset is taken at a first
  // guess and once more at the instant that guess gives, which settles it across a change of
  // daylight saving time.
  const std::int64_t wall = parsed.microsecondsSinceEpoch();
  // The local offset from UTC, in microseconds, in force at the given instant.
  const auto offsetAt = [](std::int64_t micros) {
    return DateTime::fromMicrosecondsSinceEpoch(micros, false).utcOffsetSeconds() * 1'000'000;
  };
  // Say the clock goes from +1 to +2 at 01:00 UTC and the text reads 01:30 that day. The offset at
  // 01:30 UTC is +2, which gives 23:30 UTC the day before; there the offset is +1, so the result
  // is 00:30 UTC, which the device did show as 01:30. One pass alone would be an hour off.
  const std::int64_t instant = wall - offsetAt(wall - offsetAt(wall));
  return DateTime::fromMicrosecondsSinceEpoch(instant).timePoint();
}

std::optional<std::int64_t> parseCount(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // The whole text must be one number: "12x" stops before the end, an empty or overflowing text
  // sets ec, and "-1" parses but is refused as negative.
  if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// A plain function, not a coroutine: the lambda handed to runInBackground must not be a temporary
// inside a co_await expression (g++ frees its captures from the wrong place).
QCoro::Task<std::vector<std::uint8_t>> AppLockService::deriveInBackground(
    std::string pin, std::vector<std::uint8_t> salt, std::int64_t iterations) {
  // The lambda owns the PIN and salt, since this function's parameters are gone once it has
  // returned the task.
  return runInBackground([pin = std::move(pin), salt = std::move(salt), iterations] {
    return deriveKey(pin, salt, iterations);
  });
}

// The clock is kept by address and must outlive the service.
AppLockService::AppLockService(std::shared_ptr<SecureStore> store, const Clock& clock,
                               int iterations, SteadyNow steadyNow)
    : store_(std::move(store)),
      clock_(&clock),
      iterations_(iterations),
      steadyNow_(orSystemSteady(std::move(steadyNow))) {
  if (iterations_ < kMinIterations || iterations_ > kMaxIterations) {
    throw std::invalid_argument("PIN iteration count out of range");
  }
}

bool AppLockService::isValidPin(std::string_view pin) {
  // Counts bytes and compares with ASCII digits, so digits of other scripts are refused whatever
  // the locale.
  return pin.size() >= 4 && pin.size() <= 8 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

seconds AppLockService::lockoutAfter(std::int64_t failures) {
  if (failures < 5) return seconds{0};
  // 30 × 2^7 already passes an hour; stop doubling there so large counts cannot overflow.
  const std::int64_t steps = std::min<std::int64_t>(failures - 5, 7);
  // The fifth failure waits 30 seconds, the sixth 60, the eleventh 1920; from the twelfth on, 30
  // << 7 = 3840 is cut to 3600.
  return seconds{std::min<std::int64_t>(30LL << steps, kMaxWaitSeconds)};
}

// Gathers the differences of all bytes before deciding, so the time taken does not tell where the
// first mismatch lies. Only a difference in length returns early.
bool AppLockService::constantTimeEquals(const std::vector<std::uint8_t>& a,
                                        const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

std::vector<std::uint8_t> AppLockService::deriveKey(const std::string& pin,
                                                    const std::vector<std::uint8_t>& salt,
                                                    std::int64_t iterations) {
  // Has to come before the narrowing cast below, which could turn a count that is out of range
  // into a plausible one.
  if (iterations < kMinIterations || iterations > kMaxIterations) {
    throw AppLockRecordError("PBKDF2 iteration count out of range.");
  }
  std::vector<std::uint8_t> out(kHashBytes);
  if (!pbkdf2Sha256(pin, salt, static_cast<std::uint32_t>(iterations), out)) {
    throw std::runtime_error("PBKDF2 failed.");
  }
  return out;
}

QCoro::Task<bool> AppLockService::isEnabled() {
  // Keeps the service alive while the coroutine is suspended, even if the last outside owner lets
  // go. It holds nothing when the service is not owned by a shared_ptr.
  const auto hold = weak_from_this().lock();
  const auto record = co_await store_->read(kPinKey);
  co_return record.has_value();
}

QCoro::Task<bool> AppLockService::biometricEnabled() {
  const auto hold = weak_from_this().lock();
  const auto value = co_await store_->read(kBiometricKey);
  // A missing value, or any text other than "true", means off.
  co_return value == std::optional<std::string>("true");
}

QCoro::Task<void> AppLockService::setPin(std::string pin) {
  const auto hold = weak_from_this().lock();
  if (!isValidPin(pin)) throw std::invalid_argument(kInvalidPinMessage);
  std::vector<std::uint8_t> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw std::runtime_error("No random bytes for the PIN salt.");
  }
  const std::int64_t iterations = iterations_;
  // The PIN and salt go in as copies; the same salt is needed again for the record.
  auto hash = co_await deriveInBackground(pin, salt, iterations);
  nlohmann::ordered_json record;
  record["v"] = 1;
  record["iter"] = iterations;
  record["salt"] = toBase64(salt);
  record["hash"] = toBase64(hash);
  // The record is written before the failures are cleared, so a failed write leaves the count and
  // a running lock-out in place.
  co_await store_->write(kPinKey, record.dump());
  co_await resetFailures();
}

QCoro::Task<bool> AppLockService::verifyPin(std::string pin) {
  const auto hold = weak_from_this().lock();
  const auto lockedOut = co_await lockedUntil();
  // A try during a lock-out is refused before the PIN is looked at, and does not add to the count.
  if (lockedOut) co_return false;
  const auto stored = co_await store_->read(kPinKey);
  // With no PIN set there is nothing to check, and any input passes.
  if (!stored) co_return true;
  PinRecord record = readRecord(*stored);
  auto derived = co_await deriveInBackground(pin, record.salt, record.iterations);
  if (constantTimeEquals(derived, record.hash)) {
    co_await resetFailures();
    co_return true;
  }
  // The count outlives the lock-out and is cleared only by a right PIN, a new PIN or disable().
  // After the first 30 seconds have passed, one more wrong PIN therefore makes it 6 and costs 60
  // seconds.
  const std::int64_t failures = (co_await storedFailures()) + 1;
  co_await store_->write(kFailuresKey, std::to_string(failures));
  const seconds wait = lockoutAfter(failures);
  if (wait.count() > 0) {
    // The end is recorded twice: as wall time in the store, for the next start of the program, and
    // on the monotonic clock, which lockedUntil() consults first.
    const auto until = clock_->now() + wait;
    co_await store_->write(kLockedUntilKey, DateTime::fromTimePoint(until).toSqlText());
    steadyLockedUntil_ = steadyNow_() + wait;
  }
  co_return false;
}

// Gives the end in wall time, or none when PIN entry is open. The first call after a start takes
// the end from the store; later ones use the monotonic end, if one was set.
QCoro::Task<std::optional<system_clock::time_point>> AppLockService::lockedUntil() {
  const auto hold = weak_from_this().lock();
  const auto steadyNow = steadyNow_();
  if (steadyLockedUntil_) {
    if (steadyNow < *steadyLockedUntil_) {
      // Recomputed from the time left, so with 40 seconds to go the answer is 40 seconds from now
      // even if the wall clock has been changed since.
      co_return clock_->now() +
          std::chrono::duration_cast<system_clock::duration>(*steadyLockedUntil_ - steadyNow);
    }
    // Ended by the monotonic clock: a wall clock set back must not bring it back.
    steadyLockedUntil_.reset();
    // Left in the store, the text would be read by the next call, now that the monotonic end is
    // gone.
    co_await store_->remove(kLockedUntilKey);
    co_return std::nullopt;
  }
  const auto text = co_await store_->read(kLockedUntilKey);
  if (!text) co_return std::nullopt;
  const auto stored = storedLockOutEnd(*text);
  if (!stored) co_return std::nullopt;
  const system_clock::time_point until = *stored;
  const auto now = clock_->now();
  if (until <= now) co_return std::nullopt;
  // A stored end further away than the count allows comes from a wall clock set back while the
  // program was not running: hold it to the wait of the count.
  const auto failuresText = co_await store_->read(kFailuresKey);
  const auto failures = parseCount(failuresText);
  // With 6 failures and a stored end two hours ahead, the wait is held to 60 seconds. When the
  // count is missing, unreadable or below 5, an hour is the limit.
  const seconds allowed =
      failures && *failures >= 5 ? lockoutAfter(*failures) : seconds{kMaxWaitSeconds};
  const auto remaining = std::min<system_clock::duration>(
      until - now, std::chrono::duration_cast<system_clock::duration>(allowed));
  // From here on this run follows the monotonic clock and does not return to the stored text until
  // this end has passed or been reset.
  steadyLockedUntil_ = steadyNow + std::chrono::duration_cast<steady_clock::duration>(remaining);
  co_return now + remaining;
}

QCoro::Task<void> AppLockService::setBiometric(bool enabled) {
  const auto hold = weak_from_this().lock();
  co_await store_->write(kBiometricKey, enabled ? "true" : "false");
}

QCoro::Task<void> AppLockService::disable() {
  const auto hold = weak_from_this().lock();
  // The PIN goes first because isEnabled() looks at nothing else: if a later removal fails, the
  // lock is already off.
  co_await store_->remove(kPinKey);
  co_await store_->remove(kBiometricKey);
  co_await resetFailures();
}

// Takes no hold on the service itself; the methods here that await it already have one.
QCoro::Task<void> AppLockService::resetFailures() {
  steadyLockedUntil_.reset();
  co_await store_->remove(kFailuresKey);
  co_await store_->remove(kLockedUntilKey);
}

QCoro::Task<std::int64_t> AppLockService::storedFailures() {
  // An unreadable count restarts at 0 rather than locking the user out for good.
  const auto text = co_await store_->read(kFailuresKey);
  co_return parseCount(text).value_or(0);
}

// ---- AppLockController ------------------------------------------------------------------------

AppLockController::AppLockController(std::shared_ptr<AppLockService> service,
                                     std::shared_ptr<BiometricUnlock> biometric, const Clock& clock,
                                     std::chrono::seconds lockAfterBackground, SteadyNow steadyNow,
                                     QObject* parent)
    : QObject(parent),
      service_(std::move(service)),
      biometric_(std::move(biometric)),
      clock_(&clock),
      lockAfter_(lockAfterBackground),
      steadyNow_(orSystemSteady(std::move(steadyNow))) {}

// The QPointer turns null when the controller is destroyed during a wait, so it is tested after a
// suspension before members are touched. The local shared_ptr keeps the service usable meanwhile.
QCoro::Task<void> AppLockController::build() {
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<AppLockService> service = service_;
  try {
    const bool enabled = co_await service->isEnabled();
    bool biometric = false;
    if (enabled && alive) biometric = co_await service->biometricEnabled();
    if (!alive) co_return;
    loadError_.clear();
    // Locked starts out equal to enabled: with a PIN set, the application opens locked.
    replace({enabled, enabled, biometric});
  } catch (const std::exception& error) {
    if (!alive) co_return;
    loadError_ = error.what();
    if (loadError_.empty()) loadError_ = "The app lock state cannot be read.";
    // A failed read leaves no state at all rather than one that says unlocked. The signal is sent
    // directly because replace() can only set a value.
    state_.reset();
    Q_EMIT stateChanged();
  }
}

void AppLockController::onBackground() {
  // A repeated call keeps the first moment, so the time away is measured from there.
  if (pausedAt_) return;
  pausedAt_ = clock_->now();
  pausedAtSteady_ = steadyNow_();
}

void AppLockController::onForeground() {
  // Both times are taken and cleared even when nothing gets locked, so the next absence starts
  // afresh.
  const auto pausedAt = std::exchange(pausedAt_, std::nullopt);
  const auto pausedAtSteady = std::exchange(pausedAtSteady_, std::nullopt);
  if (!pausedAt || !state_ || !state_->enabled) return;
  // Away long enough by either clock: a wall clock set back cannot shorten the time away.
  const auto awayWall = clock_->now() - *pausedAt;
  const auto awaySteady = steadyNow_() - *pausedAtSteady;
  // With a limit of 60 seconds, 90 seconds away locks even if the wall clock was set back an hour.
  // The wall clock in turn covers a monotonic clock that stands still while the device sleeps.
  if (awayWall >= lockAfter_ || awaySteady >= lockAfter_) set(true, std::nullopt);
}

QCoro::Task<bool> AppLockController::unlockWithPin(std::string pin) {
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<AppLockService> service = service_;
  // A PIN record that cannot be read throws through to the caller and leaves the state as it was.
  const bool ok = co_await service->verifyPin(std::move(pin));
  if (ok && alive) set(false, std::nullopt);
  co_return ok;
}

QCoro::Task<bool> AppLockController::unlockWithBiometric(std::string reason) {
  // Refused until build() has found biometrics switched on. The service is not involved, so the
  // failure count and a running lock-out stay as they are.
  if (!state_ || !state_->biometric || !biometric_) co_return false;
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<BiometricUnlock> biometric = biometric_;
  const bool ok = co_await biometric->authenticate(std::move(reason));
  if (ok && alive) set(false, std::nullopt);
  co_return ok;
}

QCoro::Task<void> AppLockController::enable(std::string pin) {
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<AppLockService> service = service_;
  co_await service->setPin(std::move(pin));
  // Whoever has just chosen the PIN stays unlocked; the next lock comes from onForeground() or a
  // new build().
  if (alive) replace({true, false, false});
}

QCoro::Task<bool> AppLockController::disable(std::string pin) {
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<AppLockService> service = service_;
  // Goes through the same check as unlocking, so wrong PINs count here too and a lock-out also
  // blocks switching off.
  const bool ok = co_await service->verifyPin(std::move(pin));
  if (!ok) co_return false;
  co_await service->disable();
  if (alive) replace({false, false, false});
  co_return true;
}

QCoro::Task<void> AppLockController::setBiometric(bool enabled) {
  QPointer<AppLockController> alive(this);
  const std::shared_ptr<AppLockService> service = service_;
  co_await service->setBiometric(enabled);
  // The state follows only after the write has succeeded, so a failed write does not show a
  // setting that was not kept.
  if (alive) set(std::nullopt, enabled);
}

// An empty argument leaves its field alone; without a loaded state the call does nothing.
void AppLockController::set(std::optional<bool> locked, std::optional<bool> biometric) {
  if (!state_) return;
  AppLockState next = *state_;
  if (locked) next.locked = *locked;
  if (biometric) next.biometric = *biometric;
  replace(next);
}

void AppLockController::replace(AppLockState state) {
  if (state_ == state) return;
  // Stored before the signal, so that slots reading the state see the new one; an equal state
  // sends no signal.
  state_ = state;
  Q_EMIT stateChanged();
}

}  // namespace quenvar
