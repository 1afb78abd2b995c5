// wander-tools maps the window library only for the preview, through the window module: the
// other commands never load it, and a module that is missing or broken is one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::MapsLibrary;
using testing::ProcessResult;
using testing::RunProgram;

TEST(PreviewModule, OnlyThePreviewLoadsTheWindowLibrary) {
  ProcessResult check = RunProgram({"/usr/bin/env", "LD_DEBUG=files", WANDER_TOOLS_BINARY, "check",
                                    "--drive-c", testing::BundledDriveC().string()});
  ASSERT_EQ(check.exitStatus, 0) << check.errors;
  ASSERT_TRUE(MapsLibrary(check, "libc.so")) << "no trace of the loader: " << check.errors;
  EXPECT_FALSE(MapsLibrary(check, "wander-window.so"));
  EXPECT_FALSE(MapsLibrary(check, "libSDL2"));
  EXPECT_FALSE(MapsLibrary(check, "libX11"));

  // The preview in a window of the dummy video driver, which needs no display, until the
  // terminate signal, which ends it as closing its window does, sent once it tells of its first
  // frame.
  testing::TempFolder folder;
  const char* untilShown =
      "out=$1; shift; \"$@\" >\"$out\" & pid=$!; "
      "until grep -q shown \"$out\"; do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
      "kill -TERM $pid 2>/dev/null; wait $pid; status=$?; cat \"$out\"; exit $status";
  ProcessResult preview =
      RunProgram({"/bin/sh", "-c", untilShown, "sh", (folder.Path() / "output").string(),
                  "/usr/bin/env", "SDL_VIDEODRIVER=dummy", "LD_DEBUG=files", WANDER_TOOLS_BINARY,
                  "preview", testing::BundledDriveC().string(), "grass"});
  EXPECT_EQ(preview.exitStatus, 0);
  EXPECT_EQ(preview.output, "grass at 12:00: shown\n");
  EXPECT_TRUE(MapsLibrary(
      preview, (fs::path(WANDER_TOOLS_BINARY).parent_path() / "wander-window.so").string()))
      << "the module beside wander-tools";
  EXPECT_TRUE(MapsLibrary(preview, "libSDL2"));
}

TEST(PreviewModule, AMissingOrBrokenModuleIsOneLineAndStatusOne) {
  // Given a copy of wander-tools in a folder of its own, first without the module, then with a
  // file by the module's name that is no library,
  testing::TempFolder folder;
  fs::path program = testing::CopyProgramAlone(folder.Path(), WANDER_TOOLS_BINARY);
  const struct {
    const char* module;  // the bytes of wander-window.so beside the program; null: none
    const char* reason;
  } cases[] = {
      {nullptr, "the window module wander-window.so is missing (looked for "},
      {"not a library", "wander-window.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.module != nullptr) {
      std::ofstream(program.parent_path() / "wander-window.so") << c.module;
    }
    ProcessResult run =
        RunProgram({program.string(), "preview", testing::BundledDriveC().string()});

    // then the preview ends at once with one line that says why,
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("wander-tools: cannot open a window: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;

    // and the commands that need no window work all the same.
    ProcessResult check =
        RunProgram({program.string(), "check", "--drive-c", testing::BundledDriveC().string()});
    EXPECT_EQ(check.exitStatus, 0) << check.errors;
  }
}

}  // namespace
}  // namespace wander::tools
