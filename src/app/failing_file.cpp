// The pointer to the failing file, for standard error beside the game's own report.
#include "app/failing_file.hpp"

#include <filesystem>
#include <system_error>

namespace wander::app {

namespace {

// The operations that open or read a file of the world.
bool IsAboutAFile(runtime::Operation operation) {
  switch (operation) {
    case runtime::Operation::OpenForInput:
    case runtime::Operation::ReadField:
    case runtime::Operation::ReadNumber:
    case runtime::Operation::ReadLine:
    case runtime::Operation::AtEndOfFile:
    case runtime::Operation::LoadMemoryImage:
      return true;
    default:
      return false;
  }
}

// The text as one word for a shell.
std::string ShellWord(const std::string& text) {
  bool plain = !text.empty() && text.find_first_not_of(
                                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                    "QRSTUVWXYZ0123456789/._-+:,@%=") == std::string::npos;
  if (plain) {
    return text;
  }
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string CheckCommand(const platform::HostOptions& host) {
  if (!host.gameFolder.empty()) {
    return "wander-tools check --game-dir " + ShellWord(host.gameFolder.string());
  }
  return "wander-tools check --drive-c " + ShellWord(host.driveRoot.string());
}

std::string FailingFileLine(world::GameContext& game, const session::SessionResult& result,
                            const std::string& checkHint) {
  if (!result.error || !IsAboutAFile(result.error->FailingOperation())) {
    return {};
  }
  const auto& file = game.machine.drive.FileInQuestion();
  if (!file) {
    return {};
  }
  std::string line = std::string(result.error->what()) + ": " + file->ToString();
  std::string host = game.machine.drive.Files().HostPathOf(file->components);
  std::error_code status;
  if (!host.empty()) {
    bool exists = std::filesystem::exists(host, status);
    line += " (on the host " + host + (exists ? ")" : ", which does not exist)");
  }
  return line + "; " + checkHint + " lists every problem of the world";
}

}  // namespace wander::app
