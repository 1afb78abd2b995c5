// The state file: the end of a run and the game state, as JSON.
#include "app/state_file.hpp"

#include <nlohmann/json.hpp>

#include "platform/host/host_file_io.hpp"
#include "runtime/errors.hpp"

namespace wander::app {

namespace {

// Each byte of a game text as the code point of the same value.
std::string BytesAsCodePoints(const std::string& bytes) {
  std::string utf8;
  for (unsigned char byte : bytes) {
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
      continue;
    }
    utf8 += static_cast<char>(0xC0 | (byte >> 6));
    utf8 += static_cast<char>(0x80 | (byte & 0x3F));
  }
  return utf8;
}

const char* EndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::Esc:
      return "esc";
    case SessionEnd::Input:
      return "input";
    case SessionEnd::Error:
      return "error";
  }
  return "error";
}

}  // namespace

std::string StateJson(const world::GameContext& game, const SessionResult& result) {
  const world::GameState& state = game.state;
  nlohmann::json json;
  json["end"] = EndName(result.end);
  json["error"] = nullptr;
  if (result.error) {
    json["error"] = {{"number", static_cast<int>(result.error->Number())},
                     {"message", std::string(runtime::ErrorMessage(result.error->Number()))}};
  }
  json["mode"] = result.graphicsModeWasSet ? "13h" : "text";
  // A float widens to double exactly, so fractional positions print as they are.
  json["heroRow"] = static_cast<double>(state.heroRow);
  json["heroCol"] = static_cast<double>(state.heroCol);
  json["heroFacing"] = static_cast<int>(state.heroFacing);
  json["currentMap"] = BytesAsCodePoints(state.currentMap);
  json["tileCount"] = static_cast<int>(state.tileCount);
  json["passes"] = state.passes;
  nlohmann::json palette = nlohmann::json::array();
  for (std::uint8_t component : game.screen.Memory().dacRegisters) {
    palette.push_back(static_cast<int>(component));
  }
  json["palette"] = std::move(palette);
  return json.dump() + "\n";
}

platform::Result<void> WriteStateFile(const std::filesystem::path& file,
                                      const world::GameContext& game, const SessionResult& result) {
  if (platform::Result<void> written = platform::ReplaceFile(file, StateJson(game, result));
      !written) {
    return platform::Problem{"cannot write the state file " + file.string() + ": " +
                             written.error()};
  }
  return {};
}

}  // namespace wander::app
