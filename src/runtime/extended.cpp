// The extended format in software: exact results rounded once to a 64-bit significand.
#include "runtime/extended.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace wander::runtime {

namespace {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "the game's numbers are IEEE 754 singles and doubles");

// A finite value is significand × 2^exponent with the significand in [2^63, 2^64): the PC's
// extended format reaches from 2^-16382 to just below 2^16384.
constexpr int MinExponent = -16382 - 63;
constexpr int MaxExponent = 16384 - 64;

int BitLength(WideUnsigned value) {
  auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) {
    return 128 - std::countl_zero(high);
  }
  return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// Rounds significand × 2^exponent to a format of the given precision whose normal values reach
// from 2^minimum to below 2^(maximum + 1): the rounded significand (at most 2^precision) and its
// exponent. Returns false when the result overflows the format.
bool RoundToFormat(std::uint64_t significand, int exponent, int precision, int minimum, int maximum,
                   std::uint64_t& rounded, int& roundedExponent) {
  const int leading = exponent + 63;  // the value lies in [2^leading, 2^(leading + 1))
  if (leading > maximum) {
    return false;
  }
  int drop = 64 - precision;
  if (leading < minimum) {
    drop += minimum - leading;  // a subnormal result keeps fewer bits
  }
  if (drop > 64) {
    rounded = 0;  // below half the smallest subnormal
    roundedExponent = 0;
    return true;
  }
  const WideUnsigned wide = significand;
  rounded = static_cast<std::uint64_t>(wide >> drop);
  const WideUnsigned dropped = wide & ((WideUnsigned{1} << drop) - 1);
  const WideUnsigned half = WideUnsigned{1} << (drop - 1);
  if (dropped > half || (dropped == half && (rounded & 1) != 0)) {
    ++rounded;
  }
  roundedExponent = exponent + drop;
  // Rounding up may carry into a new leading bit, beyond the largest finite value.
  const int roundedLeading =
      rounded == 0 ? minimum : roundedExponent + 63 - std::countl_zero(rounded);
  return roundedLeading <= maximum;
}

}  // namespace

bool Extended::AsDouble(double& value) const {
  // A normal double has 53 significant bits and its leading bit from 2^-1022 to 2^1023.
  const int leading = exponent_ + 63;
  if (kind_ != Kind::Finite || (significand_ & 0x7FF) != 0 || leading < -1022 || leading > 1023) {
    return false;
  }
  const std::uint64_t bits = (std::uint64_t{negative_} << 63) |
                             (static_cast<std::uint64_t>(leading + 1023) << 52) |
                             ((significand_ >> 11) & ((std::uint64_t{1} << 52) - 1));
  std::memcpy(&value, &bits, sizeof value);  // not bit_cast: see Extended(double)
  return true;
}

Extended::Extended(double value) {
  // Copied rather than bit_cast, which the web build's standard library lacks.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  negative_ = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    kind_ = fraction == 0 ? Kind::Infinite : Kind::NaN;
    return;
  }
  if (biased == 0) {
    // Zero or subnormal: fraction × 2^-1074.
    if (fraction == 0) {
      return;
    }
    const int shift = std::countl_zero(fraction);
    kind_ = Kind::Finite;
    significand_ = fraction << shift;
    exponent_ = -1074 - shift;
    return;
  }
  kind_ = Kind::Finite;
  significand_ = ((std::uint64_t{1} << 52) | fraction) << 11;
  exponent_ = biased - 1023 - 63;
}

Extended Extended::Infinity(bool negative) {
  Extended value;
  value.kind_ = Kind::Infinite;
  value.negative_ = negative;
  return value;
}

Extended Extended::NaN() {
  Extended value;
  value.kind_ = Kind::NaN;
  return value;
}

Extended Extended::Rounded(bool negative, int exponent, WideUnsigned magnitude, bool sticky) {
  Extended value;
  value.negative_ = negative;
  if (magnitude == 0) {
    return value;
  }
  const int shift = BitLength(magnitude) - 64;
  std::uint64_t significand = 0;
  if (shift <= 0) {
    significand = static_cast<std::uint64_t>(magnitude) << -shift;
  } else {
    significand = static_cast<std::uint64_t>(magnitude >> shift);
    const WideUnsigned dropped = magnitude & ((WideUnsigned{1} << shift) - 1);
    const WideUnsigned half = WideUnsigned{1} << (shift - 1);
    const bool aboveHalf = dropped > half || (dropped == half && sticky);
    if (aboveHalf || (dropped == half && (significand & 1) != 0)) {
      ++significand;
      if (significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  exponent += shift;
  if (exponent > MaxExponent) {
    return Infinity(negative);
  }
  if (exponent < MinExponent) {
    return value;
  }
  value.kind_ = Kind::Finite;
  value.significand_ = significand;
  value.exponent_ = exponent;
  return value;
}

namespace {

// The float or double of sign, significand and exponent: rounded × 2^exponent, where rounded
// has come from RoundToFormat for that format (so the value is representable).
template <typename T>
T FromParts(bool negative, std::uint64_t rounded, int exponent) {
  using Bits = std::conditional_t<sizeof(T) == sizeof(std::uint32_t), std::uint32_t, std::uint64_t>;
  static_assert(sizeof(Bits) == sizeof(T));
  constexpr int Precision = std::numeric_limits<T>::digits;  // the hidden bit included
  constexpr int MinNormal = std::numeric_limits<T>::min_exponent - 1;
  constexpr int Bias = std::numeric_limits<T>::max_exponent - 1;
  constexpr Bits FractionMask = (Bits{1} << (Precision - 1)) - 1;
  Bits bits = Bits{negative} << (sizeof(Bits) * 8 - 1);
  if (rounded != 0) {
    const int lead = 63 - std::countl_zero(rounded);
    const int leading = exponent + lead;  // the value lies in [2^leading, 2^(leading + 1))
    if (leading < MinNormal) {
      // A subnormal: its significand counts units of 2^(MinNormal - Precision + 1).
      bits |= static_cast<Bits>(rounded << (exponent - (MinNormal - Precision + 1)));
    } else {
      const int shift = lead - (Precision - 1);
      const std::uint64_t normalized = shift >= 0 ? rounded >> shift : rounded << -shift;
      bits |= (static_cast<Bits>(leading + Bias) << (Precision - 1)) |
              (static_cast<Bits>(normalized) & FractionMask);
    }
  }
  T value = 0;
  std::memcpy(&value, &bits, sizeof value);  // not bit_cast: see Extended(double)
  return value;
}

}  // namespace

// The value in the narrower binary format T (float or double), rounded once.
template <typename T>
T Extended::Narrowed() const {
  constexpr T infinity = std::numeric_limits<T>::infinity();
  switch (kind_) {
    case Kind::Zero:
      return negative_ ? -T{0} : T{0};
    case Kind::Infinite:
      return negative_ ? -infinity : infinity;
    case Kind::NaN:
      return std::numeric_limits<T>::quiet_NaN();
    case Kind::Finite:
      break;
  }
  // Most values the game computes are doubles exactly; the host narrows those with one rounding,
  // to nearest with ties to even, as below.
  double exact = 0;
  if (AsDouble(exact)) {
    return static_cast<T>(exact);
  }
  std::uint64_t rounded = 0;
  int exponent = 0;
  if (!RoundToFormat(significand_, exponent_, std::numeric_limits<T>::digits,
                     std::numeric_limits<T>::min_exponent - 1,
                     std::numeric_limits<T>::max_exponent - 1, rounded, exponent)) {
    return negative_ ? -infinity : infinity;
  }
  return FromParts<T>(negative_, rounded, exponent);
}

double Extended::ToDouble() const {
  return Narrowed<double>();
}

float Extended::ToFloat() const {
  return Narrowed<float>();
}

std::optional<std::int64_t> Extended::NearestInteger() const {
  if (kind_ == Kind::Zero) {
    return 0;
  }
  if (kind_ != Kind::Finite || exponent_ > -2) {
    return std::nullopt;  // 2^62 and beyond, or no number
  }
  const int shift = -exponent_;
  if (shift > 64) {
    return 0;  // below one half
  }
  const WideUnsigned wide = significand_;
  auto whole = static_cast<std::int64_t>(wide >> shift);
  const WideUnsigned fraction = wide & ((WideUnsigned{1} << shift) - 1);
  const WideUnsigned half = WideUnsigned{1} << (shift - 1);
  if (fraction > half || (fraction == half && (whole & 1) != 0)) {
    ++whole;
  }
  return negative_ ? -whole : whole;
}

Extended Extended::operator-() const {
  Extended value = *this;
  value.negative_ = !negative_;
  return value;
}

std::strong_ordering CompareMagnitudes(const Extended& a, const Extended& b) {
  if (a.IsZero() || b.IsZero()) {
    return !a.IsZero() <=> !b.IsZero();
  }
  if (a.exponent_ != b.exponent_) {
    return a.exponent_ <=> b.exponent_;
  }
  return a.significand_ <=> b.significand_;
}

Extended Sum(const Extended& a, const Extended& b, bool subtract) {
  const bool bNegative = b.negative_ != subtract;
  // Two doubles whose double sum is exact (its rounding error, by TwoSum, is zero) need no
  // rounding here: the common case of the game's positions and counters.
  double x = 0;
  double y = 0;
  if (a.AsDouble(x) && b.AsDouble(y)) {
    y = subtract ? -y : y;
    const double sum = x + y;
    const double yPart = sum - x;
    const double xPart = sum - yPart;
    if ((x - xPart) + (y - yPart) == 0 && std::isnormal(sum)) {
      return Extended(sum);
    }
  }
  if (a.IsNaN() || b.IsNaN()) {
    return Extended::NaN();
  }
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsInfinite() && b.IsInfinite() && a.negative_ != bNegative) {
      return Extended::NaN();
    }
    return a.IsInfinite() ? a : Extended::Infinity(bNegative);
  }
  if (b.IsZero()) {
    if (a.IsZero()) {
      Extended zero;
      zero.negative_ = a.negative_ && bNegative;
      return zero;
    }
    return a;
  }
  if (a.IsZero()) {
    Extended value = b;
    value.negative_ = bNegative;
    return value;
  }
  // The larger magnitude first; the smaller is aligned below it, with every bit shifted out
  // folded into the lowest, which lies below the rounding position whenever it is set.
  const bool swap = CompareMagnitudes(a, b) == std::strong_ordering::less;
  const Extended& large = swap ? b : a;
  const Extended& small = swap ? a : b;
  const bool largeNegative = swap ? bNegative : a.negative_;
  const bool sameSign = a.negative_ == bNegative;
  const int distance = large.exponent_ - small.exponent_;
  const WideUnsigned aligned = WideUnsigned{large.significand_} << 62;
  WideUnsigned smaller = 1;
  if (distance < 127) {
    const WideUnsigned full = WideUnsigned{small.significand_} << 62;
    smaller = full >> distance;
    if ((smaller << distance) != full) {
      smaller |= 1;
    }
  }
  const WideUnsigned magnitude = sameSign ? aligned + smaller : aligned - smaller;
  // An exact cancellation gives +0, as the default rounding does.
  return Extended::Rounded(magnitude == 0 ? false : largeNegative, large.exponent_ - 62, magnitude,
                           false);
}

Extended operator+(const Extended& a, const Extended& b) {
  return Sum(a, b, false);
}

Extended operator-(const Extended& a, const Extended& b) {
  return Sum(a, b, true);
}

Extended operator*(const Extended& a, const Extended& b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.IsNaN() || b.IsNaN()) {
    return Extended::NaN();
  }
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsZero() || b.IsZero()) {
      return Extended::NaN();
    }
    return Extended::Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) {
    Extended zero;
    zero.negative_ = negative;
    return zero;
  }
  // Two doubles whose significant bits together fit 53 multiply exactly in double precision.
  double x = 0;
  double y = 0;
  if (a.AsDouble(x) && b.AsDouble(y) &&
      (64 - std::countr_zero(a.significand_)) + (64 - std::countr_zero(b.significand_)) <= 53) {
    const double product = x * y;
    if (std::isnormal(product)) {
      return Extended(product);
    }
  }
  const WideUnsigned product = WideUnsigned{a.significand_} * b.significand_;
  return Extended::Rounded(negative, a.exponent_ + b.exponent_, product, false);
}

Extended operator/(const Extended& a, const Extended& b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.IsNaN() || b.IsNaN() || (a.IsInfinite() && b.IsInfinite()) || (a.IsZero() && b.IsZero())) {
    return Extended::NaN();
  }
  if (a.IsInfinite() || b.IsZero()) {
    return Extended::Infinity(negative);
  }
  if (a.IsZero() || b.IsInfinite()) {
    Extended zero;
    zero.negative_ = negative;
    return zero;
  }
  // A quotient of exactly 64 bits, and the remainder against half the divisor for rounding.
  const int shift = a.significand_ >= b.significand_ ? 63 : 64;
  const WideUnsigned dividend = WideUnsigned{a.significand_} << shift;
  auto quotient = static_cast<std::uint64_t>(dividend / b.significand_);
  const WideUnsigned twiceRemainder = (dividend % b.significand_) * 2;
  int exponent = a.exponent_ - b.exponent_ - shift;
  if (twiceRemainder > b.significand_ ||
      (twiceRemainder == b.significand_ && (quotient & 1) != 0)) {
    ++quotient;
    if (quotient == 0) {
      quotient = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return Extended::Rounded(negative, exponent, quotient, false);
}

bool operator==(const Extended& a, const Extended& b) {
  return (a <=> b) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(const Extended& a, const Extended& b) {
  if (a.IsNaN() || b.IsNaN()) {
    return std::partial_ordering::unordered;
  }
  if (a.IsZero() && b.IsZero()) {
    return std::partial_ordering::equivalent;
  }
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  std::strong_ordering magnitude = std::strong_ordering::equal;
  if (a.IsInfinite() || b.IsInfinite()) {
    magnitude = a.IsInfinite() <=> b.IsInfinite();
  } else {
    magnitude = CompareMagnitudes(a, b);
  }
  return a.negative_ ? 0 <=> magnitude : magnitude <=> 0;
}

}  // namespace wander::runtime
