// The pointer to the failing file, for standard error beside the game's own report.
#include "app/failing_file.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "runtime/dos_names.hpp"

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

// The most of a file the hints read: far more than any file of a world holds.
constexpr std::size_t HintReadLimit = 16 * 1024 * 1024;

// The DOS name of a path with its host path beside it, where the drive has one.
std::string NameWithHost(platform::DriveFiles& files, const runtime::DosPath& path) {
  std::string line = path.ToString();
  std::string host = files.HostPathOf(path.components);
  std::error_code status;
  if (!host.empty()) {
    bool exists = std::filesystem::exists(host, status);
    line += " (on the host " + host + (exists ? ")" : ", which does not exist)");
  }
  return line;
}

// The line of a byte offset as the game counts lines: every CR ends one, with or without its LF.
int LineAt(const std::string& bytes, std::size_t offset) {
  offset = std::min(offset, bytes.size());
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\r'));
}

// The map being loaded and where its name came from, as "the map "x" of a portal of grass, at
// line 37 of C:\GD\WANDER\PORTAL.DAT (on the host ...)".
std::string MapAndOrigin(world::GameContext& game) {
  const world::GameState& state = game.state;
  std::string text = "the map \"" + state.currentMap + "\"";
  const std::optional<world::NameOrigin>& origin = state.mapNameOrigin;
  if (!origin || !origin->file) {
    return text;
  }
  platform::DriveFiles& files = game.machine.drive.Files();
  text += " of a portal of " + origin->section;
  if (std::optional<std::string> bytes =
          platform::ReadWholeFile(files, origin->file->components, HintReadLimit)) {
    text += ", at line " + std::to_string(LineAt(*bytes, origin->offset)) + " of";
  } else {
    text += ", in";
  }
  return text + " " + NameWithHost(files, *origin->file);
}

// Whether the bytes hold a line feed that no carriage return comes before.
bool HasLoneLineFeed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      return true;
    }
  }
  return false;
}

// Whether the path names a picture file, by its extension.
bool IsPicture(const runtime::DosPath& path) {
  return !path.components.empty() && path.components.back().ends_with(".GRH");
}

// The path of a file of the game folder.
runtime::DosPath InGameFolder(const char* name) {
  runtime::DosPath root;
  std::string full = std::string(world::GameFolder) + "\\" + name;
  return *runtime::ParseDosName(full, root).path;
}

// The names of those of the paths whose files have lone line feeds, joined by ", ", each once.
std::string LoneLineFeedFiles(platform::DriveFiles& files,
                              const std::vector<runtime::DosPath>& paths) {
  std::string names;
  std::vector<runtime::DosPath> seen;
  for (const runtime::DosPath& path : paths) {
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
      continue;
    }
    seen.push_back(path);
    std::optional<std::string> bytes =
        platform::ReadWholeFile(files, path.components, HintReadLimit);
    if (bytes && HasLoneLineFeed(*bytes)) {
      names += (names.empty() ? "" : ", ") + NameWithHost(files, path);
    }
  }
  return names;
}

}  // namespace

std::string CheckCommand(const platform::HostOptions& host) {
  return ToolCommand(host, "check");
}

std::string ToolCommand(const platform::HostOptions& host, const std::string& command) {
  if (!host.gameFolder.empty()) {
    return "wander-tools " + command + " --game-dir " + ShellWord(host.gameFolder.string());
  }
  return "wander-tools " + command + " --drive-c " + ShellWord(host.driveRoot.string());
}

std::string FailingFileLine(world::GameContext& game, const session::SessionResult& result,
                            const std::string& checkHint) {
  if (!result.error || !IsAboutAFile(result.error->FailingOperation())) {
    return {};
  }
  std::string line = std::string(result.error->what()) + ": ";
  const std::optional<runtime::Text>& refused = game.machine.drive.RefusedName();
  const runtime::DosPath* file = game.machine.drive.FileInQuestion();
  if (refused) {
    line += "the name " + *refused + " breaks the rules of DOS names";
  } else if (file != nullptr) {
    line += NameWithHost(game.machine.drive.Files(), *file);
  } else {
    return {};
  }
  // A map that cannot be opened while a portal is taken: the portal's line is the place to mend.
  if (game.state.mapNameOrigin && result.error->FailingRoutine() == runtime::Routine::LoadMap &&
      result.error->FailingOperation() == runtime::Operation::OpenForInput) {
    line += ", for " + MapAndOrigin(game);
  }
  return line + "; " + checkHint + " lists every problem of the world";
}

std::string LineEndHint(world::GameContext& game, const session::SessionResult& result,
                        const std::string& checkHint) {
  if (!result.error) {
    return {};
  }
  std::vector<runtime::DosPath> paths;
  // The file in question counts when it was read as text; a picture's bytes have no lines.
  const runtime::DosPath* file = game.machine.drive.FileInQuestion();
  if (file != nullptr && !game.machine.drive.RefusedName() && !IsPicture(*file)) {
    paths.push_back(*file);
  }
  for (const char* name : {"portal.dat", "colors.pal", "boundary.lst"}) {
    paths.push_back(InGameFolder(name));
  }
  std::string names = LoneLineFeedFiles(game.machine.drive.Files(), paths);
  if (names.empty()) {
    return {};
  }
  return names + ": lines end with LF alone, and the game ends lines only at CR LF (or CR), so " +
         "it reads such a file as one long line; " + checkHint + " names each such file";
}

std::string StartUpLineEndWarning(platform::DriveFiles& files, const std::string& checkHint) {
  std::string names =
      LoneLineFeedFiles(files, {InGameFolder("boundary.lst"), InGameFolder("portal.dat")});
  if (names.empty()) {
    return {};
  }
  return "warning: " + names + ": lines end with LF alone, and the game ends lines only at CR " +
         "LF (or CR), so it reads such a file as one long line; " + checkHint +
         " names each such file";
}

}  // namespace wander::app
