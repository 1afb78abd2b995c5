// Tests of DOS name resolution: the name rules, relative names, and every way a name breaks them.
#include "runtime/dos_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.hpp"

namespace wander::runtime {
namespace {

using namespace std::string_literals;
using testing::ErrorNumberOf;

const DosPath GameFolder{'C', {"GD", "WANDER"}};

TEST(ResolveDosName, FollowsTheNameRules) {
  struct Case {
    Text name;
    std::string resolved;
  };
  const Case cases[] = {
      {"tile.lst", "C:\\GD\\WANDER\\TILE.LST"},
      {"maps\\grass.map", "C:\\GD\\WANDER\\MAPS\\GRASS.MAP"},
      {"maps/grass.map", "C:\\GD\\WANDER\\MAPS\\GRASS.MAP"},
      {"\\gd\\wander\\portal.dat", "C:\\GD\\WANDER\\PORTAL.DAT"},
      {"/autoexec.bat", "C:\\AUTOEXEC.BAT"},
      {"c:\\gd\\Wander", "C:\\GD\\WANDER"},
      {"c:tile.lst", "C:\\GD\\WANDER\\TILE.LST"},  // the drive's current folder
      {"C:", "C:\\GD\\WANDER"},
      {"\\", "C:\\"},
      // Another drive has no current folder of its own here: a relative name starts at its root.
      {"d:tile.lst", "D:\\TILE.LST"},
      {"a:\\x", "A:\\X"},
      {".\\tiles\\.\\a.grh", "C:\\GD\\WANDER\\TILES\\A.GRH"},
      {"..\\other", "C:\\GD\\OTHER"},
      {"..\\..", "C:\\"},
      {"tiles\\..\\..\\wander\\x", "C:\\GD\\WANDER\\X"},
      // Eight before the dot; a ninth character gets a dot in front of it; three after it.
      {"abcdefgh", "C:\\GD\\WANDER\\ABCDEFGH"},
      {"abcdefghi", "C:\\GD\\WANDER\\ABCDEFGH.I"},
      {"abcdefghijklmn", "C:\\GD\\WANDER\\ABCDEFGH.IJK"},
      {"a.grhx", "C:\\GD\\WANDER\\A.GRH"},
      {"longfoldername\\x", "C:\\GD\\WANDER\\LONGFOLD.ERN\\X"},
      // A dot with nothing after it names the file without an extension.
      {"readme.", "C:\\GD\\WANDER\\README"},
      // Doubled and trailing separators are skipped.
      {"tiles\\\\a.grh", "C:\\GD\\WANDER\\TILES\\A.GRH"},
      {"tiles\\", "C:\\GD\\WANDER\\TILES"},
      // Only a..z are folded; other bytes, blanks among them, stay as they are.
      {"\xE9t\xE9.map", "C:\\GD\\WANDER\\\xE9T\xE9.MAP"},
      {"my map.map", "C:\\GD\\WANDER\\MY MAP.MAP"},
      {"a-b_c!~.$#@", "C:\\GD\\WANDER\\A-B_C!~.$#@"},
      // Wildcards are allowed in folders; only the last component may not hold them.
      {"t*\\a.grh", "C:\\GD\\WANDER\\T*\\A.GRH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDosName(c.name, GameFolder).ToString(), c.resolved) << c.name;
  }
}

TEST(ResolveDosName, RefusesNamesThatBreakTheRules) {
  constexpr int BadFileName = static_cast<int>(ErrorNumber::BadFileName);
  constexpr int BadFileNameOrNumber = static_cast<int>(ErrorNumber::BadFileNameOrNumber);
  struct Case {
    Text name;
    int error;
  };
  const Case cases[] = {
      {"", BadFileNameOrNumber},
      // A ninth letter gets a dot, so the ".map" that follows brings a second one.
      {"maps\\waterfall.map", BadFileName},
      {"a.b.c", BadFileName},
      {"a..b", BadFileName},
      {"tiles.x.y\\a", BadFileName},
      {".hidden", BadFileName},
      {"...", BadFileName},
      {"tiles\\.x\\a", BadFileName},
      {"..\\..\\..", BadFileName},  // above the root
      {"\\..", BadFileName},
      {"d:..", BadFileName},
      {"*.grh", BadFileName},
      {"tiles\\a?.grh", BadFileName},
      {"a\"b", BadFileName},
      {"a+b", BadFileName},
      {"a,b", BadFileName},
      {"a;b", BadFileName},
      {"a<b", BadFileName},
      {"a=b", BadFileName},
      {"a>b", BadFileName},
      {"a[b", BadFileName},
      {"a]b", BadFileName},
      {"a|b", BadFileName},
      {"ab:c", BadFileName},   // a colon only as the drive colon
      {"cc:a", BadFileName},   // not at the start
      {"1:a", BadFileName},    // no drive letter
      {"c:d:a", BadFileName},  // a second colon
      {"a\tb", BadFileName},
      {"a\rb", BadFileName},
      {"a\x1F"
       "b",
       BadFileName},
      {"a\0b"s, BadFileName},
      {"tiles\\a\nb\\c", BadFileName},  // forbidden bytes count in folders too
      {"abcdefghijk\"", BadFileName},   // and among the characters that are dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { ResolveDosName(c.name, GameFolder); }), c.error) << c.name;
  }
}

TEST(ResolveDosName, LimitsTheResolvedNameTo129Characters) {
  // "C:" and seventeen components "\ABCDEF" make 121 characters; "\ABCDEFG" more makes 129.
  Text deep;
  for (int i = 0; i < 17; ++i) {
    deep += "\\abcdef";
  }
  constexpr int BadFileName = static_cast<int>(ErrorNumber::BadFileName);
  EXPECT_EQ(ResolveDosName(deep + "\\abcdefg", GameFolder).ToString().size(), 129u);
  EXPECT_EQ(ErrorNumberOf([&] { ResolveDosName(deep + "\\abcdefgh", GameFolder); }), BadFileName);
  EXPECT_EQ(ErrorNumberOf([&] { ResolveDosName(deep + "\\abcd.efg", GameFolder); }), BadFileName);
  // The current folder counts as much as the name.
  DosPath deepFolder = ResolveDosName(deep, GameFolder);
  EXPECT_EQ(ResolveDosName("abcdefg", deepFolder).ToString().size(), 129u);
  EXPECT_EQ(ErrorNumberOf([&] { ResolveDosName("abcdefgh", deepFolder); }), BadFileName);
  // Only the resolved name counts: a long way round to a short name is fine.
  EXPECT_EQ(ResolveDosName(deep + "\\abcdefgh\\..\\..\\x", GameFolder).ToString().size(), 116u);
}

TEST(ResolveDosName, NamesTheOperationGiven) {
  try {
    ResolveDosName("*", GameFolder, Operation::LoadMemoryImage);
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), ErrorNumber::BadFileName);
    EXPECT_EQ(error.FailingOperation(), Operation::LoadMemoryImage);
  }
}

TEST(ParseDosName, AllowsWildcardsInTheLastComponentOfAPattern) {
  DosNameOutcome pattern =
      ParseDosName("c:\\gd\\wander\\tiles\\*.grh", {}, LastComponent::Wildcards);
  ASSERT_TRUE(pattern.path);
  EXPECT_EQ(pattern.path->ToString(), "C:\\GD\\WANDER\\TILES\\*.GRH");
  EXPECT_EQ(
      ParseDosName("tiles\\abcdefgh?x", GameFolder, LastComponent::Wildcards).path->ToString(),
      "C:\\GD\\WANDER\\TILES\\ABCDEFGH.?X");
  EXPECT_FALSE(ParseDosName("a.b.*", GameFolder, LastComponent::Wildcards).path);
}

}  // namespace
}  // namespace wander::runtime
