// Small readers of the source text files (lines, words, whole numbers) and the fault they stop
// at; only the readers of the sources include it.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "source_files.hpp"
#include "world_source.hpp"

namespace wander::tools {

// A fault in the sources: the file, the line (0 for the file as a whole) and what is wrong. The
// readers of the sources throw it to stop at the first fault; ReadWorldSource and ReadPngPicture
// give it back as their problem.
struct SourceError : std::runtime_error {
  SourceError(const std::filesystem::path& file, int line, const std::string& what);
};

// Lines of a text file without their line ends; a CR before the LF is dropped as well. The file
// is a regular file of at most MaxSourceFileBytes.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  auto bytes = ReadSourceFile(file);
  if (!bytes) {
    throw SourceError(file, 0, "cannot be read: " + bytes.error());
  }
  if (!*bytes) {
    throw SourceError(file, 0, "cannot be read");
  }
  std::vector<std::string> lines;
  std::string_view rest = **bytes;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
  }
  return lines;
}

inline bool IsBlankOrRemark(const std::string& line) {
  auto first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

inline std::optional<int> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6) {
    return std::nullopt;
  }
  std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (start == text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  return std::stoi(text);
}

}  // namespace wander::tools
