// Decimal: exact decimal numbers of arbitrary precision over GMP.
//
// A value is an integer `unscaled` and a count of decimal places `scale` (value = unscaled /
// 10^scale), always kept canonical: no trailing zero digits after the point, and zero has scale 0.
// There is no floating point anywhere: money, quantities and rates are all Decimals.
//
// The text grammar is strict and plain: an optional sign, one or more ASCII digits, and optionally
// a point followed by one or more digits ("-12.50", "0.1", "+3"). No exponent, no spaces, no
// grouping; anything else is refused.
#pragma once

#include <gmpxx.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvar {

class DecimalParseError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Decimal {
 public:
  Decimal() = default;
  Decimal(int value) : unscaled_(value) {}  // NOLINT: small literals read naturally
  static Decimal fromInt64(std::int64_t value);
  // units × 10^-scale, e.g. fromScaled(12345, 4) is 1.2345.
  static Decimal fromScaled(std::int64_t units, int scale);
  static Decimal fromScaled(const mpz_class& units, int scale);

  // Throws DecimalParseError when the text is not in the plain grammar.
  static Decimal parse(std::string_view text);
  static std::optional<Decimal> tryParse(std::string_view text);

  // Canonical text: "-12.34", "0", "1000"; never an exponent or a trailing zero.
  std::string toString() const;
  // Text with at least `minPlaces` decimals, e.g. toFixedAtLeast(2) of 5 is "5.00", of 1.234 "1.234".
  std::string toStringMinPlaces(int minPlaces) const;

  Decimal operator-() const;
  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  Decimal operator*(const Decimal& other) const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

  bool operator==(const Decimal& other) const;
  std::strong_ordering operator<=>(const Decimal& other) const;

  int sign() const { return sgn(unscaled_); }
  bool isZero() const { return sign() == 0; }
  bool isNegative() const { return sign() < 0; }
  bool isInteger() const { return scale_ == 0; }
  Decimal abs() const { return isNegative() ? -*this : *this; }
  // Number of decimal places of the canonical form.
  int scale() const { return scale_; }
  const mpz_class& unscaled() const { return unscaled_; }

  // value × 10^power (power may be negative).
  Decimal shifted(int power) const;
  // Cut to `places` decimals towards zero.
  Decimal truncated(int places) const;
  // Rounded to `places` decimals, half away from zero.
  Decimal rounded(int places) const;

  // The integer value; throws std::domain_error when not whole and std::out_of_range when it does
  // not fit in 64 bits.
  std::int64_t toInt64() const;
  // Rounds half away from zero to `places` decimals and returns the scaled integer:
  // toScaledInt64(4) of 12.34565 is 123457. Throws std::out_of_range when it does not fit.
  std::int64_t toScaledInt64(int places) const;

  // The exact quotient when it has a finite decimal expansion, none otherwise (e.g. 1/3).
  // Throws std::domain_error on division by zero.
  std::optional<Decimal> dividedExactly(const Decimal& divisor) const;
  // The quotient rounded half away from zero to `places` decimals. Throws on division by zero.
  Decimal divided(const Decimal& divisor, int places) const;

 private:
  Decimal(mpz_class unscaled, int scale);
  void normalize();

  mpz_class unscaled_{0};
  int scale_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Decimal& value);

}  // namespace quenvar
