// The world's hash over its files, by the host's SHA-256.
#include "app/common/world_hash.hpp"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "app/common/bounded_read.hpp"
#include "platform/zip/zip_directory.hpp"

namespace wander::app {

namespace {

// Picks out the files that make up a world, gathers them from a folder and digests them.
// WorldFolderHash passes what ReadWorldFolder found to WorldHash; both of these filter with
// IsWorldFile, so a list with extra files in it hashes like one already filtered. The paths
// themselves go into the digest, so they must be relative to the game folder.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool IsWorldFile(std::string_view relativePath) {
  // The whole path is compared, so only a tile list directly in the game folder is left out;
  // maps/tile.lst would count.
  if (Lower(relativePath) == "tile.lst") {
    return false;
  }
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    std::string_view component = relativePath.substr(start, end - start);
    // An empty path, a leading or doubled "/" and a trailing one each give an empty component, and
    // are refused here.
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
    // Names that differ in letter case alone fall back to their exact bytes, so the digest does
    // not depend on the order the caller listed them in.
    return left != right ? left < right : a.path < b.path;
  });
  sha256_ctx context;
  sha256_init(&context);
  auto feed = [&context](std::string_view bytes) {
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  };
  // The NULs and the length mark where each part ends, so bytes moved from one file to the next
  // change the digest. A file "a" holding "xy" is fed as F, a, NUL, 2, NUL, xy.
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

platform::Result<std::vector<WorldFolderFile>> ReadWorldFolder(
    const std::filesystem::path& gameFolder) {
  std::vector<WorldFolderFile> files;
  std::uint64_t total = 0;
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(gameFolder, error);
  for (auto end = std::filesystem::recursive_directory_iterator(); !error && walk != end;
       walk.increment(error)) {
    std::string relative = walk->path().lexically_relative(gameFolder).generic_string();
    // This prunes dot folders at the top, as relative starts at the game folder; files under a
    // deeper one are dropped by IsWorldFile.
    if (!relative.empty() && relative.front() == '.' && walk->is_directory(error)) {
      walk.disable_recursion_pending();
      continue;
    }
    if (!walk->is_regular_file(error) || !IsWorldFile(relative)) {
      continue;
    }
    struct stat status {};
    if (::stat(walk->path().c_str(), &status) != 0) {
      return platform::Problem{"cannot read " + walk->path().string()};
    }
    auto bytes = ReadBoundedFile(walk->path(), platform::zip::MaxEntryBytes, "a world file");
    if (!bytes || !*bytes) {
      // An empty optional brings no reason of its own, so one is made here.
      return platform::Problem{bytes ? "cannot read " + walk->path().string() : bytes.error()};
    }
    total += (*bytes)->size();
    // A world file carries world.json and cover.png besides.
    if (total > platform::zip::MaxWorldBytes || files.size() + 3 > platform::zip::MaxEntries) {
      return platform::Problem{"the world is above the limits of a world file (" +
                               std::to_string(platform::zip::MaxWorldBytes >> 20) + " MB, " +
                               std::to_string(platform::zip::MaxEntries) + " files)"};
    }
    files.push_back({std::move(relative), std::move(**bytes),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 10'000'000 +
                         status.st_mtim.tv_nsec / 100});
  }
  // An error ends the walk early with part of the files, whose hash would name a different world,
  // so nothing is returned.
  if (error) {
    return platform::Problem{"cannot read the folder " + gameFolder.string() + ": " +
                             error.message()};
  }
  std::ranges::sort(files, {}, &WorldFolderFile::path);
  return files;
}

platform::Result<std::string> WorldFolderHash(const std::filesystem::path& gameFolder) {
  auto files = ReadWorldFolder(gameFolder);
  if (!files) {
    return platform::Problem{files.error()};
  }
  // The entries only view the bytes held by files, which must outlive the call to WorldHash.
  std::vector<WorldHashFile> hashed;
  for (const WorldFolderFile& file : *files) {
    hashed.push_back({file.path, file.bytes});
  }
  return WorldHash(std::move(hashed));
}

}  // namespace wander::app
