// The checks of the game folder as a whole: that the game can enter it, the host names in it, and
// the line ends of every text file the game reads.
#include <algorithm>

#include "check_context.hpp"
#include "platform/host/host_drive.hpp"
#include "world_files.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// How the lines of a text file end, as the game's readers see them: only CR ends a line (an LF
// straight after it is part of that line end), a lone LF is an ordinary byte, and nothing at or
// after the first Ctrl-Z is read.
struct LineEnds {
  int crLines = 0;               // lines ended by CR
  int loneLineFeeds = 0;         // LFs not straight after a CR
  int firstLoneLine = 0;         // the line (counted by CR) that holds the first lone LF
  bool blanksAfterLast = false;  // only spaces and tabs after the last CR (LF)
};

LineEnds ScanLineEnds(std::string_view bytes) {
  LineEnds ends;
  if (auto stop = bytes.find('\x1A'); stop != std::string_view::npos) {
    bytes = bytes.substr(0, stop);
  }
  std::size_t afterLast = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      ++ends.crLines;
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
      afterLast = i + 1;
    } else if (bytes[i] == '\n') {
      if (ends.loneLineFeeds++ == 0) {
        ends.firstLoneLine = ends.crLines + 1;
      }
    }
  }
  std::string_view rest = bytes.substr(afterLast);
  ends.blanksAfterLast =
      ends.crLines > 0 && !rest.empty() && rest.find_first_not_of(" \t") == std::string_view::npos;
  return ends;
}

enum class Blanks {
  ToldByReader,  // the check of the file's contents reads on into them and says so
  Harmless,      // the game stops reading before them
};

// Says what is wrong with the line ends of one file.
void TellLineEnds(CheckContext& context, const runtime::Text& name, Blanks blanks) {
  constexpr std::size_t Limit = 16 * 1024 * 1024;
  std::optional<std::string> bytes = ReadGameFile(context, name, Limit);
  if (!bytes) {
    return;
  }
  LineEnds ends = ScanLineEnds(*bytes);
  if (ends.loneLineFeeds > 0) {
    context.sink.Add(
        Severity::Error, name, ends.firstLoneLine,
        ends.crLines == 0
            ? "the lines end with LF alone (a lone LF does not end a line for the game, which "
              "ends lines only at CR): it reads the whole file as one line; save it with CR LF "
              "line ends (unix2dos, or the editor's \"Windows (CRLF)\" setting)"
            : "the line ends are mixed: " + std::to_string(ends.loneLineFeeds) +
                  " of them are LF alone (a lone LF does not end a line for the game, the first "
                  "here), so the game reads those lines as one with the next; save the file "
                  "with CR LF line ends throughout");
    context.brokenLineEnds.insert(runtime::UpperCase(name));
    return;
  }
  if (ends.blanksAfterLast && blanks == Blanks::Harmless) {
    context.sink.Add(Severity::Warning, name, ends.crLines + 1,
                     "blanks after the last line end; the game does not read them here, but an "
                     "editor may add to them: remove them");
  }
}

}  // namespace

std::optional<std::string> ReadGameFile(CheckContext& context, const runtime::Text& name,
                                        std::size_t limit) {
  return ReadWorldFile(context.session.Machine(), name, limit);
}

bool CheckGameFolder(CheckContext& context) {
  std::error_code status;
  const WorldLocation& location = context.location;
  bool gameDir = !location.gameFolder.empty();
  const fs::path& given = gameDir ? location.gameFolder : location.driveC;
  if (!fs::is_directory(given, status)) {
    context.sink.Add(Severity::Error, "", 0,
                     std::string(gameDir ? "the game folder " : "the drive C folder ") +
                         given.string() + " does not exist or is no folder");
    return false;
  }
  // A maker's sources hold a manifest; a built world never does.
  if (fs::exists(given / "tiles.manifest", status)) {
    context.sink.Add(Severity::Error, "", 0,
                     given.string() +
                         " holds world sources (tiles.manifest), not a built world: build it "
                         "with \"wander-tools build " +
                         given.string() + " -o DRIVE\", then check DRIVE");
    return false;
  }
  context.session.EnterGameFolder();
  runtime::DosPath gameFolder{'C', {"GD", "WANDER"}};
  if (context.session.Machine().drive.CurrentFolder() != gameFolder) {
    context.sink.Add(Severity::Error, "", 0,
                     "the game folder C:\\GD\\WANDER is missing: drive C (" +
                         location.driveC.string() +
                         ") must hold a folder gd holding a folder wander");
    return false;
  }
  platform::DriveFiles& files = context.session.Machine().drive.Files();
  struct Folder {
    platform::DosComponents path;
    const char* shown;
    const char* use;
  };
  const Folder folders[] = {
      {{"GD", "WANDER", "TILES"}, "tiles", "the tile graphics"},
      {{"GD", "WANDER", "TILES", "CHARS"}, "tiles\\chars", "the four hero sprites"},
      {{"GD", "WANDER", "MAPS"}, "maps", "the map files"},
  };
  for (const Folder& folder : folders) {
    if (!files.ListFolder(folder.path)) {
      context.sink.Add(Severity::Error, folder.shown, 0,
                       std::string("the folder is missing; it holds ") + folder.use);
    }
  }
  return true;
}

void CheckHostNames(CheckContext& context) {
  fs::path game = context.location.gameFolder;
  for (const char* part : {"gd", "wander"}) {
    if (!context.location.gameFolder.empty()) {
      break;
    }
    fs::path folder = game.empty() ? context.location.driveC : game;
    game.clear();
    std::error_code status;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, status)) {
      if (runtime::UpperCase(entry.path().filename().string()) == runtime::UpperCase(part)) {
        game = entry.path();
        break;
      }
    }
    if (game.empty()) {
      return;
    }
  }
  std::error_code status;
  std::vector<fs::path> folders{game};
  while (!folders.empty()) {
    fs::path folder = folders.back();
    folders.pop_back();
    std::map<std::string, std::vector<std::string>> byDosName;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, status)) {
      std::string name = entry.path().filename().string();
      std::string shown = fs::relative(entry.path(), game, status).generic_string();
      // Names with a leading dot are the host's own notes (a copy's mark, .git), no world's.
      if (name.starts_with('.')) {
        continue;
      }
      if (!platform::IsVisibleDosName(name)) {
        context.sink.Add(
            Severity::Warning, shown, 0,
            "the game cannot see this " + std::string(entry.is_directory() ? "folder" : "file") +
                ": its name is not an 8.3 name (one to eight characters, a dot and one to "
                "three, no blanks or any of \"+,:;<=>[]|*?)");
        continue;
      }
      byDosName[runtime::UpperCase(name)].push_back(shown);
      if (entry.is_directory()) {
        folders.push_back(entry.path());
      }
    }
    for (auto& [dosName, hostNames] : byDosName) {
      if (hostNames.size() < 2) {
        continue;
      }
      std::ranges::sort(hostNames);
      std::string others;
      for (std::size_t i = 1; i < hostNames.size(); ++i) {
        others += (i > 1 ? ", " : "") + hostNames[i];
      }
      context.sink.Add(Severity::Warning, hostNames.front(), 0,
                       "is the same name to the game as " + others +
                           " (letter case does not count); the game sees only " +
                           hostNames.front());
    }
  }
}

void CheckLineEnds(CheckContext& context) {
  // The game reads "boundary.lst" to its end, so blanks after the last line end stop it there.
  TellLineEnds(context, "boundary.lst", Blanks::ToldByReader);
  TellLineEnds(context, "colors.pal", Blanks::Harmless);
  TellLineEnds(context, "portal.dat", Blanks::Harmless);
  auto maps = context.session.Machine().drive.Files().ListFolder({"GD", "WANDER", "MAPS"});
  for (const platform::FolderEntry& entry : maps.value_or(std::vector<platform::FolderEntry>{})) {
    if (!entry.isFolder) {
      TellLineEnds(context, "maps\\" + entry.name, Blanks::Harmless);
    }
  }
}

}  // namespace wander::tools
