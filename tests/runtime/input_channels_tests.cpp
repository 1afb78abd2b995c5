// Tests of the input channels: the readers byte by byte, the end test, and every failure.
#include "runtime/input_channels.hpp"

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/expect_error.hpp"
#include "support/temp_folder.hpp"
#include "support/test_hosts.hpp"

namespace wander::runtime {
namespace {

using namespace std::string_literals;
using testing::ErrorNumberOf;

// Delivers its bytes one at a time, so that every put-back of the readers reaches back across
// a refill of the channel's buffer.
class OneByteSource final : public platform::ByteSource {
 public:
  explicit OneByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    if (position_ == bytes_.size()) {
      return {};
    }
    buffer[0] = static_cast<std::uint8_t>(bytes_[position_++]);
    return {1, platform::ReadStatus::Ok};
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// The same byte for ever, as no real file is: a reader must stop on its own.
class EndlessSource final : public platform::ByteSource {
 public:
  explicit EndlessSource(char byte) : byte_(byte) {}
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    std::fill(buffer.begin(), buffer.end(), static_cast<std::uint8_t>(byte_));
    return {buffer.size(), platform::ReadStatus::Ok};
  }

 private:
  char byte_;
};

// Delivers its bytes, then refuses the next read with the given status.
class RefusingSource final : public platform::ByteSource {
 public:
  RefusingSource(std::string bytes, platform::ReadStatus status)
      : bytes_(std::move(bytes)), status_(status) {}
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    if (delivered_) {
      return {0, status_};
    }
    delivered_ = true;
    std::copy(bytes_.begin(), bytes_.end(), buffer.begin());
    return {bytes_.size(), platform::ReadStatus::Ok};
  }

 private:
  std::string bytes_;
  platform::ReadStatus status_;
  bool delivered_ = false;
};

// Channels over a drive C that is an empty folder; files come in through OpenSource.
struct Channels {
  testing::TempFolder folder;
  testing::FolderMachine host{folder.Path()};
  DosDrive drive{host.platform.DriveC()};
  InputChannels channels{drive};
};

enum class Op { Field, Number, Line, End };
constexpr Op F = Op::Field;
constexpr Op N = Op::Number;
constexpr Op L = Op::Line;
constexpr Op E = Op::End;

// One step of a reading script and what it gives: the text of a field or line, the number
// (printed shortest), the end test's value, or "error N".
struct Step {
  Op op;
  std::string result;
};

std::string Perform(InputChannels& channels, Op op) {
  std::string result;
  std::optional<int> error = ErrorNumberOf([&] {
    switch (op) {
      case Op::Field:
        result = channels.ReadField(1);
        break;
      case Op::Number: {
        std::ostringstream text;
        text << std::setprecision(9) << channels.ReadNumber(1);
        result = text.str();
        break;
      }
      case Op::Line:
        result = channels.ReadLine(1);
        break;
      case Op::End:
        result = std::to_string(channels.AtEndOfFile(1));
        break;
    }
  });
  return error ? "error " + std::to_string(*error) : result;
}

struct Script {
  const char* about;
  std::string bytes;
  std::vector<Step> steps;
};

const Script Scripts[] = {
    // Fields and lines.
    {"two words, comma", "a,b\r\n", {{F, "a"}, {E, "0"}, {F, "b"}, {E, "-1"}}},
    {"the line keeps the comma", "a,b\r\n", {{L, "a,b"}, {E, "-1"}}},
    {"blanks around a letter", "  x  \r\n", {{F, "x"}, {E, "-1"}}},
    {"the line keeps the blanks", "  x  \r\n", {{L, "  x  "}, {E, "-1"}}},
    {"leading tabs go, trailing tabs stay", "\t a \t \r\n", {{F, "a \t"}}},
    {"a quote inside a field is ordinary", "a\"b\",c\r\n", {{F, "a\"b\""}, {F, "c"}}},
    {"two commas: two empty fields", ",,", {{F, ""}, {F, ""}, {E, "-1"}}},
    // Quoted fields.
    {"comma and space in quotes", "\"a, b\"\r\n", {{F, "a, b"}, {E, "-1"}}},
    {"quotes span a line end", "\"a\r\nb\",c\r\n", {{F, "a\r\nb"}, {F, "c"}}},
    {"no trimming in quotes; NUL dropped", "\" a\0b \"\r\n"s, {{F, " ab "}, {E, "-1"}}},
    {"the end of data closes quotes", "\"abc", {{F, "abc"}, {E, "-1"}}},
    {"spaces after the quote, then more", "\"a\"  b,c\r\n", {{F, "a"}, {F, "b"}, {F, "c"}}},
    {"a lone CR after the quote", "\"a\"\rb", {{F, "a"}, {F, "b"}}},
    {"the line keeps the quotes", "\"a\",b", {{L, "\"a\",b"}}},
    // Empty lines and the end of the file.
    {"empty line: field", "\r\n", {{F, ""}, {E, "-1"}}},
    {"empty line: line", "\r\n", {{L, ""}, {E, "-1"}}},
    {"empty line: number", "\r\n", {{N, "0"}, {E, "-1"}}},
    {"two lines", "a\r\nb\r\n", {{E, "0"}, {L, "a"}, {E, "0"}, {L, "b"}, {E, "-1"}}},
    {"last line without end", "a\r\nlast", {{L, "a"}, {L, "last"}, {E, "-1"}}},
    {"one empty line more", "a\r\n\r\n", {{L, "a"}, {E, "0"}, {L, ""}, {E, "-1"}}},
    {"one empty field more", "a\r\n\r\n", {{F, "a"}, {E, "0"}, {F, ""}, {E, "-1"}}},
    {"one empty number more", "1\r\n\r\n", {{N, "1"}, {E, "0"}, {N, "0"}, {E, "-1"}}},
    {"spaces after the end: field", "a\r\n  ", {{L, "a"}, {E, "0"}, {F, "error 62"}}},
    {"spaces after the end: number", "a\r\n  ", {{L, "a"}, {E, "0"}, {N, "error 62"}}},
    {"spaces after the end: line", "a\r\n  ", {{L, "a"}, {E, "0"}, {L, "  "}, {E, "-1"}}},
    {"exhausted stays exhausted",
     "a",
     {{L, "a"}, {L, "error 62"}, {F, "error 62"}, {N, "error 62"}, {E, "-1"}, {E, "-1"}}},
    {"an empty file", "", {{E, "-1"}, {F, "error 62"}, {L, "error 62"}}},
    // Ctrl-Z ends the data; nothing behind it is read.
    {"Ctrl-Z after the first line",
     "a\r\n\x1A"
     "b\r\n",
     {{L, "a"}, {E, "-1"}, {L, "error 62"}}},
    {"Ctrl-Z inside a line",
     "ab\x1A"
     "cd\r\n",
     {{L, "ab"}, {E, "-1"}, {F, "error 62"}}},
    {"Ctrl-Z inside quotes",
     "\"ab\x1A"
     "c\"",
     {{F, "ab"}, {E, "-1"}}},
    {"Ctrl-Z first",
     "\x1A"
     "a",
     {{E, "-1"}, {N, "error 62"}}},
    // Line ends of one byte, and the CR that follows LFs.
    {"LF alone: line", "1\n2\n", {{L, "1\n2\n"}, {E, "-1"}}},
    {"LF alone: field", "1\n2\n", {{F, "12"}, {E, "-1"}}},
    {"LF alone: number", "1\n2\n", {{N, "12"}, {E, "-1"}}},
    {"CR alone: lines", "a\rb\r", {{L, "a"}, {L, "b"}, {E, "-1"}}},
    {"CR alone: fields", "a\rb\r", {{F, "a"}, {F, "b"}, {E, "-1"}}},
    {"CR alone: numbers", "1\r2\r", {{N, "1"}, {N, "2"}, {E, "-1"}}},
    {"LF CR: the CR is dropped from a field", "a\n\rb\r\nc", {{F, "ab"}, {F, "c"}}},
    {"LF CR: the CR stays in a line", "a\n\rb\r\nc", {{L, "a\n\rb"}, {L, "c"}}},
    {"LF CR CR: the second CR ends the line", "a\n\r\rb", {{L, "a\n\r"}, {L, "b"}}},
    {"LF CR CR: the second CR ends the field", "a\n\r\rb", {{F, "a"}, {F, "b"}}},
    {"LF CR: number", "1\n\r2\r\n3", {{N, "12"}, {N, "3"}}},
    // NUL is dropped everywhere, but is a character for the end test.
    {"NUL in a line and alone after it", "a\0b\r\n\0"s, {{L, "ab"}, {E, "0"}, {L, ""}, {E, "-1"}}},
    {"NUL alone after a field", "a\0b\r\n\0"s, {{F, "ab"}, {E, "0"}, {F, ""}, {E, "-1"}}},
    {"NUL in a number",
     "1\0"
     "2\r\n"s,
     {{N, "12"}}},
    // Numbers.
    {"zero space one", "0 1\r\n", {{N, "0"}, {N, "1"}, {E, "-1"}}},
    {"letters give 0", "abc\r\n", {{N, "0"}, {E, "-1"}}},
    {"digits, then letters", "12ab\r\n", {{N, "12"}, {E, "-1"}}},
    {"spaces, then a comma", "1  ,2", {{N, "1"}, {N, "2"}}},
    {"spaces, then a line end", "1  \r\n2", {{N, "1"}, {E, "0"}, {N, "2"}, {E, "-1"}}},
    {"spaces, then another character", "1 x", {{N, "1"}, {E, "0"}, {F, "x"}}},
    {"an empty field between commas", "1,,2", {{N, "1"}, {N, "0"}, {N, "2"}}},
    {"a quote is no quoting", "\"1\"", {{N, "0"}}},
    {"a fraction", "-1.5", {{N, "-1.5"}}},
    {"rounded to single precision", "16777217", {{N, "16777216"}}},
    {"beyond single precision", "1e39\r\n", {{N, "error 6"}}},
    {"beyond double precision", "1d400\r\n", {{N, "error 6"}}},
    {"a type mark the value does not fit", "40000%", {{N, "error 13"}}},
};

TEST(InputChannels, ReadsByTheRules) {
  for (const Script& script : Scripts) {
    for (bool oneByteAtATime : {false, true}) {
      Channels c;
      if (oneByteAtATime) {
        c.channels.OpenSource(std::make_unique<OneByteSource>(script.bytes), 1);
      } else {
        c.channels.OpenSource(std::make_unique<platform::MemoryByteSource>(script.bytes), 1);
      }
      for (std::size_t i = 0; i < script.steps.size(); ++i) {
        EXPECT_EQ(Perform(c.channels, script.steps[i].op), script.steps[i].result)
            << script.about << ", step " << i + 1 << (oneByteAtATime ? ", one byte a read" : "");
      }
    }
  }
}

TEST(InputChannels, ReadsAcrossTheBufferBoundary) {
  // Given items whose line ends and put-back characters sit at bytes 511 and 512, the last of
  // one buffer and the first of the next.
  const std::string x510(510, 'x');
  const std::string x511(511, 'x');
  const Script scripts[] = {
      {"CR last in the buffer, LF first in the next", x511 + "\r\ny", {{L, x511}, {L, "y"}}},
      {"CR last, the next character put back", x511 + "\rz", {{L, x511}, {E, "0"}, {L, "z"}}},
      {"exactly one buffer", x510 + "\r\n", {{L, x510}, {E, "-1"}}},
      {"a field across the boundary", x510 + "ab,c", {{F, x510 + "ab"}, {F, "c"}}},
      {"a space ends a number, the next put back",
       std::string(510, ' ') + "7 x",
       {{N, "7"}, {F, "x"}}},
      {"Ctrl-Z first in the next buffer",
       std::string(512, 'x') + "\x1A" + "b",
       {{F, std::string(512, 'x')}, {E, "-1"}}},
  };
  for (const Script& script : scripts) {
    Channels c;
    c.channels.OpenSource(std::make_unique<platform::MemoryByteSource>(script.bytes), 1);
    for (const Step& step : script.steps) {
      EXPECT_EQ(Perform(c.channels, step.op), step.result) << script.about;
    }
  }
}

// The outcome of a header search and the line after it: "found, <next line>" or "error N".
std::string SearchOutcome(InputChannels& channels, const std::string& sought, bool skipping) {
  std::optional<int> error = ErrorNumberOf([&] {
    if (skipping) {
      channels.SkipFieldsUntil(1, sought);
      return;
    }
    while (!UpperCaseEquals(channels.ReadField(1), sought)) {
    }
  });
  if (error) {
    return "error " + std::to_string(*error);
  }
  return "found, " + Perform(channels, L);
}

TEST(InputChannels, SkipsFieldsAsReadFieldReadsThem) {
  // Given a search for an upper-cased header, as the portal table seeks it, behind a first line
  // of every length from well inside the buffer to past its end, so that each case's bytes fall
  // on both sides of the refill; and the same bytes one at a time.
  struct Case {
    const char* about;
    std::string bytes;
    std::string sought;
    std::string outcome;
  };
  const Case cases[] = {
      {"a header line", "a\r\n//zz\r\n//A\r\nbody\r\n", "//A", "found, body"},
      {"either letter case", "//a\r\nbody\r\n", "//A", "found, body"},
      {"blanks around the header", " \t//A  \r\nbody\r\n", "//A", "found, body"},
      {"a space inside is no match", "// A\r\n//A\r\nbody\r\n", "//A", "found, body"},
      {"after a comma, the rest of the line", "x,//A,rest\r\nnext\r\n", "//A", "found, rest"},
      {"inside a field is no match", "x//A\r\n//A\r\nbody\r\n", "//A", "found, body"},
      {"a quoted stretch hides a header", "\"q\r\n//A\r\n\"\r\n//A\r\nbody\r\n", "//A",
       "found, body"},
      {"a quote inside a field", "a\"b\r\n//A\r\nbody\r\n", "//A", "found, body"},
      {"an LF alone joins lines", "//A\nb\r\n//A\r\nnext\r\n", "//A", "found, next"},
      {"LF CR: the CR is dropped", "x\n\r//A\r\n//A\r\nbody\r\n", "//A", "found, body"},
      {"a NUL is dropped", "//\0A\r\nbody\r\n"s, "//A", "found, body"},
      {"CR alone ends the header", "x\r//A\rbody\r", "//A", "found, body"},
      {"Ctrl-Z before the header", "x\r\n\x1A//A\r\n", "//A", "error 62"},
      {"no header", "//B\r\nx\r\n", "//A", "error 62"},
      {"a header of letters", "x,a\r\nbody\r\n", "A", "found, body"},
      {"an empty header", "x,,y\r\nbody\r\n", "", "found, y"},
  };
  Channels c;
  for (const Case& test : cases) {
    for (std::size_t first = 480; first <= 516; ++first) {
      const std::string bytes = std::string(first, 'p') + "\r\n" + test.bytes;
      for (bool oneByteAtATime : {false, true}) {
        for (bool skipping : {true, false}) {
          c.channels.CloseChannel(1);
          if (oneByteAtATime) {
            c.channels.OpenSource(std::make_unique<OneByteSource>(bytes), 1);
          } else {
            c.channels.OpenSource(std::make_unique<platform::MemoryByteSource>(bytes), 1);
          }
          EXPECT_EQ(SearchOutcome(c.channels, test.sought, skipping), test.outcome)
              << test.about << ", first line " << first << (skipping ? "" : ", by ReadField")
              << (oneByteAtATime ? ", one byte a read" : "");
        }
      }
    }
  }
}

TEST(InputChannels, EndsTextsAtTheLengthLimit) {
  // A text holds at most 32767 bytes: a longer field or line fails as joining its pieces would,
  // and an endless line fails there too instead of growing without bound.
  constexpr int IllegalFunctionCall = static_cast<int>(ErrorNumber::IllegalFunctionCall);
  const std::string longest(MaxTextLength, 'x');
  struct Case {
    std::string bytes;
    Op op;
    std::string result;
  };
  const Case cases[] = {
      {longest + "\r\n", L, longest},
      {longest + "\r\n", F, longest},
      {"\"" + longest + "\"", F, longest},
      {longest + "y\r\n", L, "error 5"},
      {longest + "y\r\n", F, "error 5"},
      {"\"" + longest + "y\"", F, "error 5"},
      {longest + "1", N, "error 5"},
      // Dropped bytes are not part of the text.
      {longest + std::string(40000, '\n') + ",", F, longest},
  };
  for (const Case& test : cases) {
    Channels c;
    c.channels.OpenSource(std::make_unique<platform::MemoryByteSource>(test.bytes), 1);
    EXPECT_EQ(Perform(c.channels, test.op), test.result) << test.bytes.size() << " bytes";
  }
  for (Op op : {F, L, N}) {
    Channels c;
    c.channels.OpenSource(std::make_unique<EndlessSource>('x'), 1);
    EXPECT_EQ(Perform(c.channels, op), "error " + std::to_string(IllegalFunctionCall));
  }
}

TEST(InputChannels, RefusedReadsFailWithTheHostsReason) {
  struct Case {
    platform::ReadStatus status;
    std::string error;
  };
  const Case cases[] = {
      {platform::ReadStatus::SharingViolation, "error 70"},
      {platform::ReadStatus::AccessDenied, "error 75"},
  };
  for (const Case& test : cases) {
    for (Op op : {F, N, L, E}) {
      Channels c;
      // Given one line read, the next refill is refused.
      c.channels.OpenSource(std::make_unique<RefusingSource>("a\r\n", test.status), 1);
      ASSERT_EQ(Perform(c.channels, L), "a");
      EXPECT_EQ(Perform(c.channels, op), test.error);
    }
  }
}

TEST(InputChannels, ChecksChannelNumbers) {
  constexpr int BadFileNameOrNumber = static_cast<int>(ErrorNumber::BadFileNameOrNumber);
  Channels c;
  auto source = [] { return std::make_unique<platform::MemoryByteSource>("a\r\n"); };
  for (int channel : {0, -1, 256, 1000}) {
    InputChannels& ch = c.channels;
    EXPECT_EQ(ErrorNumberOf([&] { ch.ReadField(channel); }), BadFileNameOrNumber) << channel;
    EXPECT_EQ(ErrorNumberOf([&] { ch.ReadNumber(channel); }), BadFileNameOrNumber) << channel;
    EXPECT_EQ(ErrorNumberOf([&] { ch.ReadLine(channel); }), BadFileNameOrNumber) << channel;
    EXPECT_EQ(ErrorNumberOf([&] { ch.AtEndOfFile(channel); }), BadFileNameOrNumber) << channel;
    EXPECT_EQ(ErrorNumberOf([&] { ch.OpenSource(source(), channel); }), BadFileNameOrNumber);
    EXPECT_EQ(ErrorNumberOf([&] { ch.CloseChannel(channel); }), std::nullopt) << channel;
  }
  // Channels that are not open.
  for (int channel : {1, 255}) {
    EXPECT_EQ(ErrorNumberOf([&] { c.channels.ReadLine(channel); }), BadFileNameOrNumber);
    EXPECT_EQ(ErrorNumberOf([&] { c.channels.AtEndOfFile(channel); }), BadFileNameOrNumber);
    EXPECT_EQ(ErrorNumberOf([&] { c.channels.CloseChannel(channel); }), std::nullopt);
  }
  c.channels.OpenSource(source(), 255);
  EXPECT_EQ(c.channels.ReadLine(255), "a");
  EXPECT_EQ(ErrorNumberOf([&] { c.channels.OpenSource(source(), 255); }),
            static_cast<int>(ErrorNumber::FileAlreadyOpen));
  c.channels.CloseChannel(255);
  EXPECT_EQ(ErrorNumberOf([&] { c.channels.ReadLine(255); }), BadFileNameOrNumber);
  c.channels.OpenSource(source(), 255);
  c.channels.OpenSource(source(), 3);
  c.channels.CloseAll();
  EXPECT_EQ(ErrorNumberOf([&] { c.channels.ReadLine(255); }), BadFileNameOrNumber);
  EXPECT_EQ(ErrorNumberOf([&] { c.channels.ReadLine(3); }), BadFileNameOrNumber);
}

TEST(InputChannels, OpensFilesOfDriveC) {
  // Given the game folder with a tile list, as the current folder of drive C.
  Channels c;
  c.folder.Write("gd/wander/tile.lst", "GRASS.GRH\r\nWATER.GRH\r\n");
  c.folder.MakeFolder("gd/wander/maps");
  c.drive.SetCurrentFolder({'C', {"GD", "WANDER"}});

  // The same file on two channels at once, each at its own place.
  c.channels.OpenForInput("tile.lst", 3);
  c.channels.OpenForInput("C:\\GD\\WANDER\\TILE.LST", 4);
  EXPECT_EQ(c.channels.ReadLine(3), "GRASS.GRH");
  EXPECT_EQ(c.channels.ReadLine(3), "WATER.GRH");
  EXPECT_EQ(c.channels.ReadLine(4), "GRASS.GRH");

  struct Case {
    Text name;
    int channel;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"tile.lst", 3, ErrorNumber::FileAlreadyOpen},
      {"missing.lst", 3, ErrorNumber::FileAlreadyOpen},  // the channel is checked first
      {"*.lst", 3, ErrorNumber::BadFileName},            // after the name
      {"", 3, ErrorNumber::BadFileNameOrNumber},
      {"tile.lst", 0, ErrorNumber::BadFileNameOrNumber},
      {"tile.lst", 256, ErrorNumber::BadFileNameOrNumber},
      {"missing.lst", 1, ErrorNumber::FileNotFound},
      {"maps\\grass.map", 1, ErrorNumber::FileNotFound},
      {"maps", 1, ErrorNumber::FileNotFound},  // a folder is not a file
      {"\\", 1, ErrorNumber::FileNotFound},
      {"nowhere\\grass.map", 1, ErrorNumber::PathNotFound},
      {"tile.lst\\x", 1, ErrorNumber::PathNotFound},
      {"d:\\gd\\wander\\tile.lst", 1, ErrorNumber::PathNotFound},
      {"maps\\waterfall.map", 1, ErrorNumber::BadFileName},
  };
  for (const Case& test : cases) {
    try {
      c.channels.OpenForInput(test.name, test.channel);
      ADD_FAILURE() << test.name << " opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.Number(), test.error) << test.name << " on " << test.channel;
      EXPECT_EQ(error.FailingOperation(), Operation::OpenForInput) << test.name;
    }
  }
  // A failed open leaves the channel closed.
  EXPECT_EQ(ErrorNumberOf([&] { c.channels.ReadLine(1); }),
            static_cast<int>(ErrorNumber::BadFileNameOrNumber));
}

}  // namespace
}  // namespace wander::runtime
