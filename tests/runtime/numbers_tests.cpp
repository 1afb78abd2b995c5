// Tests of the conversion of texts to numbers and of numbers to integers and variables.
#include "runtime/numbers.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/expect_error.hpp"

namespace wander::runtime {
namespace {

using testing::ErrorNumberOf;

constexpr int Overflow = static_cast<int>(ErrorNumber::Overflow);
constexpr int TypeMismatch = static_cast<int>(ErrorNumber::TypeMismatch);

// One text and what NumericValue makes of it: a value, or the number of the failure.
struct NumericCase {
  std::string text;
  double value = 0.0;
  std::optional<int> error;
};

// Converts, and reports a failure as its error number.
void ExpectNumericCase(const NumericCase& c) {
  double value = 0.0;
  const std::optional<int> error = ErrorNumberOf([&] { value = NumericValue(c.text); });
  EXPECT_EQ(error, c.error) << "text \"" << c.text << "\"";
  if (!c.error && !error) {
    EXPECT_EQ(value, c.value) << "text \"" << c.text << "\"";
  }
}

TEST(NumericValue, ReadsTheGameNumberForms) {
  const NumericCase cases[] = {
      {"", 0.0, {}},
      {"  12", 12.0, {}},
      {"1 2", 12.0, {}},
      {"12abc", 12.0, {}},
      {"abc", 0.0, {}},
      {"- 5", -5.0, {}},
      {"+4", 4.0, {}},
      {".5", 0.5, {}},
      {"1.2.3", 1.2, {}},
      {"2E1", 20.0, {}},
      {"2d1", 20.0, {}},
      {"5E-1", 0.5, {}},
      {"1E", 1.0, {}},
      {"E5", 0.0, {}},
      {"&H1F", 31.0, {}},
      {"&hff", 255.0, {}},
      {"&HFFFF", -1.0, {}},
      {"&H8000", -32768.0, {}},
      {"&H10000", 65536.0, {}},
      {"&O17", 15.0, {}},
      {"&17", 15.0, {}},
      {"&O18", 1.0, {}},
      {"&H 1", 0.0, {}},
      {"12%", 12.0, {}},
      {"1E999", 0.0, Overflow},
      {"1.5%", 0.0, TypeMismatch},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, IgnoresBlanksInsideDecimalNumbers) {
  // Carriage returns are no leading blanks, but inside a decimal number every blank is ignored;
  // so a carriage return before "&" makes the text decimal, and "&" ends it at once.
  const NumericCase cases[] = {
      {"\t\n 7", 7.0, {}},   {"\r7", 7.0, {}},       {"1\r\n2", 12.0, {}}, {"1\t.\t5", 1.5, {}},
      {"- \r\n3", -3.0, {}}, {"2 E \r- 1", 0.2, {}}, {"1 2 %", 12.0, {}},  {"\n&H10", 16.0, {}},
      {"\t&H10", 16.0, {}},  {"\r&H10", 0.0, {}},    {"&H1 0", 1.0, {}},   {"1-2", 1.0, {}},
      {"--5", 0.0, {}},      {"-", 0.0, {}},         {".", 0.0, {}},       {"0.000", 0.0, {}},
      {"007", 7.0, {}},      {"1.5#", 1.5, {}},      {"1.5!", 1.5, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, AcceptsATypeMarkOnlyWhereTheValueFits) {
  const NumericCase cases[] = {
      {"-32768%", -32768.0, {}},
      {"32767%", 32767.0, {}},
      {"32768%", 0.0, TypeMismatch},
      {"-32769%", 0.0, TypeMismatch},
      {"1E2%", 0.0, TypeMismatch},
      {"12.%", 0.0, TypeMismatch},
      {"2147483647&", 2147483647.0, {}},
      {"-2147483648&", -2147483648.0, {}},
      {"2147483648&", 0.0, TypeMismatch},
      {"1.5&", 0.0, TypeMismatch},
      {"1.5 %", 0.0, TypeMismatch},
      // A mark after a hexadecimal or octal number must follow its last digit directly.
      {"&HFF%", 255.0, {}},
      {"&HFFFF%", -1.0, {}},
      {"&H10000%", 0.0, TypeMismatch},
      {"&HFFFFFFFF%", 0.0, TypeMismatch},
      {"&H10000&", 65536.0, {}},
      {"&HFFFFFFFF&", -1.0, {}},
      {"&H1.5%", 1.0, {}},
      {"&O17#", 15.0, {}},
      {"&HFF !", 255.0, {}},
      {"&H10000 %", 65536.0, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, ReadsHexadecimalAndOctalIn16And32Bits) {
  const NumericCase cases[] = {
      {"&H7FFF", 32767.0, {}},
      {"&H0000FFFF", -1.0, {}},
      {"&H7FFFFFFF", 2147483647.0, {}},
      {"&H80000000", -2147483648.0, {}},
      {"&HFFFFFFFF", -1.0, {}},
      {"&hAbC", 2748.0, {}},
      {"&H-1", -1.0, {}},
      {"&H+1F", 31.0, {}},
      {"&O177777", -1.0, {}},
      {"&O37777777777", -1.0, {}},
      {"&o10", 8.0, {}},
      {"&", 0.0, {}},
      {"&H", 0.0, {}},
      {"&HG", 0.0, {}},
      {"&9", 0.0, {}},
      {"&H000000000000001", 1.0, {}},
      // More digits than 32 bits hold fail rather than wrap.
      {"&H100000000", 0.0, Overflow},
      {"&O40000000000", 0.0, Overflow},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, TakesEighteenSignificantDigitsExactly) {
  // 2^63 + 1024 is halfway between two doubles. With all its digits, ...833 lies above that
  // midpoint and would round up; cut to 18 digits it lies below and rounds down to 2^63.
  const NumericCase cases[] = {
      {"9223372036854776833", 9223372036854775808.0, {}},
      {"922337203685477683.3E1", 9223372036854775808.0, {}},
      // Leading zeros are no significant digits, before or after the point.
      {"0009223372036854776833", 9223372036854775808.0, {}},
      {"0.0000000000009223372036854776833E31", 9223372036854775808.0, {}},
      // Digits after the eighteenth, behind the point, change nothing.
      {"9007199254740993.00000001", 9007199254740992.0, {}},
      {"123456789012345678999999", 123456789012345678000000.0, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
  EXPECT_NE(NumericValue("9223372036854776833"), std::strtod("9223372036854776833", nullptr));
}

TEST(NumericValue, RoundsThroughTheExtendedFormat) {
  // Each of these lies just off a double midpoint, closer to it than half an extended unit:
  // rounded to extended first it lands on the midpoint and goes to the even neighbour, one unit
  // away from the correctly rounded double.
  const NumericCase cases[] = {
      {"819195131294924455E8", 0x1.0f0c86d21f4cep+86, {}},
      {"960721963603093291E3", 0x1.a0a5907e30f12p+69, {}},
      {"134010818732950893E49", 0x1.9733ebea7c87ap+219, {}},
      {"733016565209905335E-64", 0x1.ac859f706a832p-154, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
    EXPECT_NE(NumericValue(c.text), std::strtod(c.text.c_str(), nullptr)) << c.text;
  }
}

TEST(NumericValue, ReadsExponentsWithEOrD) {
  const NumericCase cases[] = {
      {"1D2", 100.0, {}},
      {"1.5d-1", 0.15, {}},
      {"1e+2", 100.0, {}},
      {"1E+", 1.0, {}},
      {"1Ex", 1.0, {}},
      {"25E-1", 2.5, {}},
      {"1E308", 1e308, {}},
      {"1E-300", 1e-300, {}},
      // The exponent stops growing at 32767 instead of wrapping to a small or negative value.
      {"1E99999999999999999999", 0.0, Overflow},
      {"1E-99999999999999999999", 0.0, {}},
      {"1E32767", 0.0, Overflow},
      {"1E-32767", 0.0, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, OverflowsBeyondDoubleAndUnderflowsToZero) {
  const NumericCase cases[] = {
      {"1.7976931348623157E308", DBL_MAX, {}},
      // Below the midpoint between the largest double and 2^1024 it still rounds to the largest.
      {"1.7976931348623158E308", DBL_MAX, {}},
      {"1.7976931348623159E308", 0.0, Overflow},
      {"-1.7976931348623159E308", 0.0, Overflow},
      {"4.9406564584124654E-324", 0x1p-1074, {}},
      {"3E-324", 0x1p-1074, {}},
      {"2E-324", 0.0, {}},
      {"1E-400", 0.0, {}},
      {"-1E-400", 0.0, {}},
      {"2.2250738585072014E-308", DBL_MIN, {}},
  };
  for (const NumericCase& c : cases) {
    ExpectNumericCase(c);
  }
}

TEST(NumericValue, LooksAtOnly255Bytes) {
  // Given a number that runs on past its first 255 bytes, those bytes alone count.
  const std::string ones(300, '1');
  const std::string twoHundredFiftyFiveOnes(255, '1');
  EXPECT_EQ(NumericValue(ones), std::strtod(twoHundredFiftyFiveOnes.c_str(), nullptr));

  // The window starts after the leading blanks, and blanks inside it take room in it.
  EXPECT_EQ(NumericValue(std::string(400, ' ') + "1" + std::string(254, '0') + "0"), 1e254);
  EXPECT_EQ(NumericValue("1" + std::string(253, ' ') + "23"), 12.0);
  // An exponent or a type mark past the window is not read; an exponent cut by it keeps the
  // digits inside.
  EXPECT_EQ(NumericValue("1" + std::string(254, '0') + "E-250"), 1e254);
  EXPECT_EQ(NumericValue("1" + std::string(251, '0') + "E-250"), 1e249);
  EXPECT_EQ(NumericValue("1." + std::string(253, '5') + "%"), 1.5555555555555556);
  EXPECT_EQ(ErrorNumberOf([] { NumericValue("1." + std::string(252, '5') + "%"); }), TypeMismatch);
  // For hexadecimal and octal the window starts after the prefix.
  EXPECT_EQ(NumericValue("&H" + std::string(254, '0') + "1"), 1.0);
  EXPECT_EQ(NumericValue("&H" + std::string(255, '0') + "1"), 0.0);
  EXPECT_EQ(NumericValue("&H" + std::string(254, '0') + "1%"), 1.0);
}

TEST(NumericValue, MatchesCorrectRoundingForShortDecimals) {
  // Given digit strings of 1 to 17 digits with a point somewhere or nowhere, and sometimes an
  // exponent, the value equals the correctly rounded conversion of the same text.
  std::uint64_t seed = 12345;
  auto next = [&seed](std::uint64_t range) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % range;
  };
  for (int i = 0; i < 3000; ++i) {
    const auto length = static_cast<int>(next(17) + 1);
    std::string text;
    for (int d = 0; d < length; ++d) {
      text += static_cast<char>('0' + next(10));
    }
    const auto point = static_cast<int>(next(static_cast<std::uint64_t>(length) + 2));
    if (point <= length) {
      text.insert(static_cast<std::size_t>(point), ".");
    }
    if (next(3) == 0) {
      text += "E" + std::to_string(static_cast<int>(next(61)) - 30);
    }
    EXPECT_EQ(NumericValue(text), std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(NumericValue, ReadsAShortIntegerWithoutSurprises) {
  // The common case of every map cell: a short plain integer, with the line's blanks around it.
  for (int n = 0; n <= 480; ++n) {
    EXPECT_EQ(NumericValue(std::to_string(n)), n);
    EXPECT_EQ(NumericValue(" " + std::to_string(n) + " \r\n"), n);
  }
}

TEST(RoundToInteger, RoundsToNearestWithTiesToEven) {
  struct Case {
    Extended value;
    int expected;
  };
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {0.5, 0},
      {1.5, 2},
      {2.4999, 2},
      {-0.6, -1},
      {-0.5, 0},
      {0.0, 0},
      {32767.0, 32767},
      {32766.5, 32766},
      {-32768.0, -32768},
      {-32768.5, -32768},
      {32767.4999, 32767},
      {Extended(1e-300) / Extended(1e300) / Extended(1e300), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInteger(c.value), c.expected) << c.value.ToDouble();
  }
}

TEST(RoundToInteger, OverflowsOutside16Bits) {
  const Extended cases[] = {32767.5, 32768.0, -32768.51, -32769.0, 1e30, INFINITY, -INFINITY, NAN};
  for (const Extended value : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { RoundToInteger(value); }), Overflow) << value.ToDouble();
  }
}

TEST(RoundToInteger, NamesItsOperationInTheFailure) {
  try {
    RoundToInteger(40000.0);
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), ErrorNumber::Overflow);
    EXPECT_EQ(error.FailingOperation(), Operation::RoundToInteger);
  }
}

TEST(StoreNumber, RoundsToSinglePrecisionTiesToEven) {
  // 1 + 2^-24 is halfway between 1 and the next single; 1 + 3 × 2^-24 is halfway above it.
  EXPECT_EQ(StoreNumber(Extended(1.0) + 0x1p-24), 1.0f);
  EXPECT_EQ(StoreNumber(Extended(1.0) + 0x3p-24), 1.0f + 0x1p-22f);
  EXPECT_EQ(StoreNumber(Extended(1.0) + 0x1p-24 + 0x1p-60), 1.0f + 0x1p-23f);
  EXPECT_EQ(StoreNumber(0.1), 0.1f);
  EXPECT_EQ(StoreNumber(-12.0), -12.0f);
  EXPECT_EQ(StoreNumber(static_cast<Extended>(FLT_MAX)), FLT_MAX);
  // Below the midpoint between the largest single and 2^128 it still rounds to the largest.
  EXPECT_EQ(StoreNumber(static_cast<Extended>(FLT_MAX) + 0x1p102), FLT_MAX);
  EXPECT_EQ(StoreNumber(1e-50), 0.0f);
}

TEST(StoreNumber, OverflowsBeyondSinglePrecision) {
  // The midpoint above the largest single goes to the even neighbour, 2^128, and so overflows.
  const Extended cases[] = {static_cast<Extended>(FLT_MAX) + 0x1p103, 3.5e38,   -1e39,
                            static_cast<Extended>(DBL_MAX),           INFINITY, NAN};
  for (const Extended value : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { StoreNumber(value); }), Overflow) << value.ToDouble();
  }
}

}  // namespace
}  // namespace wander::runtime
