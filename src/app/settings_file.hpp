// The settings file read: "name = value" lines, each setting with the line it stands on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace wander::app {

// The largest settings file read; a longer one is refused, as no settings need so much.
constexpr std::size_t MaxSettingsBytes = 64 * 1024;

// One setting: its name, its values (one, or the items of a [list]), and its line, from 1.
struct Setting {
  std::string name;
  std::vector<std::string> values;
  int line = 0;
  bool isList = false;
};

// The settings of text, the bytes of the settings file named file (which only names it in the
// problems). Each line is blank, a remark (# or ; first), or "name = value", blanks around; a
// value is a word, a "quoted" or 'quoted' text, or a list [item, item, ...] of those, and may
// be followed by a remark (# to the end of the line). The problem, "FILE:LINE: what is wrong", for
// the first line that is none of these (a [section] among them).
platform::Result<std::vector<Setting>> ParseSettings(std::string_view text,
                                                     const std::filesystem::path& file);

// The bytes of the settings file: a regular file of at most MaxSettingsBytes (a pipe, a device
// or a longer file is refused before anything is read from it, so that nothing blocks); an empty
// optional when it does not exist.
platform::Result<std::optional<std::string>> ReadSettingsBytes(const std::filesystem::path& file);

// Reads the settings file: a regular file of at most MaxSettingsBytes (a pipe, a device or a
// longer file is refused before anything is read from it, so that nothing blocks), then
// ParseSettings. A file that does not exist is no settings, unless required.
platform::Result<std::vector<Setting>> ReadSettingsFile(const std::filesystem::path& file,
                                                        bool required);

}  // namespace wander::app
