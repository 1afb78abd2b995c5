// The installed program plays its world for a user who cannot write to the install folder.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

// Every file below a folder with its size and modification time, to see that nothing changed.
std::string Snapshot(const fs::path& folder) {
  std::string listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    listing += entry.path().string();
    if (entry.is_regular_file()) {
      listing += " " + std::to_string(entry.file_size()) + " " +
                 std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    listing += "\n";
  }
  return listing;
}

TEST(Install, TheInstalledProgramPlaysAPerUserCopyOfItsWorld) {
  TempFolder prefix;
  TempFolder user;
  ProcessResult install = RunProgram(
      {"/usr/bin/cmake", "--install", WANDER_BUILD_DIR, "--prefix", prefix.Path().string()});
  ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;
  fs::path program = prefix.Path() / "bin" / "wander";
  ASSERT_TRUE(fs::exists(program));
  ASSERT_TRUE(fs::exists(prefix.Path() / "share/wander/drive_c/gd/wander/portal.dat"));
  EXPECT_FALSE(fs::exists(prefix.Path() / "share/wander/drive_c/gd/wander/TILE.LST"));
  EXPECT_TRUE(fs::exists(prefix.Path() / "share/applications/wander.desktop"));
  EXPECT_TRUE(fs::exists(prefix.Path() / "share/icons/hicolor/64x64/apps/wander.png"));

  // The install folder belongs to someone else: take its write rights away.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix.Path())) {
    fs::permissions(entry.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::string before = Snapshot(prefix.Path());

  fs::path state = user.Path() / "state.json";
  std::vector<std::string> play = {
      "/usr/bin/env",   "XDG_DATA_HOME=" + (user.Path() / "data").string(),
      program.string(), "--headless",
      "--keys",         "right,right,right,right,right,right,right,up,up,up,up",
      "--state",        state.string()};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first run makes the copy" : "the second run reuses it");
    ProcessResult result = RunProgram(play);
    ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
    std::ifstream in(state);
    nlohmann::json json = nlohmann::json::parse(in);
    EXPECT_EQ(json["end"], "input");
    // The door of the house: reached only if the tile numbers (the files' times) survived.
    EXPECT_EQ(json["currentMap"], "house");
  }
  EXPECT_TRUE(fs::exists(user.Path() / "data/wander/drive_c/gd/wander/TILE.LST"));

  // The window comes from the installed window module (on the tests' dummy video driver).
  ProcessResult windowed =
      RunProgram({"/usr/bin/env", "XDG_DATA_HOME=" + (user.Path() / "data").string(),
                  program.string(), "--keys", "right,esc"});
  EXPECT_EQ(windowed.exitStatus, 0) << windowed.output << windowed.errors;
  EXPECT_EQ(windowed.errors, "");
  EXPECT_EQ(Snapshot(prefix.Path()), before) << "nothing is written into the install folder";
}

}  // namespace
}  // namespace wander::testing
