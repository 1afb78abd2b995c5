// The command interpreter: the built-in forms of "cd" and "dir" that the game relies on.
#include "runtime/shell.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dos_names.hpp"
#include "runtime/errors.hpp"

namespace wander::runtime {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t BaseWidth = 8;
constexpr std::size_t ExtensionWidth = 3;

bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A command line taken apart: the command word, what follows it, and the redirection target.
struct CommandLine {
  std::string word;       // upper-cased
  std::string arguments;  // the rest of the line, without the redirection
  bool redirected = false;
  std::string target;  // the file after ">"; empty when the line names none
};

CommandLine SplitCommandLine(std::string_view line) {
  CommandLine parts;
  std::string rest(line);
  // The redirection may stand anywhere: ">" and the name after it are taken out of the line.
  // The name ends at a blank or at a "/", which starts a switch.
  if (std::size_t arrow = rest.find('>'); arrow != std::string::npos) {
    parts.redirected = true;
    std::size_t start = arrow + 1;
    while (start < rest.size() && IsBlank(rest[start])) {
      ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '/') {
      ++end;
    }
    parts.target = rest.substr(start, end - start);
    rest.erase(arrow, end - arrow);
  }
  std::string_view text = TrimBlanks(rest);
  // The command word ends where a path or a switch may start, so "cd.." and "cd\" work.
  std::size_t wordEnd = text.find_first_of(" \t\\/.");
  parts.word = UpperCase(Text(text.substr(0, wordEnd)));
  if (wordEnd != std::string_view::npos) {
    parts.arguments = TrimBlanks(text.substr(wordEnd));
  }
  return parts;
}

// What a command gives: the output that a redirection would take, and the messages that go to
// the console in any case.
struct CommandResult {
  std::string output;
  std::string messages;
};

void Say(CommandResult& result, std::string_view message) {
  result.messages.append(message).append(LineEnd);
}

CommandResult ChangeFolder(DosDrive& drive, std::string_view argument) {
  CommandResult result;
  if (argument.empty()) {
    result.output = drive.CurrentFolder().ToString() + std::string(LineEnd);
    return result;
  }
  DosNameOutcome named = ParseDosName(Text(argument), drive.CurrentFolder());
  if (named.path && named.path->drive != drive.CurrentFolder().drive) {
    Say(result, "Invalid drive specification");
    return result;
  }
  // A drive letter alone asks for the current folder of that drive.
  bool driveAlone = argument.size() == 2 && argument[1] == ':';
  if (named.path && driveAlone) {
    result.output = drive.CurrentFolder().ToString() + std::string(LineEnd);
    return result;
  }
  // Only whether the folder is there matters, not what it holds.
  auto nothing = [](std::string_view) { return false; };
  if (!named.path || !drive.Files().ListMatching(named.path->components, nothing)) {
    Say(result, "Invalid directory");
    return result;
  }
  drive.SetCurrentFolder(std::move(*named.path));
  return result;
}

// One field of an 8.3 name or pattern, blank-padded to its width; "*" fills the rest with "?".
std::string ExpandField(std::string_view field, std::size_t width) {
  std::string expanded;
  for (char byte : field) {
    if (expanded.size() == width) {
      break;
    }
    if (byte == '*') {
      expanded.append(width - expanded.size(), '?');
      break;
    }
    expanded += byte;
  }
  expanded.resize(width, ' ');
  return expanded;
}

// Matches an 8.3 name against a pattern as DOS does, field by field: "?" stands for any
// character or for none at the end of a field. A pattern without a dot matches any extension.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  auto split = [](std::string_view text, std::string_view noExtension) {
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      return std::pair{text, noExtension};
    }
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  auto [nameBase, nameExtension] = split(name, "");
  auto [patternBase, patternExtension] = split(pattern, "*");
  std::string wanted =
      ExpandField(patternBase, BaseWidth) + ExpandField(patternExtension, ExtensionWidth);
  std::string given = ExpandField(nameBase, BaseWidth) + ExpandField(nameExtension, ExtensionWidth);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != given[i]) {
      return false;
    }
  }
  return true;
}

struct ListingOptions {
  std::vector<std::string> patterns;
  bool oldestFirst = false;
  bool valid = true;
};

// The words of a text between blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = TrimBlanks(text)).empty()) {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
      ++end;
    }
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

// One switch of dir without its "/": "B" (bare names, the only form there is) or "O" for the
// order, by name ("N", the default) or oldest first ("D"), with an optional colon.
bool TakeSwitch(ListingOptions& options, std::string_view option) {
  if (option == "B") {
    return true;
  }
  if (!option.starts_with('O')) {
    return false;
  }
  option.remove_prefix(1);
  if (option.starts_with(':')) {
    option.remove_prefix(1);
  }
  if (!option.empty() && option != "N" && option != "D") {
    return false;
  }
  options.oldestFirst = option == "D";
  return true;
}

// The patterns and switches of a dir line: every "/" starts a switch, even inside a word, so
// "/b/od" and "*.grh/b" both hold switches.
ListingOptions ParseListingOptions(std::string_view arguments) {
  ListingOptions options;
  std::string upper = UpperCase(Text(arguments));
  for (std::string_view word : Words(upper)) {
    std::size_t slash = word.find('/');
    if (slash != 0) {
      options.patterns.emplace_back(word.substr(0, slash));
    }
    while (slash != std::string_view::npos) {
      std::size_t next = word.find('/', slash + 1);
      std::string_view option = word.substr(slash + 1, next - slash - 1);
      options.valid = TakeSwitch(options, option) && options.valid;
      slash = next;
    }
  }
  return options;
}

CommandResult ListFolder(DosDrive& drive, std::string_view arguments) {
  CommandResult result;
  ListingOptions options = ParseListingOptions(arguments);
  if (!options.valid) {
    Say(result, "Invalid switch");
    return result;
  }
  if (options.patterns.size() > 1) {
    Say(result, "Too many parameters");
    return result;
  }
  std::string written = options.patterns.empty() ? "*.*" : options.patterns.front();
  DosNameOutcome named = ParseDosName(written, drive.CurrentFolder(), LastComponent::Wildcards);
  if (named.path && named.path->drive != drive.CurrentFolder().drive) {
    Say(result, "Invalid drive specification");
    return result;
  }
  if (!named.path) {
    Say(result, "File not found");
    return result;
  }
  // A pattern that names a folder lists all of that folder.
  platform::DosComponents folder = named.path->components;
  std::string pattern = "*.*";
  std::optional<std::vector<platform::FolderEntry>> entries = drive.Files().ListFolder(folder);
  if (!entries && folder.empty()) {
    Say(result, "File not found");
    return result;
  }
  if (!entries) {
    pattern = folder.back();
    folder.pop_back();
    entries = drive.Files().ListMatching(
        folder, [&](std::string_view name) { return MatchesPattern(name, pattern); });
  }
  std::vector<platform::FolderEntry> files;
  for (platform::FolderEntry& entry : entries.value_or(std::vector<platform::FolderEntry>{})) {
    if (!entry.isFolder && MatchesPattern(entry.name, pattern)) {
      files.push_back(std::move(entry));
    }
  }
  if (files.empty()) {
    Say(result, "File not found");
    return result;
  }
  std::sort(files.begin(), files.end(),
            [&](const platform::FolderEntry& a, const platform::FolderEntry& b) {
              if (options.oldestFirst && a.modifiedNs != b.modifiedNs) {
                return a.modifiedNs < b.modifiedNs;
              }
              return a.name < b.name;
            });
  for (const platform::FolderEntry& file : files) {
    result.output.append(file.name).append(LineEnd);
  }
  return result;
}

// Writes the output into the redirection target, relative to the current folder.
bool WriteRedirection(DosDrive& drive, const std::string& target, std::string_view output) {
  if (target.empty()) {
    return false;
  }
  DosNameOutcome named = ParseDosName(target, drive.CurrentFolder());
  if (!named.path || named.path->drive != drive.CurrentFolder().drive) {
    return false;
  }
  return drive.Files().WriteFile(named.path->components, output);
}

// Runs a command line taken apart, with nothing written or printed yet.
CommandResult RunCommand(Machine& machine, const CommandLine& line) {
  CommandResult result;
  if (line.word == "CD" || line.word == "CHDIR") {
    return ChangeFolder(machine.drive, line.arguments);
  }
  if (line.word == "DIR") {
    return ListFolder(machine.drive, line.arguments);
  }
  Say(result, "Bad command or file name");
  return result;
}

CommandLine TakeApart(const Text& command) {
  if (command.size() > MaxCommandLength) {
    RaiseError(ErrorNumber::IllegalFunctionCall, Operation::RunShellCommand);
  }
  return SplitCommandLine(command);
}

}  // namespace

void RunShellCommand(Machine& machine, const Text& command) {
  CommandLine line = TakeApart(command);
  if (line.word.empty() && !line.redirected) {
    return;
  }
  CommandResult result = RunCommand(machine, line);
  machine.console.Write(result.messages);
  if (!line.redirected) {
    machine.console.Write(result.output);
    return;
  }
  // The target is made even when the command gives nothing, as the interpreter opens it first.
  if (!WriteRedirection(machine.drive, line.target, result.output)) {
    machine.console.Write(std::string("Access denied").append(LineEnd));
  }
}

Text ShellCommandOutput(Machine& machine, const Text& command) {
  CommandLine line = TakeApart(command);
  if (line.word.empty()) {
    return {};
  }
  return RunCommand(machine, line).output;
}

}  // namespace wander::runtime
