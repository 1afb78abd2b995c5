// The conversion of texts to numbers, the rounding of numbers to integers and to variables.
#include "runtime/numbers.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/errors.hpp"

namespace wander::runtime {

namespace {

// Only this many bytes of a number's text are looked at; a longer number ends there.
constexpr std::ptrdiff_t WindowBytes = 255;
// Digits beyond this many significant ones count only for the magnitude, as if they were zeros.
constexpr int SignificantDigits = 18;
// The written exponent stops growing here, so no run of digits can wrap it.
constexpr int ExponentCap = 32767;
// Powers of ten up to here are exact in the extended format (5^27 < 2^64), so one multiplication
// or division by them rounds the value once, correctly.
constexpr int ExactPowers = 27;
// A hexadecimal or octal value up to here is a 16-bit number; above it, a 32-bit one.
constexpr std::uint64_t Max16Bits = 0xFFFF;
constexpr std::uint64_t Max32Bits = 0xFFFFFFFF;

constexpr std::array<Extended, ExactPowers + 1> PowersOfTen = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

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

// digits × 10^exponent, rounded once to the extended format and then to double precision.
double ScaledValue(std::uint64_t digits, int exponent) {
  Extended extended = static_cast<Extended>(digits);
  if (exponent > 0 && exponent <= ExactPowers) {
    extended *= PowersOfTen[static_cast<std::size_t>(exponent)];
  } else if (exponent < 0 && exponent >= -ExactPowers) {
    extended /= PowersOfTen[static_cast<std::size_t>(-exponent)];
  } else if (exponent != 0) {
    // Far exponents are rare in the game's files; the library's conversion is correctly rounded
    // to the extended format, and the digits and exponent are short enough for a stack buffer.
    std::array<char, 48> written{};
    std::snprintf(written.data(), written.size(), "%llue%d",
                  static_cast<unsigned long long>(digits), exponent);
    extended = std::strtold(written.data(), nullptr);
  }
  return static_cast<double>(extended);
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
  // Near the 16-bit range, which is every value the game rounds, the whole part and the fraction
  // split exactly, and halfway cases go to the even neighbour as the default rounding mode does;
  // this is many times cheaper than the library's rounding.
  if (value > -65536.0L && value < 65536.0L) {
    auto whole = static_cast<std::int32_t>(value);
    const Extended fraction = value - whole;
    const bool odd = (whole & 1) != 0;
    if (fraction > 0.5L || (fraction == 0.5L && odd)) {
      ++whole;
    } else if (fraction < -0.5L || (fraction == -0.5L && odd)) {
      --whole;
    }
    if (whole < -32768 || whole > 32767) {
      RaiseError(ErrorNumber::Overflow, Operation::RoundToInteger);
    }
    return static_cast<std::int16_t>(whole);
  }
  // The default rounding mode rounds halfway cases to even; NaN fails both comparisons.
  const Extended rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0L && rounded <= 32767.0L)) {
    RaiseError(ErrorNumber::Overflow, Operation::RoundToInteger);
  }
  return static_cast<std::int16_t>(rounded);
}

Single StoreNumber(Extended value) {
  const auto single = static_cast<Single>(value);
  if (std::isinf(single) || std::isnan(single)) {
    RaiseError(ErrorNumber::Overflow, Operation::StoreNumber);
  }
  return single;
}

}  // namespace wander::runtime
