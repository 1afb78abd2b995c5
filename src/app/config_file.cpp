// The settings file, rewritten for the one setting the program remembers itself: only that
// setting's value changes, every other byte of the file stays as it was.
#include "app/config_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "app/settings_file.hpp"
#include "platform/host/host_file_io.hpp"

namespace wander::app {

namespace {

constexpr std::string_view NewFileHeader =
    "# Wander's settings; \"man 6 wander\" describes every one. The command line overrides them.\n";

// A rewrite finds the file changed by someone else this many times before it gives up.
constexpr int RewriteTries = 3;

// Where the value of a line that sets key lies ("key = value", blanks around, a remark after):
// its first byte and its length; nullopt for a line that sets something else.
std::optional<std::pair<std::size_t, std::size_t>> ValueOf(std::string_view line,
                                                           std::string_view key) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line.compare(start, key.size(), key) != 0) {
    return std::nullopt;
  }
  std::size_t equals = line.find_first_not_of(" \t", start + key.size());
  if (equals == std::string_view::npos || line[equals] != '=') {
    return std::nullopt;
  }
  std::size_t value = line.find_first_not_of(" \t\r\n", equals + 1);
  if (value == std::string_view::npos) {
    std::size_t content = line.find_last_not_of("\r\n") + 1;
    return std::pair{content, std::size_t{0}};
  }
  std::size_t end = line.find('#', value);
  end = end == std::string_view::npos ? line.size() : end;
  while (end > value && std::string_view(" \t\r\n").find(line[end - 1]) != std::string_view::npos) {
    --end;
  }
  return std::pair{value, end - value};
}

// text with every line that sets key given value instead, or with a line "key = value" added
// at its end (in the file's own line ends) when none does.
std::string WithSetting(std::string_view text, std::string_view key, std::string_view value) {
  std::string result;
  result.reserve(text.size() + key.size() + value.size() + 8);
  bool replaced = false;
  std::string_view lineEnd = "\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, next - start);
    if (end != std::string_view::npos && end > start && text[end - 1] == '\r' && start == 0) {
      lineEnd = "\r\n";
    }
    if (auto at = ValueOf(line, key)) {
      result.append(line.substr(0, at->first));
      result.append(value);
      result.append(line.substr(at->first + at->second));
      replaced = true;
    } else {
      result.append(line);
    }
    start = next;
  }
  if (!replaced) {
    if (!result.empty() && result.back() != '\n') {
      result.append(lineEnd);
    }
    result.append(key).append(" = ").append(value).append(lineEnd);
  }
  return result;
}

}  // namespace

platform::Result<void> RememberFullscreen(const std::filesystem::path& named, bool fullscreen) {
  // A link is written through: the file it leads to is the settings.
  const std::filesystem::path file = platform::FollowLinks(named);
  const std::string_view value = fullscreen ? "true" : "false";
  for (int attempt = 0; attempt < RewriteTries; ++attempt) {
    auto bytes = ReadSettingsBytes(file);
    if (!bytes) {
      return platform::Problem{bytes.error() + "; full screen is not remembered"};
    }
    platform::ReplaceOptions options;
    std::string before;
    if (*bytes) {
      before = **bytes;
      struct stat info {};
      if (::stat(file.c_str(), &info) == 0) {
        options.mode = static_cast<unsigned>(info.st_mode & 07777);
      }
      if (::access(file.c_str(), W_OK) != 0) {
        return platform::Problem{"the settings file " + file.string() +
                                 " is read-only; full screen is not remembered"};
      }
    } else {
      std::error_code ignored;
      std::filesystem::create_directories(file.parent_path(), ignored);
      before = NewFileHeader;
    }
    std::string after = WithSetting(before, "fullscreen", value);
    // An edit saved meanwhile by someone else is not lost: the rewrite starts again from it.
    bool changedMeanwhile = false;
    options.beforeRename = [&]() -> platform::Result<void> {
      auto now = ReadSettingsBytes(file);
      std::string current = now && *now ? **now : std::string(NewFileHeader);
      if (!now || current != before) {
        changedMeanwhile = true;
        return platform::Problem{"changed meanwhile"};
      }
      return {};
    };
    platform::Result<void> written = platform::ReplaceFile(file, after, options);
    if (written) {
      return {};
    }
    if (!changedMeanwhile) {
      return platform::Problem{"cannot write " + file.string() + ": " + written.error() +
                               "; full screen is not remembered"};
    }
  }
  return platform::Problem{"the settings file " + file.string() +
                           " kept changing while full screen was being remembered; it was left "
                           "as it is"};
}

}  // namespace wander::app
