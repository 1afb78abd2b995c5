// Tests of the operations on texts: equality, joining, upper-casing, searching and cutting.
#include "runtime/text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/numbers.hpp"
#include "support/expect_error.hpp"

namespace wander::runtime {
namespace {

using namespace std::string_literals;
using testing::ErrorNumberOf;

// An int, because ErrorNumberOf gives an optional int. An action that raises nothing gives an
// empty optional, which never equals this value, so a missing failure also fails the check.
constexpr int IllegalFunctionCall = static_cast<int>(ErrorNumber::IllegalFunctionCall);

TEST(TextEquals, ComparesEveryByteExactly) {
  struct Case {
    Text a;
    Text b;
    bool equal;
  };
  // The s suffix keeps the bytes after a zero byte; a plain literal would be cut there, and "a\0b"
  // and "a\0c" would both become "a". The last pair differs only by 20h, as the two cases of a
  // letter do, and must still be unequal.
  const Case cases[] = {
      {"", "", true},
      {"grass", "grass", true},
      {"grass", "grass ", false},
      {" grass", "grass", false},
      {"a", "A", false},
      {"ab", "a", false},
      {"a\0b"s, "a\0c"s, false},
      {"a\0b"s, "a\0b"s, true},
      {"\xE9", "\xC9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEquals(c.a, c.b), c.equal) << '"' << c.a << "\" \"" << c.b << '"';
  }
}

TEST(Concat, JoinsUpToTheLengthLimit) {
  EXPECT_EQ(Concat("maps\\", "grass"), "maps\\grass");
  EXPECT_EQ(Concat("", ""), "");
  EXPECT_EQ(Concat("\0"s, "x"), "\0x"s);
  // 16383 + 16384 = 32767, exactly the limit, with neither half near it alone.
  const Text half(16383, 'a');
  const Text longest = Concat(half, Text(16384, 'b'));
  EXPECT_EQ(TextLength(longest), 32767);
  // At the limit an empty text can still be joined, since the length of the result is what counts.
  EXPECT_EQ(TextLength(Concat(longest, "")), 32767);
}

TEST(Concat, FailsBeyond32767Bytes) {
  // One byte more on either side makes 32768. The 20000-byte texts are each well within the limit,
  // but their sum of 40000 is not.
  const Text longest(MaxTextLength, 'a');
  EXPECT_EQ(ErrorNumberOf([&] { Concat(longest, "b"); }), IllegalFunctionCall);
  EXPECT_EQ(ErrorNumberOf([&] { Concat("b", longest); }), IllegalFunctionCall);
  EXPECT_EQ(ErrorNumberOf([] { Concat(Text(20000, 'a'), Text(20000, 'b')); }), IllegalFunctionCall);
  // ErrorNumberOf gives only the number, so the operation named in the error needs a catch of its
  // own.
  try {
    Concat(longest, longest);
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.FailingOperation(), Operation::Concat);
  }
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCase(""), "");
  EXPECT_EQ(UpperCase("NoStay"), "NOSTAY");
  EXPECT_EQ(UpperCase("stayx+ [grass] 09_@`{~"), "STAYX+ [GRASS] 09_@`{~");
  // The neighbours of the letter ranges and every byte from 80h up stay as they are.
  EXPECT_EQ(UpperCase("@[`{\x80\xE0\xE9\xFF\0z"s), "@[`{\x80\xE0\xE9\xFF\0Z"s);
}

TEST(UpperCase, UpperCaseEqualsComparesAsTextEqualsOfTheUpperCase) {
  // Each text is compared with each, itself included, in both orders. Order matters because only
  // the first argument is raised: "//grass" equals "//GRASS", but "//GRASS" does not equal
  // "//grass".
  const Text texts[] = {"", "//grass", "//GRASS", "//Grass ", "//gras", "@[`{\x80z"s,
                        "@[`{\x80Z"s, "//GRASS\0"s};
  for (const Text& text : texts) {
    for (const Text& other : texts) {
      EXPECT_EQ(UpperCaseEquals(text, other), TextEquals(UpperCase(text), other))
          << text << " against " << other;
    }
  }
}

TEST(FindText, GivesThe1BasedPositionOfTheFirstMatch) {
  struct Case {
    Text searched;
    Text sought;
    int position;
  };
  // Position 0 means not found. An empty sought text is found at 1 in "abc" but gives 0 in an
  // empty text. In "aab" the match at 2 follows a partial one at 1, so the search must not skip
  // past it.
  const Case cases[] = {
      {"STAYX+", "STAYX", 1}, {"a+b+c", "+", 2}, {"abcabc", "c", 3}, {"abc", "abcd", 0},
      {"abc", "x", 0},        {"abc", "", 1},    {"", "", 0},        {"", "a", 0},
      {"Grass", "grass", 0},  {"a\0b"s, "b", 3}, {"xab", "ab", 2},   {"aab", "ab", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.searched, c.sought), c.position)
        << '"' << c.searched << "\" \"" << c.sought << '"';
  }
}

TEST(RightPart, GivesTheLastBytes) {
  EXPECT_EQ(RightPart("STAYX+3", 1), "3");
  EXPECT_EQ(RightPart("abc", 0), "");
  EXPECT_EQ(RightPart("abc", 3), "abc");
  // A count beyond the length gives the whole text and is no failure; only a negative count is.
  EXPECT_EQ(RightPart("abc", 40), "abc");
  EXPECT_EQ(RightPart("", 2), "");
}

TEST(RightPart, CutsTheBytesAfterASign) {
  // The length minus the position of the sign leaves exactly the bytes after it; a sign at the
  // end leaves nothing, which reads as 0.
  const Text option = "STAYX-12";
  // The length is 8 and the sign stands at 6, so the last 2 bytes are taken.
  const int sign = FindText(option, "-");
  EXPECT_EQ(RightPart(option, TextLength(option) - sign), "12");
  const Text bare = "STAYX+";
  // Here the length and the position are both 6, so RightPart is asked for 0 bytes.
  const Text rest = RightPart(bare, TextLength(bare) - FindText(bare, "+"));
  EXPECT_EQ(rest, "");
  EXPECT_EQ(NumericValue(rest), 0.0);
}

TEST(MiddlePart, GivesAtMostCountBytesFromTheStart) {
  struct Case {
    Text text;
    int start;
    int count;
    Text part;
  };
  // The start counts from 1. A count that runs past the end is cut short: from 5, ten bytes of
  // "abcdef" give "ef". A start past the end, even 100, gives an empty text and no failure.
  const Case cases[] = {
      {"12:34:56", 1, 2, "12"}, {"abcdef", 3, 2, "cd"}, {"abcdef", 5, 10, "ef"},
      {"abcdef", 6, 1, "f"},    {"abcdef", 7, 1, ""},   {"abcdef", 100, 1, ""},
      {"abcdef", 2, 0, ""},     {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MiddlePart(c.text, c.start, c.count), c.part)
        << '"' << c.text << "\" " << c.start << ' ' << c.count;
  }
}

TEST(CharFromCode, MakesOneByte) {
  EXPECT_EQ(CharFromCode(0), "\0"s);
  EXPECT_EQ(CharFromCode(27), "\x1B");
  EXPECT_EQ(CharFromCode(65), "A");
  EXPECT_EQ(CharFromCode(255), "\xFF");
  // A zero byte is content and not an end mark, so the text has length 1.
  EXPECT_EQ(TextLength(CharFromCode(0)), 1);
}

TEST(TextOperations, FailWithIllegalFunctionCallOutsideTheirArguments) {
  struct Case {
    const char* call;
    std::function<void()> action;
    Operation operation;
  };
  // Negative counts fail even where the result would be empty anyway: RightPart of an empty text,
  // and MiddlePart with a start of 9 in a text of 3. A start of 0 fails because positions begin at
  // 1.
  const Case cases[] = {
      {"CharFromCode(-1)", [] { CharFromCode(-1); }, Operation::CharFromCode},
      {"CharFromCode(256)", [] { CharFromCode(256); }, Operation::CharFromCode},
      {"RightPart(abc, -1)", [] { RightPart("abc", -1); }, Operation::RightPart},
      {"RightPart(empty, -1)", [] { RightPart("", -1); }, Operation::RightPart},
      {"MiddlePart(abc, 0, 1)", [] { MiddlePart("abc", 0, 1); }, Operation::MiddlePart},
      {"MiddlePart(abc, -5, 1)", [] { MiddlePart("abc", -5, 1); }, Operation::MiddlePart},
      {"MiddlePart(abc, 1, -1)", [] { MiddlePart("abc", 1, -1); }, Operation::MiddlePart},
      {"MiddlePart(abc, 9, -1)", [] { MiddlePart("abc", 9, -1); }, Operation::MiddlePart},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf(c.action), IllegalFunctionCall) << c.call;
    // The action runs a second time to read the operation. No FAIL is needed after it, since an
    // action that raises nothing has already failed the check of the number.
    try {
      c.action();
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.FailingOperation(), c.operation) << c.call;
    }
  }
}

}  // namespace
}  // namespace wander::runtime
