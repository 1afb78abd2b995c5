// A folder the program writes into for the user, reached through descriptors as the game's
// drive is: the folder is the one the user names, but no link below it is ever followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_file_io.hpp"
#include "platform/host/unique_fd.hpp"
#include "platform/result.hpp"

namespace wander::app {

// Paths below the folder are relative, "/" between their parts ("maps/grass.map"), with no
// empty, "." or ".." part. A link or a file met where a folder below should be refuses the
// write, and a link at a file's own name is replaced, never written through.
class TargetFolder {
 public:
  // Opens root as the user names it (the links of its path are followed), made with its
  // parents when missing. The problem: "cannot write into SHOWN: REASON", shown being the folder
  // the caller means to write (root when empty).
  static platform::Result<TargetFolder> Open(const std::filesystem::path& root,
                                             const std::filesystem::path& shown = {});

  // Writes the file whole (ReplaceFileAt), making the folders on its way. The problem names
  // the file and the reason.
  platform::Result<void> Write(const std::string& relative, std::string_view bytes,
                               const platform::ReplaceOptions& options = {}) const;
  // The bytes of a regular file of at most maxBytes; an empty optional when there is none.
  platform::Result<std::optional<std::string>> Read(const std::string& relative,
                                                    std::size_t maxBytes) const;
  // A regular file of a folder: its name and its modification time.
  struct File {
    std::string name;
    std::int64_t modifiedSeconds = 0;  // since 1970, UTC
    long modifiedNanoseconds = 0;      // within that second
  };
  // The regular files of a folder ("" for the root itself), by name; none when the folder is
  // missing.
  platform::Result<std::vector<File>> Files(const std::string& folder) const;
  // Removes a file; one that is already gone is no problem.
  platform::Result<void> Remove(const std::string& relative) const;

  // The host path of a file below, for messages.
  std::filesystem::path PathOf(const std::string& relative) const;

 private:
  TargetFolder(std::filesystem::path root, platform::UniqueFd descriptor)
      : root_(std::move(root)), descriptor_(std::move(descriptor)) {}
  // The folder below the root, made when create; an invalid descriptor with errno set (ENOENT:
  // missing) when it cannot be opened.
  platform::UniqueFd Folder(std::string_view relative, bool create) const;
  platform::Problem Refusal(const std::string& relative, int error) const;

  std::filesystem::path root_;
  platform::UniqueFd descriptor_;
};

}  // namespace wander::app
