// Minor: money in minor units. A minor unit is one ten-thousandth of the currency unit for every
// currency (12.5 afghani is 125000 minor units); the local database stores amounts as signed
// 64-bit minor units, while forms, records and request bodies carry exact Decimals. Exchange rates
// (base-currency units for one foreign unit) are rounded half away from zero to eight places
// wherever the engine takes one in, and stored as decimal text.
//
// All arithmetic is exact (GMP); nothing here uses floating point.
#pragma once

#include "platform/decimal.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quenvar {

// A conversion given an argument it cannot take: an amount beyond the 64-bit range after scaling,
// or a rate at most zero. `name` is the argument ("amount", "rate").
class MinorArgumentError : public std::invalid_argument {
 public:
  MinorArgumentError(std::string name, std::string message);
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }

 private:
  std::string name_;
  std::string message_;
};

class Minor {
 public:
  Minor() = delete;

  static constexpr std::int64_t scale = 10000;          // minor units per unit
  static constexpr std::int64_t rateScale = 100000000;  // 10^8, the rate precision
  static constexpr int scalePlaces = 4;
  static constexpr int ratePlaces = 8;
  // The largest amount the engine accepts, in units and in minor units.
  static constexpr std::int64_t maxAmountUnits = 100'000'000'000;
  static constexpr std::int64_t maxAmountMinor = maxAmountUnits * scale;
  static const Decimal& maxAmount();

  // The integer nearest to `value`, halves away from zero: 2.5 gives 3, -2.5 gives -3.
  static mpz_class roundHalfAwayFromZero(const Decimal& value);
  // The minor units of an amount, rounded half away from zero: 12.34565 gives 123457.
  // Throws MinorArgumentError("amount", "is outside the supported range") beyond 64 bits.
  static std::int64_t fromDecimal(const Decimal& value);
  // minor / 10000, exact.
  static Decimal toDecimal(std::int64_t minor);
  // The base-currency minor units of `minor` at `rate`, rounded half away from zero.
  // Throws MinorArgumentError("rate", "must be greater than zero") for a rate at most zero, and
  // the "amount" error when the result does not fit in 64 bits.
  static std::int64_t toBase(std::int64_t minor, const Decimal& rate);
  // a + b. Throws the "amount" error when the sum does not fit in 64 bits.
  static std::int64_t add(std::int64_t a, std::int64_t b);
  // The rate rounded half away from zero to eight decimal places.
  static Decimal roundRate(const Decimal& rate);
  // The stored text of a rate: its roundRate in plain decimal form ("1", "74.5", "0.0125").
  static std::string rateText(const Decimal& rate);
};

}  // namespace quenvar
