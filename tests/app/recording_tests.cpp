// Recordings read back: the keys with or without their times, the bytes of standard input, and
// every malformed line named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/common/world_hash.hpp"
#include "app/recording.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::app {
namespace {

// The two keys lines add up to one list of three keys, and the \r before the first line's end must
// not become part of the time 250.
TEST(Recording, ReadsKeysWithTheirTimesOrWithoutAndTheInputBytes) {
  auto timed = ParseRecording(
      "# a game\nclock 21:00:00.00\nkeys up@0,left@250\r\nkeys esc@1000\ninput 00e0F0\n", "r");
  ASSERT_TRUE(timed) << timed.error();
  EXPECT_EQ(timed->clock, "21:00:00.00");
  ASSERT_EQ(timed->keys.size(), 3u);
  EXPECT_EQ(timed->keyTimesMs, (std::vector<std::uint32_t>{0, 250, 1000}));
  EXPECT_TRUE(timed->hasInput);
  // The length 3 is given because the first byte is zero: built from the bare literal, the string
  // would end there and be empty.
  EXPECT_EQ(timed->input, std::string("\x00\xe0\xf0", 3));

  // A recording made before keys had times plays as it did, every key at once.
  auto old = ParseRecording("keys up,left x,@\n", "r");
  ASSERT_TRUE(old) << old.error();
  // Commas and blanks both part keys, and an @ standing alone is a key, not the start of a time:
  // up, left, x and @ make four.
  EXPECT_EQ(old->keys.size(), 4u);
  // Keys without times leave this list empty rather than filled with zeros, so it must not be
  // indexed by key unchecked.
  EXPECT_TRUE(old->keyTimesMs.empty());
  EXPECT_FALSE(old->hasInput);
}

TEST(Recording, NamesTheLineOfEveryMalformedOne) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"keys up@0\nkeys left\n", "r, line 2: either every key has its time"},
      {"keys up@0,left\n", "r, line 1: either every key has its time"},
      {"keys up@x\n", "r, line 1: \"up@x\": the time after @ is milliseconds"},
      {"keys up@\n", "r, line 1: \"up@\": the time after @ is milliseconds"},
      {"keys jump@5\n", "r, line 1: unknown key name \"jump\""},
      {"\ninput 0g\n", "r, line 2: the input is two hex digits a byte"},
      {"input 000\n", "r, line 1: the input is two hex digits a byte"},
      {"speed 2\n", "r, line 1: neither"},
      {"worlds abc\n", "r, line 1: neither"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto recording = ParseRecording(c.text, "r");
    ASSERT_FALSE(recording);
    // rfind from position 0 can match at the start alone, so this is a prefix test and the rest of
    // the message is left open.
    EXPECT_EQ(recording.error().rfind(c.said, 0), 0u) << recording.error();
  }
}

TEST(Recording, OnlyABoundedRegularFileIsRead) {
  testing::TempFolder folder;
  // Nothing has the fifo open for writing, so a plain blocking open for reading would wait without
  // end, and /dev/zero never runs out of bytes. A reader that did not check the kind of file would
  // hang here.
  ASSERT_EQ(::mkfifo((folder.Path() / "fifo.keys").c_str(), 0600), 0);
  const struct {
    std::filesystem::path file;
    const char* said;
  } cases[] = {
      {folder.Path() / "fifo.keys", "is no regular file"},
      {"/dev/zero", "is no regular file"},
      {folder.Path() / "none.keys", "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto recording = ReadRecording(c.file);
    ASSERT_FALSE(recording);
    EXPECT_NE(recording.error().find(c.said), std::string::npos) << recording.error();
  }
}

TEST(Recording, NamesItsWorldAndVersionAndOlderOnesNameNeither) {
  auto recording = ParseRecording("world 5d81\nversion 0.1.0\nkeys up\n", "r");
  ASSERT_TRUE(recording) << recording.error();
  EXPECT_EQ(recording->world, "5d81");
  EXPECT_EQ(recording->version, "0.1.0");
  auto old = ParseRecording("clock 12:00:00.00\nkeys up\n", "r");
  ASSERT_TRUE(old) << old.error();
  // A missing line leaves an empty string, not an error; OtherWorldWarning answers an empty
  // recorded world with no warning.
  EXPECT_EQ(old->world, "");
  EXPECT_EQ(old->version, "");
}

TEST(Recording, WarnsOnlyOfAnotherWorldAndNamesBothBriefly) {
  std::string mine(64, 'a');
  std::string other(64, 'b');
  EXPECT_EQ(OtherWorldWarning("", mine), "");  // a recording older than world lines
  EXPECT_EQ(OtherWorldWarning(mine, mine), "");
  // Each hash of 64 letters is cut to its first 12, the recording's world before the present one.
  EXPECT_EQ(OtherWorldWarning(mine, other),
            "warning: the recording was made on the world aaaaaaaaaaaa..., and this world is "
            "bbbbbbbbbbbb...; it plays on all the same");
}

// Given a game recorded on a world, when it is played again on that world and then on the world
// changed, then only the second run warns, in one line, and both end with the same status.
TEST(Recording, PlayedOnAChangedWorldWarnsOnceAndEndsAsBefore) {
  testing::FixtureWorld world;
  world.AddTile("grass", 20);
  world.WriteMap("grass", 1);
  world.WritePortals("//grass\n\\\\\n");
  testing::TempFolder outputs;
  std::string keys = (outputs.Path() / "game.keys").string();
  auto play = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments{WANDER_BINARY, "--drive-c", world.DriveC().string(),
                                       "--headless"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return testing::RunProgram(arguments);
  };
  ASSERT_EQ(play({"--keys", "up,left", "--record", keys}).exitStatus, 0);
  auto recording = ReadRecording(keys);
  ASSERT_TRUE(recording) << recording.error();
  auto hash = WorldFolderHash(world.GameFolder());
  ASSERT_TRUE(hash) << hash.error();
  EXPECT_EQ(recording->world, *hash);
  EXPECT_FALSE(recording->version.empty());

  testing::ProcessResult same = play({"--keys", "@" + keys});
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_EQ(same.errors, "");

  world.WriteMap("grass", 1, {{{0, 0}, "1.0"}});
  // The hash is taken after the map changed and before the replay, so that the expected warning
  // can be built from both.
  auto changed = WorldFolderHash(world.GameFolder());
  ASSERT_TRUE(changed) << changed.error();
  testing::ProcessResult other = play({"--keys", "@" + keys});
  EXPECT_EQ(other.exitStatus, 0);
  // Comparing the whole error output, not a part of it, shows that the warning comes once and
  // alone.
  EXPECT_EQ(other.errors, "wander: " + OtherWorldWarning(*hash, *changed) + "\n");
  EXPECT_NE(other.errors.find(hash->substr(0, 12)), std::string::npos);
  EXPECT_NE(other.errors.find(changed->substr(0, 12)), std::string::npos);
}

}  // namespace
}  // namespace wander::app
