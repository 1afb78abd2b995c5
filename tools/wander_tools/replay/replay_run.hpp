// A recording played again headless on a world, by the game's own run or by another build of the
// program, and the end it came to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/recording.hpp"
#include "platform/png/png_image.hpp"
#include "platform/result.hpp"
#include "tool_session.hpp"

namespace wander::tools::replay {

// The largest state file read: one is a few kilobytes.
constexpr std::size_t MaxStateBytes = 1024 * 1024;

// The end of a replay: the state as the program's --state writes it, and the screen when the
// game had set its graphics mode.
struct ReplayEnd {
  std::string stateJson;
  std::optional<platform::IndexedImage> frame;
};

// The world a WORLD argument names: the bundled world when it is empty, else a world file (played
// from its unpacked folder), a drive C folder or a game folder told apart by their shapes as
// wander tells them. The problem when there is no such world, or no bundled world.
platform::Result<WorldLocation> ResolveWorld(const std::string& argument);

// The hash of the world, as a recording names it; the problem when a file cannot be read.
platform::Result<std::string> WorldHashOf(const WorldLocation& world);

// The time of day a replay starts at: the recording's clock, or noon for a recording without
// one, so that a replay always comes to the same end. The problem when its clock is no time.
platform::Result<std::string> ReplayClock(const app::Recording& recording);

// Plays the recording on the world with the game's own run, headless, as `wander --headless`
// does, every write of the game kept in memory.
platform::Result<ReplayEnd> ReplayInProcess(const app::Recording& recording,
                                            const WorldLocation& world);

// Plays the recording file with another build of the wander program: command (words separated
// by blanks, as "node build-web/wander-node.js") is run with --headless, the world, the
// recording and its clock, and the state file and screenshot it writes into a scratch folder are
// read back. The problem when it cannot be run or writes no state.
platform::Result<ReplayEnd> ReplayWithProgram(const std::string& command,
                                              const std::filesystem::path& recordingFile,
                                              const app::Recording& recording,
                                              const WorldLocation& world);

}  // namespace wander::tools::replay
