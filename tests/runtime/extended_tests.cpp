// Tests of the extended format in software: pinned results, and the PC's own extended
// arithmetic as the reference where the host's long double is that format.
#include "runtime/extended.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "runtime/decimal_scaling.hpp"
#include "runtime/numbers.hpp"

namespace wander::runtime {
namespace {

TEST(Extended, KeepsSixtyFourSignificantBits) {
  // 1 + 2^-63 is the next value above 1; 1 + 2^-64 lies halfway and goes to the even 1, and
  // 1 + 3 × 2^-64 halfway above 1 + 2^-63 goes to the even 1 + 2^-62.
  const Extended one = 1;
  EXPECT_NE(one + 0x1p-63, one);
  EXPECT_EQ(one + 0x1p-64, one);
  EXPECT_EQ(one + 0x3p-64, one + 0x1p-62);
  // The value is the significand times 2 to the exponent, so 1 is 0x8000000000000000 at exponent
  // -63, and 2^-63 is its last bit.
  EXPECT_EQ((one + 0x1p-63).Significand(), 0x8000000000000001ULL);
  // A product of two doubles is exact; a quotient is rounded once.
  EXPECT_EQ(Extended(0x1.0000000000001p0) * 0x1.0000000000001p0,
            one + 0x1p-51 + 0x1p-104 - 0x1p-104);
  // The bits 1010... go on without end; the part cut off is more than half a unit, so the last
  // digit A is rounded up to B.
  EXPECT_EQ((one / 3).Significand(), 0xAAAAAAAAAAAAAAABULL);
  EXPECT_EQ((Extended(2) / 3).Exponent(), -64);
}

TEST(Extended, RoundsToDoubleAndSingleOnce) {
  const Extended one = 1;
  // Halfway cases of the narrower formats go to the even neighbour; a little above goes up.
  EXPECT_EQ((one + 0x1p-53).ToDouble(), 1.0);
  EXPECT_EQ((one + 0x1p-53 + 0x1p-63).ToDouble(), 1.0 + 0x1p-52);
  EXPECT_EQ((one + 0x1p-24).ToFloat(), 1.0f);
  // Going through double on the way would lose the 2^-63, leave an exact halfway case and give 1.
  // ToFloat has to round straight from the 64 bits.
  EXPECT_EQ((one + 0x1p-24 + 0x1p-63).ToFloat(), 1.0f + 0x1p-23f);
  // Gradual underflow and overflow.
  EXPECT_EQ((Extended(0x1p-1074) / 2).ToDouble(), 0.0);
  EXPECT_EQ((Extended(0x1p-1074) * 0.75).ToDouble(), 0x1p-1074);
  EXPECT_EQ((Extended(0x1p-1070) + 0x1p-1074).ToDouble(), 0x1p-1070 + 0x1p-1074);
  EXPECT_TRUE(std::isinf((Extended(std::numeric_limits<double>::max()) * 2).ToDouble()));
  EXPECT_TRUE(std::isinf(Extended(std::numeric_limits<double>::max()).ToFloat()));
}

TEST(Extended, HandlesZerosInfinitiesAndNaN) {
  const Extended one = 1;
  EXPECT_TRUE((one - one).IsZero());
  EXPECT_FALSE((one - one).IsNegative());
  EXPECT_TRUE((Extended(-0.0) + -0.0).IsNegative());
  EXPECT_EQ(Extended(-0.0), Extended(0.0));
  EXPECT_TRUE((one / 0).IsInfinite());
  EXPECT_TRUE((Extended(0) / 0).IsNaN());
  EXPECT_TRUE((Extended::Infinity() - Extended::Infinity()).IsNaN());
  EXPECT_FALSE(Extended::NaN() == Extended::NaN());
  // NaN is unordered, so both comparisons are false, and >= cannot be written as the opposite of
  // <.
  EXPECT_FALSE(Extended::NaN() < one || Extended::NaN() >= one);
  EXPECT_LT(-Extended::Infinity(), Extended(-1e300));
  EXPECT_LT(Extended(-2), Extended(-1));
  EXPECT_GT(Extended(-0.0), Extended(-1e-300));
  // The extended range reaches far beyond double precision before it overflows.
  EXPECT_FALSE((Extended(1e300) * 1e300).IsInfinite());
}

TEST(Extended, FindsTheNearestIntegerWithTiesToEven) {
  struct Case {
    Extended value;
    std::int64_t expected;
  };
  // The 2^-60 beside 0.5 survives in 64 bits and settles the direction, where a detour through
  // double would make a tie of it. The last row is -2305843009213693953.5, a tie that goes to the
  // even neighbour.
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {-2.5, -2},
                        {Extended(0.5) + 0x1p-60, 1},
                        {Extended(0.5) - 0x1p-60, 0},
                        {0x1p-70, 0},
                        {Extended(0x1p61) + 0.5, std::int64_t{1} << 61},
                        {Extended(-0x1p61) - 1.5, -2305843009213693954}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.NearestInteger(), c.expected) << c.value.ToDouble();
  }
  // 2^62 would fit a 64-bit integer, yet the method already gives an empty result there, which
  // callers must expect.
  EXPECT_EQ(Extended(0x1p62).NearestInteger(), std::nullopt);
  EXPECT_EQ(Extended::NaN().NearestInteger(), std::nullopt);
}

TEST(DecimalScaled, MatchesExactPowersAndFarExponents) {
  EXPECT_EQ(DecimalScaled(5, -1).ToDouble(), 0.5);
  EXPECT_EQ(DecimalScaled(123, 27).ToDouble(), 123e27);
  EXPECT_EQ(DecimalScaled(17976931348623157, 292).ToDouble(), 1.7976931348623157e308);
  // The last digit, 9 in place of 7, carries the value past the halfway point above the largest
  // double, so narrowing gives infinity.
  EXPECT_TRUE(std::isinf(DecimalScaled(17976931348623159, 292).ToDouble()));
  EXPECT_EQ(DecimalScaled(49406564584124654, -340).ToDouble(), 0x1p-1074);
  EXPECT_EQ(DecimalScaled(24703282292062327, -340).ToDouble(), 0.0);
  // 1e401 and the value of about 1e-383 below would both fit the PC's extended format;
  // DecimalScaled cuts such far exponents off itself, and a double could hold neither.
  EXPECT_TRUE(DecimalScaled(1, 401).IsInfinite());
  EXPECT_TRUE(DecimalScaled(999999999999999999, -401).IsZero());
}

// The rest compares with the host's long double where that is the PC's extended format.
constexpr bool HostHasTheExtendedFormat = std::numeric_limits<long double>::digits == 64 &&
                                          std::numeric_limits<long double>::max_exponent == 16384;

// Exact only where long double has 64 significand bits, so the tests that use it skip other hosts
// first. The sign is put on last, which keeps a negative zero.
long double AsLongDouble(const Extended& value) {
  if (value.IsNaN()) {
    return std::numeric_limits<long double>::quiet_NaN();
  }
  if (value.IsInfinite()) {
    return value.IsNegative() ? -HUGE_VALL : HUGE_VALL;
  }
  const long double magnitude =
      std::ldexp(static_cast<long double>(value.Significand()), value.Exponent());
  return value.IsNegative() ? -magnitude : magnitude;
}

// Takes finite values only, since converting an infinity or NaN to an integer is undefined. The
// fraction from frexp, times 2^64, is a whole number with its top bit set: 1 is 0.5 times 2^1,
// hence 2^63 at exponent -63.
Extended FromLongDouble(long double value) {
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(value), &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return Extended::Rounded(std::signbit(value), exponent - 64, significand);
}

// Random values of every significand bit, over a range of magnitudes where the game computes.
class Operands {
 public:
  long double Next() {
    const long double significand = static_cast<long double>(bits_(engine_) | (1ULL << 63));
    // From -163 to 36. The significand's top bit is set, so the magnitudes run from 2^-100 to
    // 2^100: no operand is zero, and even a single can hold the range.
    const int exponent = static_cast<int>(engine_() % 200) - 100 - 63;
    const long double value = std::ldexp(significand, exponent);
    return engine_() % 2 == 0 ? value : -value;
  }
  std::mt19937_64& Engine() { return engine_; }

 private:
  std::mt19937_64 engine_{20240131};
  std::uniform_int_distribution<std::uint64_t> bits_;
};

// NaN equals nothing, itself included, so two NaNs are accepted separately. The comparison does
// not tell -0 from +0.
void ExpectSame(const Extended& mine, long double host, const char* what, long double a,
                long double b) {
  EXPECT_TRUE(AsLongDouble(mine) == host || (std::isnan(host) && mine.IsNaN()))
      << what << " of " << static_cast<double>(a) << " and " << static_cast<double>(b);
}

TEST(Extended, ComputesAsThePcsExtendedFormat) {
  if (!HostHasTheExtendedFormat) {
    GTEST_SKIP() << "the host's long double is not the extended format";
  }
  Operands operands;
  // Every third b is a times 1 + 2^-(i % 70). From 64 on the added part rounds away, so b starts
  // out equal to a.
  for (int i = 0; i < 20000; ++i) {
    long double a = operands.Next();
    // Close exponents too, where sums cancel.
    long double b = i % 3 == 0 ? a * (1 + std::ldexp(1.0L, -(i % 70))) : operands.Next();
    if (i % 4 == 1) {
      // Singles and doubles, as the game's variables and converted texts are.
      a = static_cast<float>(a);
      b = i % 8 == 1 ? static_cast<long double>(static_cast<float>(b))
                     : static_cast<long double>(static_cast<double>(b));
    }
    const Extended x = FromLongDouble(a);
    const Extended y = FromLongDouble(b);
    // If the conversion in or out lost a bit, the comparisons below would blame the arithmetic, so
    // a mismatch ends the test.
    ASSERT_EQ(AsLongDouble(x), a);
    ExpectSame(x + y, a + b, "sum", a, b);
    ExpectSame(x - y, a - b, "difference", a, b);
    ExpectSame(x * y, a * b, "product", a, b);
    ExpectSame(x / y, a / b, "quotient", a, b);
    EXPECT_EQ((x + y).ToDouble(), static_cast<double>(a + b));
    EXPECT_EQ((x * y).ToFloat(), static_cast<float>(a * b));
    EXPECT_EQ(x < y, a < b);
    // Scales a to a magnitude from 2^16 up to 2^17, which leaves up to 47 bits after the point to
    // round and keeps the cast in range.
    const long double small = std::ldexp(a, -(std::ilogb(a) - 16));
    EXPECT_EQ(FromLongDouble(small).NearestInteger(),
              static_cast<std::int64_t>(std::nearbyint(small)));
  }
}

TEST(Extended, NarrowsAsThePcsExtendedFormat) {
  if (!HostHasTheExtendedFormat) {
    GTEST_SKIP() << "the host's long double is not the extended format";
  }
  // Given values of every significand width, from below the smallest subnormal to beyond the
  // largest finite value of each narrower format, and values that are exactly doubles.
  std::mt19937_64 engine{20261223};
  for (int i = 0; i < 40000; ++i) {
    const int width = 1 + static_cast<int>(engine() % 64);
    const std::uint64_t significand =
        (engine() >> (64 - width)) | (std::uint64_t{1} << (width - 1));
    const bool toSingle = i % 2 == 0;
    // The ranges pass both ends: down to 2^-180 where a single stops at 2^-149, down to 2^-1130
    // where a double stops at 2^-1074, and above 2^128 and 2^1024 at the top.
    const int exponent = toSingle ? static_cast<int>(engine() % 320) - 180
                                  : static_cast<int>(engine() % 2200) - 1130;
    long double value = std::ldexp(static_cast<long double>(significand), exponent);
    value = engine() % 2 == 0 ? value : -value;
    const Extended x = FromLongDouble(value);
    ASSERT_EQ(AsLongDouble(x), value);
    const double asDouble = x.ToDouble();
    const float asSingle = x.ToFloat();
    // Checked apart because 0.0 and -0.0 compare equal; a negative value that underflows must keep
    // its sign.
    EXPECT_EQ(std::signbit(asDouble), std::signbit(value));
    EXPECT_EQ(std::signbit(asSingle), std::signbit(value));
    EXPECT_EQ(asDouble, static_cast<double>(value)) << static_cast<double>(value);
    EXPECT_EQ(asSingle, static_cast<float>(value)) << static_cast<double>(value);
  }
}

TEST(DecimalScaled, RoundsAsThePcsExtendedFormat) {
  if (!HostHasTheExtendedFormat) {
    GTEST_SKIP() << "the host's long double is not the extended format";
  }
  Operands operands;
  std::mt19937_64& engine = operands.Engine();
  for (int i = 0; i < 4000; ++i) {
    // At most 18 digits stay below 10^18 and so fit 64 bits; the first is never 0, so the number
    // really has this length.
    const int length = 1 + static_cast<int>(engine() % 18);
    std::string text;
    for (int d = 0; d < length; ++d) {
      text += static_cast<char>('0' + (d == 0 ? 1 + engine() % 9 : engine() % 10));
    }
    const std::uint64_t digits = std::stoull(text);
    const int exponent = static_cast<int>(engine() % 700) - 350;
    const std::string written = text + "e" + std::to_string(exponent);
    const long double host = std::strtold(written.c_str(), nullptr);
    EXPECT_EQ(AsLongDouble(DecimalScaled(digits, exponent)), host) << written;
    if (std::isfinite(static_cast<double>(host))) {
      // Expects the text rounded to extended first and to double second, which can differ in the
      // last bit from rounding it to double directly.
      EXPECT_EQ(NumericValue(written), static_cast<double>(host)) << written;
    }
  }
}

}  // namespace
}  // namespace wander::runtime
