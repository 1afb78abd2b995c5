// Bounded reads of regular files: opened without blocking, checked, then read in one go.
#include "app/common/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/unique_fd.hpp"

namespace wander::app {

namespace {

// Whole megabytes are given in MB, other sizes in KB: 2097152 becomes "2 MB", while 1572864 (one
// and a half) becomes "1536 KB" rather than a rounded "1 MB".
std::string SizeText(std::size_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
  }
  return std::to_string(bytes / 1024) + " KB";
}

// The bytes of an opened file (invalid: the open failed with errno), named as ReadBoundedFile
// names it.
platform::Result<std::optional<std::string>> ReadOpened(platform::UniqueFd descriptor,
                                                        const std::filesystem::path& file,
                                                        std::size_t maxBytes,
                                                        const std::string& what) {
  if (!descriptor.Valid()) {
    if (errno == ENOENT) {
      return std::optional<std::string>{};
    }
    return platform::Problem{"cannot read " + what + " " + file.string() + ": " +
                             std::strerror(errno)};
  }
  struct stat info {};
  // The check asks the open descriptor, not the path, so the file checked is the one read below
  // even if the name is given to another file meanwhile.
  if (::fstat(descriptor.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return platform::Problem{what + " " + file.string() + " is no regular file"};
  }
  auto tooLarge = [&] {
    return platform::Problem{what + " " + file.string() + " is larger than " + SizeText(maxBytes)};
  };
  if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    return tooLarge();
  }
  // One byte more than allowed tells a file that grew since it was looked at.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  // A read may return fewer bytes than asked for, so the loop goes on until end of file or a full
  // buffer.
  while (filled < bytes.size()) {
    ssize_t got = ::read(descriptor.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return platform::Problem{"cannot read " + what + " " + file.string() + ": " +
                               std::strerror(errno)};
    }
    if (got == 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
    // A full buffer within the limit means the file grew, so the buffer doubles, but never beyond
    // maxBytes + 1. For a 100-byte file and a limit of 150 it starts at 101 and grows to 151;
    // filling all 151 proves the file too large, and no more is read.
    if (filled == bytes.size() && filled <= maxBytes) {
      bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
    }
  }
  if (filled > maxBytes) {
    return tooLarge();
  }
  // Drops the spare byte, and the unfilled tail if the file shrank after fstat.
  bytes.resize(filled);
  return std::optional<std::string>{std::move(bytes)};
}

}  // namespace

platform::Result<std::optional<std::string>> ReadBoundedFile(const std::filesystem::path& file,
                                                             std::size_t maxBytes,
                                                             const std::string& what) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so that ReadOpened can
  // refuse it by its type. Links are followed here, so a link to nothing counts as no file.
  return ReadOpened(
      platform::UniqueFd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), file,
      maxBytes, what);
}

platform::Result<std::optional<std::string>> ReadBoundedFileAt(int folder, const std::string& name,
                                                               std::size_t maxBytes,
                                                               const std::string& shown) {
  // With O_NOFOLLOW a link under this name fails to open with ELOOP, which ReadOpened reports as a
  // problem, even when the link's target is missing.
  return ReadOpened(
      platform::UniqueFd(::openat(folder, name.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW)),
      shown, maxBytes, "the file");
}

}  // namespace wander::app
