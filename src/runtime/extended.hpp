// The extended format of the game's arithmetic, computed in software so that every host gets the
// same results: a 64-bit significand, rounded to nearest with ties to even after each operation.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace wander::runtime {

// Twice the width of the significand, for exact products and aligned sums.
__extension__ typedef unsigned __int128 WideUnsigned;

// A binary floating-point number with a 64-bit significand and the exponent range of the PC's
// extended format (largest finite value just below 2^16384). Every operation rounds its exact
// result once, to nearest with ties to even, whatever the host's own long double is. Values
// below 2^-16382 become zero; nothing the game computes comes near them, and every value it
// keeps is stored in single precision, where they are zero too.
class Extended {
 public:
  constexpr Extended() = default;
  // Exact for every integer of up to 64 bits.
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) constexpr Extended(
      T value) {  // NOLINT: converts implicitly, as the arithmetic does
    if constexpr (std::is_signed_v<T>) {
      *this = FromMagnitude(value < 0, value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                 : static_cast<std::uint64_t>(value));
    } else {
      *this = FromMagnitude(false, static_cast<std::uint64_t>(value));
    }
  }
  // Exact for every single- and double-precision value, infinities and NaN included.
  Extended(double value);  // NOLINT: converts implicitly, as the arithmetic does
  Extended(float value) : Extended(static_cast<double>(value)) {}  // NOLINT: as above

  // The exact value magnitude × 2^exponent rounded once; with sticky, the exact value lies a
  // little above magnitude (by less than one unit of its lowest bit, which must lie at least two
  // bits below the 64 kept).
  static Extended Rounded(bool negative, int exponent, WideUnsigned magnitude, bool sticky = false);
  static Extended Infinity(bool negative = false);
  static Extended NaN();

  // Rounded to nearest, ties to even, with gradual underflow and overflow to infinity.
  double ToDouble() const;
  float ToFloat() const;
  explicit operator double() const { return ToDouble(); }

  // The nearest integer, ties to even; nullopt for NaN, infinities and magnitudes from 2^62.
  std::optional<std::int64_t> NearestInteger() const;

  // A finite value is Significand() × 2^Exponent(), the significand's top bit set; zero has 0.
  std::uint64_t Significand() const { return significand_; }
  int Exponent() const { return exponent_; }
  bool IsNaN() const { return kind_ == Kind::NaN; }
  bool IsInfinite() const { return kind_ == Kind::Infinite; }
  bool IsZero() const { return kind_ == Kind::Zero; }
  bool IsNegative() const { return negative_; }

  Extended operator-() const;
  friend Extended operator+(const Extended& a, const Extended& b);
  friend Extended operator-(const Extended& a, const Extended& b);
  friend Extended operator*(const Extended& a, const Extended& b);
  friend Extended operator/(const Extended& a, const Extended& b);
  friend bool operator==(const Extended& a, const Extended& b);
  // Unordered when either is NaN; +0 and -0 are equal.
  friend std::partial_ordering operator<=>(const Extended& a, const Extended& b);

 private:
  enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN };

  static constexpr Extended FromMagnitude(bool negative, std::uint64_t magnitude) {
    Extended value;
    value.negative_ = negative;
    if (magnitude == 0) {
      return value;
    }
    const int shift = std::countl_zero(magnitude);
    value.kind_ = Kind::Finite;
    value.significand_ = magnitude << shift;
    value.exponent_ = -shift;
    return value;
  }
  template <typename T>
  T Narrowed() const;
  // Sets value and gives true when this is exactly a normal double.
  bool AsDouble(double& value) const;
  friend Extended Sum(const Extended& a, const Extended& b, bool subtract);
  friend std::strong_ordering CompareMagnitudes(const Extended& a, const Extended& b);

  // A finite value is significand_ × 2^exponent_, the significand's top bit set.
  Kind kind_ = Kind::Zero;
  bool negative_ = false;
  int exponent_ = 0;
  std::uint64_t significand_ = 0;
};

}  // namespace wander::runtime
