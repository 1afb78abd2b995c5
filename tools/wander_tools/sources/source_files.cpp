// Source files read from inside their project only, bounded and without blocking.
#include "source_files.hpp"

#include "app/common/bounded_read.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

// Checks where a source file lies and reads it within a size limit. OutsideProject resolves both
// paths with canonical first, so links and ".." are followed before the two are compared; a path
// that cannot be resolved gives an empty answer and leaves the report to the read that follows.
// PngSize takes its bytes from ReadSourceFile, so the same limit holds for it, and looks at the
// first 24 bytes.
std::string OutsideProject(const fs::path& project, const fs::path& file) {
  std::error_code status;
  fs::path folder = fs::canonical(project, status);
  if (status) {
    return {};
  }
  fs::path target = fs::canonical(file, status);
  if (status) {
    return {};
  }
  fs::path inside = target.lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..") {
    return "lies outside the folder " + project.string() + "; only files inside it are read";
  }
  if (!fs::is_regular_file(target, status)) {
    return "is no regular file";
  }
  return {};
}

platform::Result<std::optional<std::string>> ReadSourceFile(const fs::path& file) {
  return app::ReadBoundedFile(file, MaxSourceFileBytes, "the file");
}

std::optional<std::pair<long, long>> PngSize(const fs::path& file) {
  auto bytes = ReadSourceFile(file);
  if (!bytes || !*bytes) {
    return std::nullopt;
  }
  // The signature, then the first chunk, IHDR: its length, its type, width and height.
  const std::string& png = **bytes;
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  auto word = [&](std::size_t at) {
    long value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // The cast keeps a byte above 127 from counting as negative. The bytes 0, 0, 1, 64 give 1 *
      // 256 + 64 = 320.
      value = value * 256 + static_cast<unsigned char>(png[at + k]);
    }
    return value;
  };
  return std::pair{word(16), word(20)};
}

}  // namespace wander::tools
