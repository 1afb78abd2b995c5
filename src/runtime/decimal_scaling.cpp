// Decimal digits scaled by a power of ten: one multiplication or division where the power is
// exact in the extended format, exact integer arithmetic beyond.
#include "runtime/decimal_scaling.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

namespace wander::runtime {

namespace {

// Powers of ten up to here are exact in the extended format (5^27 < 2^64), so one
// multiplication or division by them rounds the value once.
constexpr int ExactPowers = 27;
// Beyond this the value lies outside double precision whatever its digits.
constexpr int FarthestExponent = 400;

// A non-negative integer of any size, in 32-bit words, least significant first.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t value) {
    words_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    Trim();
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& word : words_) {
      const std::uint64_t product = std::uint64_t{word} * factor + carry;
      word = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      words_.push_back(static_cast<std::uint32_t>(carry));
    }
  }

  void ShiftLeft(int bits) {
    const auto wordShift = static_cast<std::size_t>(bits / 32);
    const int bitShift = bits % 32;
    words_.insert(words_.begin(), wordShift, 0);
    if (bitShift != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = wordShift; i < words_.size(); ++i) {
        const std::uint32_t word = words_[i];
        words_[i] = (word << bitShift) | carry;
        carry = word >> (32 - bitShift);
      }
      if (carry != 0) {
        words_.push_back(carry);
      }
    }
    Trim();
  }

  void ShiftRightOne() {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const std::uint32_t next = i + 1 < words_.size() ? words_[i + 1] : 0;
      words_[i] = (words_[i] >> 1) | (next << 31);
    }
    Trim();
  }

  // this -= other; other must not be larger.
  void Subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      std::int64_t difference = std::int64_t{words_[i]} - borrow -
                                (i < other.words_.size() ? std::int64_t{other.words_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      words_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    Trim();
  }

  friend std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.words_.size() != b.words_.size()) {
      return a.words_.size() <=> b.words_.size();
    }
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) {
        return a.words_[i] <=> b.words_[i];
      }
    }
    return std::strong_ordering::equal;
  }

  bool IsZero() const { return words_.empty(); }

  int BitLength() const {
    if (words_.empty()) {
      return 0;
    }
    return static_cast<int>(words_.size() * 32) - std::countl_zero(words_.back());
  }

  bool Bit(int position) const {
    const auto word = static_cast<std::size_t>(position / 32);
    return word < words_.size() && ((words_[word] >> (position % 32)) & 1) != 0;
  }

  // Whether any bit below the position is set.
  bool AnyBelow(int position) const {
    for (int bit = 0; bit < position; ++bit) {
      if (Bit(bit)) {
        return true;
      }
    }
    return false;
  }

  // The bits from the position up, at most 128 of them.
  WideUnsigned BitsFrom(int position) const {
    WideUnsigned bits = 0;
    for (int bit = std::min(BitLength(), position + 128) - 1; bit >= position; --bit) {
      bits = (bits << 1) | (Bit(bit) ? 1 : 0);
    }
    return bits;
  }

 private:
  void Trim() {
    while (!words_.empty() && words_.back() == 0) {
      words_.pop_back();
    }
  }

  std::vector<std::uint32_t> words_;
};

BigUnsigned PowerOfFive(int power) {
  BigUnsigned value(1);
  for (int i = 0; i < power; ++i) {
    value.Multiply(5);
  }
  return value;
}

// A value held exactly, rounded to 64 bits from its leading 66 with the rest as sticky.
Extended RoundedFrom(const BigUnsigned& value, int exponent, bool sticky) {
  const int low = std::max(0, value.BitLength() - 66);
  sticky = sticky || value.AnyBelow(low);
  return Extended::Rounded(false, exponent + low, value.BitsFrom(low), sticky);
}

// digits × 10^exponent = digits × 5^exponent × 2^exponent, the product exact.
Extended FarAbove(std::uint64_t digits, int exponent) {
  BigUnsigned value(digits);
  for (int i = 0; i < exponent; ++i) {
    value.Multiply(5);
  }
  return RoundedFrom(value, exponent, false);
}

// digits × 10^-power = digits / 5^power × 2^-power: a quotient of at least 66 bits by long
// division, the remainder as sticky.
Extended FarBelow(std::uint64_t digits, int power) {
  const BigUnsigned divisor = PowerOfFive(power);
  BigUnsigned remainder(digits);
  const int shift = divisor.BitLength() - remainder.BitLength() + 66;
  remainder.ShiftLeft(shift);
  const int top = remainder.BitLength() - divisor.BitLength();
  BigUnsigned step = divisor;
  step.ShiftLeft(top);
  WideUnsigned quotient = 0;
  for (int bit = top; bit >= 0; --bit) {
    quotient <<= 1;
    if (remainder >= step) {
      remainder.Subtract(step);
      quotient |= 1;
    }
    step.ShiftRightOne();
  }
  return Extended::Rounded(false, -shift - power, quotient, !remainder.IsZero());
}

}  // namespace

Extended DecimalScaled(std::uint64_t digits, int exponent) {
  if (digits == 0) {
    return Extended();
  }
  if (exponent == 0) {
    return Extended(digits);
  }
  if (exponent > FarthestExponent) {
    return Extended::Infinity();
  }
  if (exponent < -FarthestExponent) {
    return Extended();
  }
  const int power = exponent < 0 ? -exponent : exponent;
  if (power <= ExactPowers) {
    std::uint64_t five = 1;
    for (int i = 0; i < power; ++i) {
      five *= 5;
    }
    const Extended scale = Extended::Rounded(false, power, five);
    return exponent > 0 ? Extended(digits) * scale : Extended(digits) / scale;
  }
  return exponent > 0 ? FarAbove(digits, exponent) : FarBelow(digits, power);
}

}  // namespace wander::runtime
