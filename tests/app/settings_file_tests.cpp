// The settings file: read as a bounded regular file in one pass, every error with its line, and
// rewritten for full screen with every other byte kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/config_file.hpp"
#include "app/settings_file.hpp"
#include "support/temp_folder.hpp"

namespace wander::app {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Checks the settings parser, the bounded file reader and the rewrite of a single setting.
// ParseSettings gets its text in memory with a file name that heads the error messages,
// ReadSettingsFile gets real paths, and RememberFullscreen changes a file in a TempFolder that is
// then read back and compared. A result is tested as true before its settings are used, and a
// failed one carries its message in error().
TEST(SettingsFile, ReadsWordsTextsListsAndRemarks) {
  auto settings = ParseSettings(
      "# remark\r\n"
      "; remark too\n"
      "  scale = 3   # indented, with a remark\r\n"
      "bind = [\"W=up\", 'A=left' , S=down]\n"
      "screenshot-dir = \"/a b/#c\"\n"
      "bind-more = []\n",
      "w.conf");
  ASSERT_TRUE(settings) << settings.error();
  // Six lines give four settings, since the two remark lines leave nothing behind.
  ASSERT_EQ(settings->size(), 4u);
  EXPECT_EQ((*settings)[0].name, "scale");
  EXPECT_EQ((*settings)[0].values, std::vector<std::string>{"3"});
  EXPECT_EQ((*settings)[0].line, 3);
  // One item is in double quotes, one in single quotes and one bare; all three lose their quotes
  // and the spaces around them.
  EXPECT_EQ((*settings)[1].values, (std::vector<std::string>{"W=up", "A=left", "S=down"}));
  EXPECT_TRUE((*settings)[1].isList);
  // A # inside quotes belongs to the text and starts no remark.
  EXPECT_EQ((*settings)[2].values, std::vector<std::string>{"/a b/#c"});
  // An empty list is a setting without values, whereas "scale =" with nothing after it is an
  // error.
  EXPECT_TRUE((*settings)[3].values.empty());
}

TEST(SettingsFile, NamesTheLineAndTheFaultOfEveryMalformedLine) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"scale = 3\n[section]\n", "w.conf:2: sections such as [section] are not used"},
      {"just words\n", "w.conf:1: \"just words\" is no setting (name = value)"},
      {"= 3\n", "w.conf:1: \"\" is no setting's name"},
      {"sca le = 3\n", "w.conf:1: \"sca le\" is no setting's name"},
      {"scale =\n", "w.conf:1: no value for scale"},
      {"bind = [\"W=up\"\n", "w.conf:1: the list of bind has no closing ]"},
      {"bind = [\"W=up\" \"A=left\"]\n", "w.conf:1: the items of the list of bind are separated"},
      {"bind = [W=up,,A=left]\n", "w.conf:1: an empty item in a list"},
      {"key = \"Pause\n", "w.conf:1: the text \"... has no closing \""},
      {"key = \"Pause\" F12\n", "w.conf:1: more after the value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto settings = ParseSettings(c.text, "w.conf");
    ASSERT_FALSE(settings);
    // rfind from position 0 gives 0 only when the message begins with the expected text, so the
    // wording after that may change freely.
    EXPECT_EQ(settings.error().rfind(c.said, 0), 0u) << settings.error();
  }
}

TEST(SettingsFile, ALongListIsReadInOnePass) {
  // A list of 200,000 items would take minutes if each item rescanned the line.
  std::string text = "bind = [";
  for (int i = 0; i < 200000; ++i) {
    text += "\"W=up\",";
  }
  text += "\"A=left\"]\n";
  auto settings = ParseSettings(text, "w.conf");
  ASSERT_TRUE(settings) << settings.error();
  // The loop gives 200,000 items, each with its comma, and the last item closes the list without
  // one.
  EXPECT_EQ((*settings)[0].values.size(), 200001u);
}

TEST(SettingsFile, OnlyABoundedRegularFileIsRead) {
  TempFolder folder;
  // One byte over the limit. The content would pass as a remark, so only the size can be the
  // reason for the refusal.
  folder.Write("big.conf", std::string(MaxSettingsBytes + 1, '#'));
  // A plain open for reading waits until a pipe has a writer, and none comes here, so a reader
  // that did not guard against it would hang the test.
  ASSERT_EQ(::mkfifo((folder.Path() / "fifo.conf").c_str(), 0600), 0);
  const struct {
    fs::path file;
    const char* said;
  } cases[] = {
      {folder.Path() / "big.conf", "is larger than 64 KB"},
      {folder.Path() / "fifo.conf", "is no regular file"},
      {"/dev/zero", "is no regular file"},
      {folder.Path(), "is no regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto settings = ReadSettingsFile(c.file, false);
    ASSERT_FALSE(settings);
    EXPECT_NE(settings.error().find(c.said), std::string::npos) << settings.error();
  }
  // A missing file is accepted with false as the second argument and is an error with true.
  EXPECT_TRUE(ReadSettingsFile(folder.Path() / "none.conf", false));
  EXPECT_FALSE(ReadSettingsFile(folder.Path() / "none.conf", true));
}

TEST(RememberFullscreen, ChangesTheValueAloneAndKeepsEveryOtherByte) {
  const struct {
    const char* before;
    bool fullscreen;
    const char* after;
  } cases[] = {
      {"  fullscreen = false   # keep it windowed\r\nscale = 3\r\n", true,
       "  fullscreen = true   # keep it windowed\r\nscale = 3\r\n"},
      {"fullscreen=\"true\"\n", false, "fullscreen=false\n"},
      {"scale = 3\r\n# the end", true, "scale = 3\r\n# the end\r\nfullscreen = true\r\n"},
      {"", false, "fullscreen = false\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    TempFolder folder;
    fs::path file = folder.Write("wander.conf", c.before);
    ASSERT_TRUE(RememberFullscreen(file, c.fullscreen));
    // The whole file is compared. Quotes around the old value go with it, an added setting takes
    // the file's CR LF after first ending an unfinished last line, and an empty file gets a plain
    // LF.
    EXPECT_EQ(folder.Read("wander.conf"), c.after);
  }
}

TEST(RememberFullscreen, KeepsTheModeAndWritesThroughALink) {
  TempFolder folder;
  fs::path file = folder.Write("real/wander.conf", "scale = 2\n");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  fs::path link = folder.Path() / "wander.conf";
  fs::create_symlink(file, link);

  ASSERT_TRUE(RememberFullscreen(link, true));
  // Renaming a new file over the link's path would replace the link itself, so the link must still
  // be one and the text must be in its target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(folder.Read("real/wander.conf"), "scale = 2\nfullscreen = true\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RememberFullscreen, RefusesAReadOnlyFile) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes a read-only file all the same";
  }
  TempFolder folder;
  fs::path file = folder.Write("wander.conf", "scale = 2\n");
  ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
  auto refused = RememberFullscreen(file, false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("is read-only"), std::string::npos) << refused.error();
  EXPECT_EQ(folder.Read("wander.conf"), "scale = 2\n");
}

TEST(RememberFullscreen, MakesANewFileWithItsHeader) {
  TempFolder folder;
  // Neither config nor wander exists yet, so the call has to make both folders.
  fs::path file = folder.Path() / "config" / "wander" / "wander.conf";
  ASSERT_TRUE(RememberFullscreen(file, true));
  std::string text = folder.Read("config/wander/wander.conf");
  EXPECT_EQ(text.rfind("# Wander's settings", 0), 0u) << text;
  // The line feed in front demands that the setting starts a line of its own after the header.
  EXPECT_NE(text.find("\nfullscreen = true\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace wander::app
