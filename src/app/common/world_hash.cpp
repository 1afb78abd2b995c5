// The world's hash over its files, by the host's SHA-256.
#include "app/common/world_hash.hpp"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace wander::app {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool IsWorldFile(std::string_view relativePath) {
  if (Lower(relativePath) == "tile.lst") {
    return false;
  }
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    std::string_view component = relativePath.substr(start, end - start);
    if (component.empty() || component.front() == '.') {
      return false;
    }
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return true;
}

std::string WorldHash(std::vector<WorldHashFile> files) {
  std::erase_if(files, [](const WorldHashFile& file) { return !IsWorldFile(file.path); });
  std::ranges::sort(files, [](const WorldHashFile& a, const WorldHashFile& b) {
    std::string left = Lower(a.path);
    std::string right = Lower(b.path);
    return left != right ? left < right : a.path < b.path;
  });
  sha256_ctx context;
  sha256_init(&context);
  auto feed = [&context](std::string_view bytes) {
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  };
  for (const WorldHashFile& file : files) {
    feed("F");
    feed(file.path);
    feed(std::string_view("\0", 1));
    feed(std::to_string(file.bytes.size()));
    feed(std::string_view("\0", 1));
    feed(file.bytes);
  }
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  std::string hex;
  constexpr const char* Digits = "0123456789abcdef";
  for (std::uint8_t byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return hex;
}

platform::Result<std::string> WorldFolderHash(const std::filesystem::path& gameFolder) {
  std::error_code error;
  std::vector<std::string> paths;
  std::filesystem::recursive_directory_iterator walk(gameFolder, error);
  if (error) {
    return platform::Problem{"cannot read the folder " + gameFolder.string() + ": " +
                             error.message()};
  }
  for (auto end = std::filesystem::recursive_directory_iterator(); walk != end;
       walk.increment(error)) {
    if (error) {
      return platform::Problem{"cannot read the folder " + gameFolder.string() + ": " +
                               error.message()};
    }
    std::string relative = walk->path().lexically_relative(gameFolder).generic_string();
    if (!relative.empty() && relative.front() == '.' && walk->is_directory(error)) {
      walk.disable_recursion_pending();
      continue;
    }
    if (walk->is_regular_file(error) && IsWorldFile(relative)) {
      paths.push_back(std::move(relative));
    }
  }
  std::vector<std::string> contents;
  contents.reserve(paths.size());
  for (const std::string& path : paths) {
    std::ifstream file(gameFolder / path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file && !file.eof()) {
      return platform::Problem{"cannot read " + (gameFolder / path).string()};
    }
    contents.push_back(std::move(bytes));
  }
  std::vector<WorldHashFile> files;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    files.push_back({paths[i], contents[i]});
  }
  return WorldHash(std::move(files));
}

}  // namespace wander::app
