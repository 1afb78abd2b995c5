// The files a run writes at its end: the screenshot and the state file.
#include "app/run_outputs.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/state_file.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/png/png_image.hpp"
#include "platform/window/window_options.hpp"

namespace wander::app {

// Writes what a run leaves behind, and does so both for a run that ended by itself and for one cut
// short by a lost display. A failed picture does not keep the state file from being tried: each
// outcome goes through one lambda, which reports it and clears the shared flag. EndForLostDisplay
// makes up a SessionResult of its own and sends it down the same path before it leaves the
// process.
bool WriteRunOutputs(const RunOutputs& outputs, const world::GameContext& game,
                     const SessionResult& result) {
  bool written = true;
  auto note = [&written](const platform::Result<void>& outcome) {
    if (!outcome) {
      platform::ReportProblem("wander", outcome.error());
      written = false;
    }
  };
  if (!outputs.screenshot.empty() && result.graphicsModeWasSet) {
    note(
        platform::WriteIndexedPng(platform::ScreenImage(game.screen.Memory()), outputs.screenshot));
  } else if (!outputs.screenshot.empty()) {
    // No picture was ever on the screen: an older file by that name must not pass for this run's.
    std::error_code ignored;
    // The error_code overload does not throw, and it gives false both when nothing was there and
    // when the removal failed. The missing picture leaves written true.
    bool removed = std::filesystem::remove(outputs.screenshot, ignored);
    platform::ReportProblem(
        "wander",
        "--screenshot: no picture, as the game ended before its "
        "graphics mode" +
            std::string(removed ? "; the older " + outputs.screenshot + " was removed" : ""));
  }
  if (!outputs.stateFile.empty()) {
    note(WriteStateFile(outputs.stateFile, game, result));
  }
  return written;
}

void EndForLostDisplay(const RunOutputs& outputs, const world::GameContext& game,
                       const std::optional<runtime::RuntimeError>& pending) {
  platform::ReportProblem("wander", "the display went away; the game ends");
  SessionResult result;
  result.end = pending ? SessionEnd::Error : SessionEnd::Input;
  result.error = pending;
  result.graphicsModeWasSet = game.screen.InGraphicsMode();
  result.exitStatus = pending ? static_cast<int>(pending->Number()) : platform::DisplayLostStatus;
  WriteRunOutputs(outputs, game, result);
  // _exit runs no exit handlers and flushes no stdio buffers, so text still held for stdout would
  // be lost without this.
  std::fflush(stdout);
  ::_exit(result.exitStatus);
}

}  // namespace wander::app
