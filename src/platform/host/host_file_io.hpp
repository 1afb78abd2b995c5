// Host files read through a descriptor, and host files written whole under a scratch name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"
#include "platform/drive_files.hpp"
#include "platform/host/unique_fd.hpp"
#include "platform/result.hpp"

namespace wander::platform {

// A host file read with plain reads. Small reads are served from a block read ahead, so that a
// text file read a channel buffer at a time costs one host call per block, not per buffer; a
// read of a block or more goes to the host directly.
class HostByteSource final : public ByteSource {
 public:
  static constexpr std::size_t ReadAheadSize = 16384;

  explicit HostByteSource(UniqueFd descriptor) : descriptor_(std::move(descriptor)) {}
  ReadResult Read(std::span<std::uint8_t> buffer) override;

 private:
  ReadResult ReadHost(std::span<std::uint8_t> buffer);

  UniqueFd descriptor_;
  std::vector<std::uint8_t> ahead_;  // made on the first small read
  std::size_t aheadStart_ = 0;       // the next byte of ahead_ to hand out
  std::size_t aheadEnd_ = 0;         // the bytes ahead_ holds
};

// The refusal of an open that failed with the host's error number.
OpenRefusal RefusalOf(int error);

// Opens the entry name of the folder (a descriptor) for reading: never following a link, never
// blocking, never becoming the controlling terminal. With checkType the opened file must be a
// regular file ("File not found" otherwise); a caller that knows the entry is one, with nothing
// changed since it looked, leaves the check out.
OpenOutcome OpenFileAt(int folder, const std::string& name, bool checkType);

// What a whole write may do besides: give the new file the permissions of the old one, date it,
// and look, once the new bytes are written and just before the rename, whether it should go
// ahead (a problem stops it: the old file stays as it was and the problem is the write's).
struct ReplaceOptions {
  std::optional<unsigned> mode;  // the new file's permission bits; none: a new file's
  // The new file's modification (and access) time, seconds since 1970 UTC; none: the present.
  std::optional<std::int64_t> modifiedSeconds;
  std::function<Result<void>()> beforeRename;
};

// Writes bytes into a fresh scratch file of the folder and renames it over name, so that readers
// see the old file or the new one, never a part. Whatever name is (a file, a link, a hard link
// shared with a file elsewhere) is replaced, never written through. On failure the old file is
// as it was and no scratch file is left; the problem is the host's words for the failure alone
// ("No space left on device"), for the caller to say which file it was.
Result<void> ReplaceFileAt(int folder, const std::string& name, std::string_view bytes,
                           const ReplaceOptions& options = {});

// Removes the scratch files of ReplaceFileAt that a process which no longer runs left in the
// folder (a descriptor), killed between its write and its rename.
void RemoveStaleScratchFiles(int folder);

// The file a user names, with the links of its own name followed as the host follows them.
std::filesystem::path FollowLinks(std::filesystem::path file);

// A file a user names, written whole: the links of its name are followed as the host follows
// them, then the file they lead to is replaced by ReplaceFileAt (a hard link of it with it, so
// that other names of the old file keep the old bytes). A device or a pipe is written in place.
// The problem, as ReplaceFileAt's, is the host's words alone.
Result<void> ReplaceFile(const std::filesystem::path& file, std::string_view bytes,
                         const ReplaceOptions& options = {});

// How a fresh name is claimed without replacing a file that has it; each falls back to the next
// where the file system cannot do it.
enum class NameClaim {
  NoReplaceRename,  // rename the scratch file, refused when the name exists
  HardLink,         // link the scratch file to the name, refused when the name exists
  ExclusiveCreate,  // create the name only if no file has it, then write into it
};

// Writes bytes under the first name nameOf(1), nameOf(2) ... nameOf(tries) of the folder that
// no file has, whole (the first two claims) or at least never over another file. Returns the
// name, or the problem in full ("cannot write into FOLDER: REASON", "no free name left in
// FOLDER").
Result<std::string> WriteFreshFile(const std::filesystem::path& folder,
                                   const std::function<std::string(int)>& nameOf, int tries,
                                   std::string_view bytes,
                                   NameClaim first = NameClaim::NoReplaceRename);

}  // namespace wander::platform
