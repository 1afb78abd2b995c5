// The subcommand "replay" of wander-tools: a recording played again and its end compared with
// the end expected, for makers' own regression checks and for the corpus of the tests.
#include <cstdio>

#include "app/common/bounded_read.hpp"
#include "app/common/whole_file.hpp"
#include "cli.hpp"
#include "platform/host/host_streams.hpp"
#include "replay_run.hpp"
#include "state_difference.hpp"

namespace wander::tools::replay {

namespace {

// The arguments of one replay. An empty frame means that no screen is compared or written, and an
// empty program that the replay runs inside this process.
struct ReplaySettings {
  std::string recording;
  std::string world;
  std::string expect;
  std::string frame;
  std::string program;
  bool write = false;
  bool anyWorld = false;
};

// For whatever keeps the replay from reaching a verdict, such as a file that cannot be read or
// written. Its status differs from that of Differs, so that a script can tell a broken case from a
// changed result.
int Refuse(const std::string& problem) {
  platform::ReportProblem("wander-tools", problem);
  return OptionProblem;
}

// The difference is the command's result, not a problem with running it, so it goes to standard
// output.
int Differs(const std::string& difference) {
  std::printf("%s\n", difference.c_str());
  return Failed;
}

// Writes the end of the replay as the expected end of a new case.
int WriteExpected(const ReplaySettings& settings, const ReplayEnd& end) {
  // The state is written first. If the frame fails afterwards, the new state file stays in place
  // although the command reports a problem.
  if (auto written = app::WriteFileWhole(settings.expect, end.stateJson); !written) {
    return Refuse(written.error());
  }
  std::printf("wrote %s\n", settings.expect.c_str());
  if (settings.frame.empty()) {
    return 0;
  }
  // A game that ended before its graphics mode has no screen to save. The state is still a valid
  // expectation, so this is only a warning and the status is 0.
  if (!end.frame) {
    platform::ReportProblem("wander-tools",
                            "warning: no frame written: the game ended before "
                            "its graphics mode");
    return 0;
  }
  if (auto written = platform::WriteIndexedPng(*end.frame, settings.frame); !written) {
    return Refuse(written.error());
  }
  std::printf("wrote %s\n", settings.frame.c_str());
  return 0;
}

// The steps run from recording to world to replay, and only then to the expected files. The first
// thing that fails or differs ends the run, so one call reports at most one difference.
int RunReplay(const ReplaySettings& settings) {
  auto recording = app::ReadRecording(settings.recording);
  if (!recording) {
    return Refuse(recording.error());
  }
  auto world = ResolveWorld(settings.world);
  if (!world) {
    return Refuse(world.error());
  }
  // The world is read whole only for a recording that names one.
  if (!recording->world.empty()) {
    auto hash = WorldHashOf(*world);
    if (!hash) {
      return Refuse(hash.error());
    }
    // Another world makes a comparison meaningless unless it was asked for, so this stops before
    // the replay. With --write there is nothing to compare, and a differing hash goes on to the
    // warning below, as it does with --any-world.
    if (*hash != recording->world && !settings.anyWorld && !settings.write) {
      return Differs("world: expected " + recording->world + " (the recording's), got " + *hash +
                     "; --any-world replays it all the same");
    }
    if (std::string warning = app::OtherWorldWarning(recording->world, *hash); !warning.empty()) {
      platform::ReportProblem("wander-tools", warning);
    }
  }
  auto end = settings.program.empty()
                 ? ReplayInProcess(*recording, *world)
                 : ReplayWithProgram(settings.program, settings.recording, *recording, *world);
  if (!end) {
    return Refuse(end.error());
  }
  // This comes before the expected state is read, because for a new case that file need not exist
  // yet.
  if (settings.write) {
    return WriteExpected(settings, *end);
  }

  auto expected = app::ReadBoundedFile(settings.expect, MaxStateBytes, "the expected state");
  if (!expected) {
    return Refuse(expected.error());
  }
  if (!*expected) {
    return Refuse("cannot read " + settings.expect + ": No such file; --write makes it");
  }
  // Three outcomes: a problem when the states cannot be compared, an empty text when they agree,
  // and otherwise the description of the first difference.
  auto difference = FirstStateDifference(**expected, end->stateJson);
  if (!difference) {
    return Refuse(settings.expect + ": " + difference.error());
  }
  if (!difference->empty()) {
    return Differs(*difference);
  }
  // The screen is looked at only once the states agree, so a difference in the state is reported
  // first, and an unreadable PNG goes unnoticed until then.
  if (!settings.frame.empty()) {
    auto frame = platform::ReadIndexedPng(settings.frame);
    if (!frame) {
      return Refuse(frame.error());
    }
    // The replay's frame is handed over as it is, even when the game ended without one.
    if (std::string found = FirstFrameDifference(*frame, end->frame); !found.empty()) {
      return Differs(found);
    }
  }
  std::printf("%s: the end is as expected\n", settings.recording.c_str());
  return 0;
}

}  // namespace

void AddReplayCommands(CommandLine& line) {
  // Only one subcommand runs; its options live as long as the command line.
  static ReplaySettings settings;
  // The handler needs no capture: settings is static, so it is still there when the command runs.
  Command command = line.Add(
      line.program, "replay",
      "Play a recording (wander --record FILE) again without a window, on the game's own code, "
      "and compare where it ends (the state as wander --state writes it, and with --frame the "
      "screen) with the end expected. Exit status 0 when it ends as expected; 1 with the first "
      "difference (the path in the state and both values, or the first pixel that differs), and "
      "also when the recording was made on another world (its hash differs) unless "
      "--any-world is given; 2 when a file cannot be read. Nothing of the world is written.",
      [] { return RunReplay(settings); });
  command.Add("REC", settings.recording, "The recording, a .keys file").Required();
  command.Add("WORLD", settings.world,
              "A drive C folder (holding gd/wander) or a game folder; by default the bundled "
              "world");
  // Required with --write too, where it names the file to make.
  command.Add("--expect", settings.expect, "The expected end state, as wander --state writes it")
      .Required()
      .TypeName("STATE.json");
  command.Add("--frame", settings.frame, "The expected end screen, an indexed 320 x 200 PNG")
      .TypeName("FRAME.png");
  command.Flag("--write", settings.write,
               "Write the replay's end into the --expect file (and the --frame file) instead of "
               "comparing, for a new case");
  command.Flag("--any-world", settings.anyWorld,
               "Replay a recording made on another world with only a warning, to see whether "
               "its route still ends the same after the world changed");
  command
      .Add("--program", settings.program,
           "Replay with another build of the wander program instead, run headless as a "
           "command (words separated by blanks, as \"node build-web/wander-node.js\")")
      .TypeName("CMD");
}

}  // namespace wander::tools::replay
