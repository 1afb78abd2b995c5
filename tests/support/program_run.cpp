// Runs the game as a program of its own and reads the run back from what it wrote.
#include "support/program_run.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/png/png_image.hpp"
#include "support/process.hpp"

namespace wander::testing {

namespace {

// Splits at white space alone. Quotes have no meaning here, so a path with a blank in it becomes
// two words.
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The program's path as execv wants it: a bare name is looked up on the PATH.
std::string Resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return program;
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::filesystem::path candidate = std::filesystem::path(folder) / program;
    // The first folder on the PATH with an executable of that name wins, as in a shell.
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  // The name goes back unchanged when no folder has it, and execv then takes it relative to the
  // current folder.
  return program;
}

// A game text from the state file, where each byte is the code point of the same value.
std::string CodePointsAsBytes(const std::string& utf8) {
  // Code points 0x80 to 0xFF take two bytes in UTF-8, and the low two bits of the first are the
  // top two of the value. C3 A9 becomes (3 << 6) | 0x29 = 0xE9. Bytes below 0xC0 pass through as
  // they are.
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0xC0 && i + 1 < utf8.size()) {
      bytes +=
          static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      bytes += static_cast<char>(byte);
    }
  }
  return bytes;
}

// A name other than "esc" and "input" counts as Error, unknown ones included.
session::SessionEnd EndOf(const std::string& name) {
  if (name == "esc") {
    return session::SessionEnd::Esc;
  }
  return name == "input" ? session::SessionEnd::Input : session::SessionEnd::Error;
}

}  // namespace

std::optional<GameRun> RunGameProgram(const std::filesystem::path& driveC, std::string_view keys,
                                      std::string_view clock) {
  const char* command = std::getenv("WANDER_GAME_COMMAND");
  // A variable that is set but empty is treated as unset.
  if (command == nullptr || *command == '\0') {
    return std::nullopt;
  }
  // The folder goes when the function returns, so the state and the picture are copied into run
  // before that.
  TempFolder outputs;
  std::filesystem::path stateFile = outputs.Path() / "state.json";
  std::filesystem::path screenshot = outputs.Path() / "screen.png";
  std::vector<std::string> arguments = Words(command);
  // A command of blanks alone passes the test for an empty variable but gives no words, and
  // arguments[0] would then not exist.
  if (arguments.empty()) {
    throw std::runtime_error("WANDER_GAME_COMMAND names no program");
  }
  arguments[0] = Resolve(arguments[0]);
  // The options follow the command's own words, so with "node script.js" they reach the script.
  arguments.insert(arguments.end(),
                   {"--headless", "--drive-c", driveC.string(), "--clock", std::string(clock),
                    "--screenshot", screenshot.string(), "--state", stateFile.string()});
  if (!keys.empty()) {
    arguments.insert(arguments.end(), {"--keys", std::string(keys)});
  }
  ProcessResult process = RunProgram(arguments);

  std::ifstream in(stateFile);
  // The state file, not the exit status, tells whether the run can be read back: a status other
  // than 0 may be just what a test expects.
  if (!in) {
    throw std::runtime_error("the program wrote no state file: " + process.errors);
  }
  nlohmann::json state = nlohmann::json::parse(in);
  GameRun run;
  run.output = process.output;
  run.result.end = EndOf(state.at("end").get<std::string>());
  run.result.exitStatus = process.exitStatus;
  run.result.graphicsModeWasSet = state.at("mode") == "13h";
  // Only the error number is read back. The routine and operation are default values, so a test
  // can compare no more than the number here.
  if (!state.at("error").is_null()) {
    auto number = static_cast<runtime::ErrorNumber>(state.at("error").at("number").get<int>());
    run.result.error = runtime::RuntimeError(number, runtime::Routine{}, runtime::Operation{});
  }
  run.state.heroRow = state.at("heroRow").get<float>();
  run.state.heroCol = state.at("heroCol").get<float>();
  run.state.heroFacing = static_cast<float>(state.at("heroFacing").get<int>());
  run.state.currentMap = CodePointsAsBytes(state.at("currentMap").get<std::string>());
  run.state.tileCount = static_cast<float>(state.at("tileCount").get<int>());
  run.state.passes = state.at("passes").get<int>();
  const nlohmann::json& palette = state.at("palette");
  // Stops at the shorter of the two lists; registers beyond the palette keep their initial values.
  for (std::size_t i = 0; i < run.video.dacRegisters.size() && i < palette.size(); ++i) {
    run.video.dacRegisters[i] = palette[i].get<std::uint8_t>();
  }
  // Without the graphics mode the screenshot is not read, and the frame buffer keeps its initial
  // contents.
  if (run.result.graphicsModeWasSet) {
    auto image = platform::ReadIndexedPng(screenshot);
    // The size is checked before the copy, which writes as many bytes as the image holds and would
    // otherwise run past the frame buffer.
    if (!image || image->pixels.size() != run.video.frameBuffer.size()) {
      throw std::runtime_error("the program's screenshot cannot be read: " +
                               (image ? std::string("not the screen's size") : image.error()));
    }
    std::copy(image->pixels.begin(), image->pixels.end(), run.video.frameBuffer.begin());
  }
  return run;
}

}  // namespace wander::testing
