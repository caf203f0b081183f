/*
 * Does exact decimal arithmetic on a GMP integer and a count of decimal places. Operations work on
 * whole integers, align powers of ten where needed, and hand the result to the private
 * constructor, whose normalize() restores the canonical form. Equality, the whole-number test and
 * the text output rely on that form. Digits are dropped only where the caller names a number of
 * places: truncated() cuts, while rounded(), toScaledInt64() and divided() share one rounding
 * helper.
 */
#include "platform/decimal.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace quenvar {
namespace {

mpz_class pow10(unsigned long n) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 10, n);
  return result;
}

// Divides `num` by `den` (den > 0) rounding half away from zero.
mpz_class divRoundHalfAway(const mpz_class& num, const mpz_class& den) {
  mpz_class q, r;
  // The quotient is cut towards zero and the remainder takes the sign of `num`. For -7 / 2 that is
  // -3 and -1; twice 1 reaches 2, so the result moves to -4.
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  mpz_class twice = mpz_class(abs(r)) * 2;
  if (twice >= den) {
    // The sign is read from `num` because q may be 0: -1 / 2 has to give -1.
    q += (sgn(num) < 0) ? -1 : 1;
  }
  return q;
}

std::int64_t toInt64Checked(const mpz_class& v) {
  // GMP's C interface converts to long; where long is narrower than 64 bits, the range check and
  // conversion go through decimal text.
  if constexpr (sizeof(long) == sizeof(std::int64_t)) {
    if (!mpz_fits_slong_p(v.get_mpz_t())) throw std::out_of_range("decimal out of the 64-bit range");
    return mpz_get_si(v.get_mpz_t());
  } else {
    static const mpz_class lo(std::to_string(std::numeric_limits<std::int64_t>::min()));
    static const mpz_class hi(std::to_string(std::numeric_limits<std::int64_t>::max()));
    if (v < lo || v > hi) throw std::out_of_range("decimal out of the 64-bit range");
    return std::stoll(v.get_str());
  }
}

}  // namespace

Decimal::Decimal(mpz_class unscaled, int scale) : unscaled_(std::move(unscaled)), scale_(scale) {
  normalize();
}

void Decimal::normalize() {
  if (unscaled_ == 0) {
    scale_ = 0;
    return;
  }
  // Stops at scale 0, so the zeros of a whole number stay: 1250 with scale 2 becomes 125 with
  // scale 1, but 1000 with scale 0 is kept.
  while (scale_ > 0 && mpz_divisible_ui_p(unscaled_.get_mpz_t(), 10)) {
    mpz_divexact_ui(unscaled_.get_mpz_t(), unscaled_.get_mpz_t(), 10);
    --scale_;
  }
  // A negative scale, as shifted() or rounding to negative places can produce, is multiplied out:
  // 12 with scale -2 becomes 1200 with scale 0.
  if (scale_ < 0) {
    unscaled_ *= pow10(static_cast<unsigned long>(-scale_));
    scale_ = 0;
  }
}

namespace {
mpz_class mpzFromInt64(std::int64_t value) {
  if constexpr (sizeof(long) == sizeof(std::int64_t)) {
    return mpz_class(static_cast<long>(value));
  } else {
    return mpz_class(std::to_string(value));
  }
}
}  // namespace

Decimal Decimal::fromInt64(std::int64_t value) { return Decimal(mpzFromInt64(value), 0); }

Decimal Decimal::fromScaled(std::int64_t units, int scale) {
  return Decimal(mpzFromInt64(units), scale);
}

Decimal Decimal::fromScaled(const mpz_class& units, int scale) { return Decimal(units, scale); }

std::optional<Decimal> Decimal::tryParse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string digits;
  std::size_t intStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits.push_back(text[i++]);
  // At least one digit is needed before the point, so ".5", "-" and empty text are refused; the
  // check below refuses "5." likewise.
  if (i == intStart) return std::nullopt;
  int scale = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fracStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits.push_back(text[i++]);
    if (i == fracStart) return std::nullopt;
    scale = static_cast<int>(i - fracStart);
  }
  if (i != text.size()) return std::nullopt;
  // The explicit base keeps leading zeros harmless: with GMP's default of detecting the base,
  // "010" would be read as octal 8.
  mpz_class unscaled(digits, 10);
  if (negative) unscaled = -unscaled;
  return Decimal(std::move(unscaled), scale);
}

Decimal Decimal::parse(std::string_view text) {
  auto value = tryParse(text);
  if (!value) throw DecimalParseError("not a plain decimal number: \"" + std::string(text) + "\"");
  return *value;
}

std::string Decimal::toString() const { return toStringMinPlaces(0); }

std::string Decimal::toStringMinPlaces(int minPlaces) const {
  int places = std::max(scale_, std::max(minPlaces, 0));
  mpz_class digitsValue = ::abs(unscaled_) * pow10(static_cast<unsigned long>(places - scale_));
  std::string digits = digitsValue.get_str();
  // Pads so that one digit is left before the point: 0.05 holds 5 with scale 2, and "5" becomes
  // "005", then "0.05".
  if (static_cast<int>(digits.size()) <= places) {
    digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
  }
  std::string result = sign() < 0 ? "-" : "";
  if (places == 0) return result + digits;
  result += digits.substr(0, digits.size() - static_cast<std::size_t>(places));
  result += '.';
  result += digits.substr(digits.size() - static_cast<std::size_t>(places));
  return result;
}

Decimal Decimal::operator-() const { return Decimal(mpz_class(-unscaled_), scale_); }

Decimal Decimal::operator+(const Decimal& other) const {
  int scale = std::max(scale_, other.scale_);
  mpz_class a = unscaled_ * pow10(static_cast<unsigned long>(scale - scale_));
  mpz_class b = other.unscaled_ * pow10(static_cast<unsigned long>(scale - other.scale_));
  return Decimal(mpz_class(a + b), scale);
}

Decimal Decimal::operator-(const Decimal& other) const { return *this + (-other); }

Decimal Decimal::operator*(const Decimal& other) const {
  return Decimal(mpz_class(unscaled_ * other.unscaled_), scale_ + other.scale_);
}

bool Decimal::operator==(const Decimal& other) const {
  // Comparing the fields is enough because equal values have identical canonical forms.
  return scale_ == other.scale_ && unscaled_ == other.unscaled_;
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
  int s = (*this - other).sign();
  if (s < 0) return std::strong_ordering::less;
  if (s > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

// Only the scale moves: 1.5 shifted by 3 is 15 with scale -2, which normalizes to 1500.
Decimal Decimal::shifted(int power) const { return Decimal(unscaled_, scale_ - power); }

Decimal Decimal::truncated(int places) const {
  if (places >= scale_) return *this;
  mpz_class q;
  mpz_class d = pow10(static_cast<unsigned long>(scale_ - places));
  mpz_tdiv_q(q.get_mpz_t(), unscaled_.get_mpz_t(), d.get_mpz_t());
  return Decimal(std::move(q), places);
}

Decimal Decimal::rounded(int places) const {
  if (places >= scale_) return *this;
  return Decimal(divRoundHalfAway(unscaled_, pow10(static_cast<unsigned long>(scale_ - places))),
                 places);
}

std::int64_t Decimal::toInt64() const {
  if (scale_ != 0) throw std::domain_error("decimal is not a whole number: " + toString());
  return toInt64Checked(unscaled_);
}

std::int64_t Decimal::toScaledInt64(int places) const {
  Decimal r = rounded(places);
  // rounded() may have dropped trailing zeros, so they are put back: 12.3 at 2 places is 123 with
  // scale 1, giving 1230.
  return toInt64Checked(mpz_class(r.unscaled_ * pow10(static_cast<unsigned long>(places - r.scale_))));
}

std::optional<Decimal> Decimal::dividedExactly(const Decimal& divisor) const {
  if (divisor.isZero()) throw std::domain_error("division by zero");
  // this / divisor = (a × 10^sd) / (b × 10^sa)
  mpz_class num = unscaled_ * pow10(static_cast<unsigned long>(divisor.scale_));
  mpz_class den = divisor.unscaled_ * pow10(static_cast<unsigned long>(scale_));
  if (den < 0) {
    den = -den;
    num = -num;
  }
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  if (g != 0) {
    mpz_divexact(num.get_mpz_t(), num.get_mpz_t(), g.get_mpz_t());
    mpz_divexact(den.get_mpz_t(), den.get_mpz_t(), g.get_mpz_t());
  }
  // The quotient terminates exactly when the reduced denominator is 2^i × 5^j.
  mpz_class rest = den;
  unsigned long twos = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
  unsigned long fives = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
  if (rest != 1) return std::nullopt;
  // The smallest power of ten that the denominator divides. For 1 / 8 there are three twos, so k
  // is 3, the factor is 1000 / 8 = 125 and the result is 0.125.
  unsigned long k = std::max(twos, fives);
  mpz_class factor = pow10(k) / den;
  return Decimal(mpz_class(num * factor), static_cast<int>(k));
}

Decimal Decimal::divided(const Decimal& divisor, int places) const {
  if (divisor.isZero()) throw std::domain_error("division by zero");
  // Scale the numerator so that the integer quotient has `places` decimals.
  int shift = places + divisor.scale_ - scale_;
  mpz_class num = unscaled_;
  mpz_class den = divisor.unscaled_;
  if (shift >= 0) {
    num *= pow10(static_cast<unsigned long>(shift));
  } else {
    // Enlarging the denominator leaves the surplus digits in the remainder, so rounding happens
    // once: 1.2345 / 1 at 2 places is 12345 / 100, giving 1.23.
    den *= pow10(static_cast<unsigned long>(-shift));
  }
  // divRoundHalfAway() needs a positive denominator, so the sign moves to the numerator.
  if (den < 0) {
    den = -den;
    num = -num;
  }
  return Decimal(divRoundHalfAway(num, den), places);
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) { return out << value.toString(); }

}  // namespace quenvar
