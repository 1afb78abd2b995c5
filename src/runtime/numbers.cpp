// The conversion of texts to numbers, the rounding of numbers to integers and to variables.
#include "runtime/numbers.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "runtime/decimal_scaling.hpp"
#include "runtime/errors.hpp"

namespace wander::runtime {

namespace {

// Only this many bytes of a number's text are looked at; a longer number ends there.
constexpr std::ptrdiff_t WindowBytes = 255;
// Digits beyond this many significant ones count only for the magnitude, as if they were zeros.
constexpr int SignificantDigits = 18;
// The written exponent stops growing here, so no run of digits can wrap it.
constexpr int ExponentCap = 32767;
// A hexadecimal or octal value up to here is a 16-bit number; above it, a 32-bit one.
constexpr std::uint64_t Max16Bits = 0xFFFF;
constexpr std::uint64_t Max32Bits = 0xFFFFFFFF;

// Blanks skipped before a number is recognised; a carriage return is not one of them.
bool IsLeadingBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

// Blanks ignored anywhere inside a decimal number.
bool IsBlank(char byte) {
  return IsLeadingBlank(byte) || byte == '\r';
}

bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// The value of a digit of the base, or -1 when the byte is not one.
int DigitValue(char byte, int base) {
  int value = -1;
  if (IsDigit(byte)) {
    value = byte - '0';
  } else if (byte >= 'A' && byte <= 'F') {
    value = byte - 'A' + 10;
  } else if (byte >= 'a' && byte <= 'f') {
    value = byte - 'a' + 10;
  }
  return value < base ? value : -1;
}

// A window of bytes read from front to back.
struct Cursor {
  const char* next = nullptr;
  const char* end = nullptr;

  bool AtEnd() const { return next == end; }
  // The next byte, or NUL at the end (NUL is no part of any number).
  char Peek() const { return AtEnd() ? '\0' : *next; }
  void Advance() { ++next; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(*next)) {
      ++next;
    }
  }
};

Cursor WindowFrom(const char* first, const char* end) {
  const char* last = end - first > WindowBytes ? first + WindowBytes : end;
  return Cursor{first, last};
}

// Powers of ten below 2^64; a product of the digits with one of them that fits 64 bits is exact.
constexpr std::array<std::uint64_t, 20> PowersOfTen = {1ULL,
                                                       10ULL,
                                                       100ULL,
                                                       1000ULL,
                                                       10000ULL,
                                                       100000ULL,
                                                       1000000ULL,
                                                       10000000ULL,
                                                       100000000ULL,
                                                       1000000000ULL,
                                                       10000000000ULL,
                                                       100000000000ULL,
                                                       1000000000000ULL,
                                                       10000000000000ULL,
                                                       100000000000000ULL,
                                                       1000000000000000ULL,
                                                       10000000000000000ULL,
                                                       100000000000000000ULL,
                                                       1000000000000000000ULL,
                                                       10000000000000000000ULL};
// Dividing by 10^k for k up to here (5^k below 2^11) cannot land a quotient closer to a double
// midpoint than an extended unit, so dividing in double precision rounds the same as rounding
// to extended and then to double.
constexpr int DoubleSafeDivisions = 4;
constexpr std::uint64_t DoubleExactIntegers = std::uint64_t{1} << 53;

// digits × 10^exponent, rounded once to the extended format and then to double precision. The
// common cases take a shortcut where the host's double arithmetic gives the same result.
double ScaledValue(std::uint64_t digits, int exponent) {
  if (exponent >= 0 && exponent < static_cast<int>(PowersOfTen.size())) {
    const std::uint64_t power = PowersOfTen[static_cast<std::size_t>(exponent)];
    if (digits <= std::numeric_limits<std::uint64_t>::max() / power) {
      // Exact in the extended format, so only the conversion to double rounds.
      return static_cast<double>(digits * power);
    }
  }
  if (exponent < 0 && exponent >= -DoubleSafeDivisions && digits < DoubleExactIntegers) {
    return static_cast<double>(digits) /
           static_cast<double>(PowersOfTen[static_cast<std::size_t>(-exponent)]);
  }
  return DecimalScaled(digits, exponent).ToDouble();
}

// A type mark after a number: "#" and "!" change nothing, "%" and "&" demand a whole number in
// 16 or 32 bits. Any other byte is no mark and is left alone.
void CheckTypeMark(char mark, bool whole, bool fits16Bits, double value) {
  const bool fits32Bits = value >= -2147483648.0 && value <= 2147483647.0;
  if (mark == '%' && !(whole && fits16Bits)) {
    RaiseError(ErrorNumber::TypeMismatch, Operation::NumericValue);
  }
  if (mark == '&' && !(whole && fits32Bits)) {
    RaiseError(ErrorNumber::TypeMismatch, Operation::NumericValue);
  }
}

bool Fits16Bits(double value) {
  return value >= -32768.0 && value <= 32767.0;
}

// A decimal number: sign, digits with at most one point, exponent, with blanks ignored throughout.
double DecimalValue(Cursor cursor) {
  cursor.SkipBlanks();
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }

  std::uint64_t digits = 0;
  int taken = 0;
  int scale = 0;
  bool point = false;
  bool whole = true;
  for (;;) {
    cursor.SkipBlanks();
    const char byte = cursor.Peek();
    if (byte == '.') {
      if (point) {
        break;
      }
      point = true;
      whole = false;
      cursor.Advance();
      continue;
    }
    if (!IsDigit(byte)) {
      break;
    }
    cursor.Advance();
    const int digit = byte - '0';
    if (taken == 0 && digit == 0) {
      // A leading zero is not significant, but after the point it still shifts the value.
      scale -= point ? 1 : 0;
      continue;
    }
    if (taken < SignificantDigits) {
      digits = digits * 10 + static_cast<std::uint64_t>(digit);
      ++taken;
      scale -= point ? 1 : 0;
      continue;
    }
    scale += point ? 0 : 1;
  }

  int exponent = 0;
  cursor.SkipBlanks();
  const char letter = cursor.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    whole = false;
    cursor.Advance();
    cursor.SkipBlanks();
    bool negativeExponent = false;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      negativeExponent = cursor.Peek() == '-';
      cursor.Advance();
    }
    for (;;) {
      cursor.SkipBlanks();
      if (!IsDigit(cursor.Peek())) {
        break;
      }
      exponent = exponent * 10 + (cursor.Peek() - '0');
      if (exponent > ExponentCap) {
        exponent = ExponentCap;
      }
      cursor.Advance();
    }
    exponent = negativeExponent ? -exponent : exponent;
  }

  double value = 0.0;
  if (digits != 0) {
    value = ScaledValue(digits, scale + exponent);
    if (std::isinf(value)) {
      RaiseError(ErrorNumber::Overflow, Operation::NumericValue);
    }
    value = negative ? -value : value;
  }
  cursor.SkipBlanks();
  CheckTypeMark(cursor.Peek(), whole, Fits16Bits(value), value);
  return value;
}

// A hexadecimal or octal number; first is the byte after "&". Blanks end it.
double RadixValue(const char* first, const char* end) {
  int base = 8;
  if (first != end && (*first == 'H' || *first == 'h')) {
    base = 16;
    ++first;
  } else if (first != end && (*first == 'O' || *first == 'o')) {
    ++first;
  }
  Cursor cursor = WindowFrom(first, end);
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }

  std::uint64_t bits = 0;
  for (int digit = DigitValue(cursor.Peek(), base); digit >= 0;
       digit = DigitValue(cursor.Peek(), base)) {
    bits = bits * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (bits > Max32Bits) {
      // More digits than 32 bits hold: a wrapped value would be silently wrong.
      RaiseError(ErrorNumber::Overflow, Operation::NumericValue);
    }
    cursor.Advance();
  }

  // Up to FFFFh the digits are a 16-bit two's-complement number, above it a 32-bit one.
  const bool sixteenBits = bits <= Max16Bits;
  const std::uint64_t signBit = sixteenBits ? 0x8000 : 0x80000000;
  const std::uint64_t modulus = signBit * 2;
  auto integer = static_cast<std::int64_t>(bits);
  if (bits >= signBit) {
    integer -= static_cast<std::int64_t>(modulus);
  }
  integer = negative ? -integer : integer;
  const auto value = static_cast<double>(integer);
  CheckTypeMark(cursor.Peek(), true, sixteenBits && Fits16Bits(value), value);
  return value;
}

}  // namespace

double NumericValue(const Text& text) {
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end && IsLeadingBlank(*next)) {
    ++next;
  }
  if (next != end && *next == '&') {
    return RadixValue(next + 1, end);
  }
  return DecimalValue(WindowFrom(next, end));
}

std::int16_t RoundToInteger(Extended value) {
  const std::optional<std::int64_t> rounded = value.NearestInteger();
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    RaiseError(ErrorNumber::Overflow, Operation::RoundToInteger);
  }
  return static_cast<std::int16_t>(*rounded);
}

Single StoreNumber(Extended value) {
  const Single single = value.ToFloat();
  if (std::isinf(single) || std::isnan(single)) {
    RaiseError(ErrorNumber::Overflow, Operation::StoreNumber);
  }
  return single;
}

}  // namespace wander::runtime
