#include "ledger/local/minor.h"

namespace quenvar {
namespace {

std::int64_t toInt64OrThrow(const mpz_class& value) {
  try {
    return Decimal::fromScaled(value, 0).toInt64();
  } catch (const std::out_of_range&) {
    throw MinorArgumentError("amount", "is outside the supported range");
  }
}

}  // namespace

MinorArgumentError::MinorArgumentError(std::string name, std::string message)
    : std::invalid_argument("Invalid argument (" + name + "): " + message),
      name_(std::move(name)),
      message_(std::move(message)) {}

const Decimal& Minor::maxAmount() {
  static const Decimal value = Decimal::fromInt64(maxAmountUnits);
  return value;
}

mpz_class Minor::roundHalfAwayFromZero(const Decimal& value) {
  // Rounded to no places, the canonical form is a whole number with scale 0.
  return value.rounded(0).unscaled();
}

std::int64_t Minor::fromDecimal(const Decimal& value) {
  return toInt64OrThrow(roundHalfAwayFromZero(value.shifted(scalePlaces)));
}

Decimal Minor::toDecimal(std::int64_t minor) {
  // Whole units and tenths are the most common amounts: their trailing zeros go in 64-bit
  // arithmetic, before the exact number is made (lists convert thousands of amounts).
  int places = scalePlaces;
  while (places > 0 && minor % 10 == 0) {
    minor /= 10;
    --places;
  }
  return Decimal::fromScaled(minor, places);
}

std::int64_t Minor::toBase(std::int64_t minor, const Decimal& rate) {
  if (rate.sign() <= 0) throw MinorArgumentError("rate", "must be greater than zero");
  return toInt64OrThrow(roundHalfAwayFromZero(Decimal::fromInt64(minor) * rate));
}

std::int64_t Minor::add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    throw MinorArgumentError("amount", "is outside the supported range");
  }
  return sum;
}

Decimal Minor::roundRate(const Decimal& rate) { return rate.rounded(ratePlaces); }

std::string Minor::rateText(const Decimal& rate) { return roundRate(rate).toString(); }

}  // namespace quenvar
