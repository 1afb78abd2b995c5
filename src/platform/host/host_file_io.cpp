// Host files read through a descriptor, and host files written whole under a scratch name.
#include "platform/host/host_file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace wander::platform {

namespace {

// Reads host files through a block read ahead, and writes new content under a scratch name before
// the real name gets it. Replacing a file renames the scratch file over the old one, while a fresh
// file claims its name by a step that refuses to overwrite. Helpers pass the cause of a failure up
// in errno, so each cleanup on the way must save it or come after it was read.
// RemoveStaleScratchFiles relies on the name layout that ScratchName makes, so the two must change
// together.
constexpr int ScratchTries = 100;

// The host may take fewer bytes than offered: if it takes 4 of 10, the loop goes on with the other
// 6. False leaves errno set for the caller.
bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      // A write that returns zero sets no errno, so one is supplied here; otherwise the caller
      // would report some older error.
      if (count == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A name no one else picks: a dot first, so that the game never sees it.
std::string ScratchName() {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness the process and a counter still keep names apart.
    static unsigned counter = 0;
    // The counter's text serves as raw bytes here, so the first such name begins with 31 00, the
    // character 1 and its terminator in hex.
    std::snprintf(reinterpret_cast<char*>(random), sizeof random, "%x", ++counter);
  }
  std::string name = ".wander-";
  char hex[3];
  for (unsigned char byte : random) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  // The process id goes last, where RemoveStaleScratchFiles reads it to learn whether the writer
  // still runs.
  name += "-" + std::to_string(::getpid());
  return name;
}

// Creates name in the folder only if no entry has it, writes bytes into it, dates it when told
// and closes it. 1 when done; 0 when the name was taken; -1 with errno set when the write failed
// (the file is then taken away again) or the name could not be made.
int CreateWhole(int folder, const std::string& name, std::string_view bytes,
                std::optional<std::int64_t> modifiedSeconds = std::nullopt) {
  // O_EXCL makes the test for the name and its creation one step, so two writers cannot both get
  // it, and a link that has the name is refused too.
  int descriptor = ::openat(folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) {
    return errno == EEXIST ? 0 : -1;
  }
  bool written = WriteAll(descriptor, bytes);
  // The date is set after the last write, since a further write would set the modification time to
  // the present again.
  if (written && modifiedSeconds) {
    auto seconds = static_cast<time_t>(*modifiedSeconds);
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    written = ::futimens(descriptor, times) == 0;
  }
  // Saved before the close, which may overwrite errno.
  int error = errno;
  // A close can report a write error that came late. It counts only when nothing failed before, so
  // that the first cause is the one reported.
  if (::close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlinkat(folder, name.c_str(), 0);
    errno = error;
    return -1;
  }
  return 1;
}

// A scratch file of the folder holding bytes; its name, or nullopt with errno set.
std::optional<std::string> WriteScratch(
    int folder, std::string_view bytes,
    std::optional<std::int64_t> modifiedSeconds = std::nullopt) {
  // Only a name already taken leads to another try; any other failure ends the loop with the errno
  // that CreateWhole left.
  for (int attempt = 0; attempt < ScratchTries; ++attempt) {
    std::string name = ScratchName();
    int made = CreateWhole(folder, name, bytes, modifiedSeconds);
    if (made > 0) {
      return name;
    }
    if (made < 0) {
      return std::nullopt;
    }
  }
  errno = EEXIST;
  return std::nullopt;
}

std::string Reason(int error) {
  return std::strerror(error);
}

Problem HostProblem(int error) {
  return Problem{Reason(error)};
}

}  // namespace

// Bytes held are handed out before the host is asked again, so a read may return less than it
// wanted: with 100 bytes held and 512 wanted it gives 100, and the next call refills the block.
ReadResult HostByteSource::Read(std::span<std::uint8_t> buffer) {
  if (aheadStart_ == aheadEnd_) {
    // Going past the block is allowed only while it is empty; otherwise the held bytes would be
    // skipped and come out after later ones.
    if (buffer.size() >= ReadAheadSize) {
      return ReadHost(buffer);
    }
    ahead_.resize(ReadAheadSize);
    ReadResult block = ReadHost(ahead_);
    // At the end of the file or on an error both positions stay equal, so the next call asks the
    // host again.
    if (block.status != ReadStatus::Ok || block.count == 0) {
      return block;
    }
    aheadStart_ = 0;
    aheadEnd_ = block.count;
  }
  std::size_t count = std::min(buffer.size(), aheadEnd_ - aheadStart_);
  std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadStart_), count, buffer.begin());
  aheadStart_ += count;
  return {count, ReadStatus::Ok};
}

ReadResult HostByteSource::ReadHost(std::span<std::uint8_t> buffer) {
  for (;;) {
    ssize_t count = ::read(descriptor_.Get(), buffer.data(), buffer.size());
    if (count >= 0) {
      return {static_cast<std::size_t>(count), ReadStatus::Ok};
    }
    if (errno == EINTR) {
      continue;
    }
    // OpenFileAt opens without blocking, so a read that would have to wait fails with EAGAIN
    // instead.
    if (errno == EAGAIN) {
      return {0, ReadStatus::SharingViolation};
    }
    return {0, ReadStatus::AccessDenied};
  }
}

OpenRefusal RefusalOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return OpenRefusal::AccessDenied;
    case EAGAIN:
    case ETXTBSY:
      return OpenRefusal::SharingViolation;
    case ENOTDIR:
      return OpenRefusal::PathNotFound;
    // This includes ELOOP, which an open with O_NOFOLLOW gives for a symbolic link.
    default:
      return OpenRefusal::FileNotFound;
  }
}

OpenOutcome OpenFileAt(int folder, const std::string& name, bool checkType) {
  // O_NONBLOCK keeps a FIFO put in the file's place from stalling the open; it changes nothing
  // in reading a regular file.
  UniqueFd descriptor(
      ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!descriptor.Valid()) {
    return {nullptr, RefusalOf(errno)};
  }
  if (checkType) {
    struct stat info {};
    // The open descriptor is examined, not the name, so the file checked is the file read even if
    // the name is replaced meanwhile. Folders can be opened for reading as well, and are turned
    // away here.
    if (::fstat(descriptor.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return {nullptr, OpenRefusal::FileNotFound};
    }
  }
  return {std::make_unique<HostByteSource>(std::move(descriptor))};
}

Result<void> ReplaceFileAt(int folder, const std::string& name, std::string_view bytes,
                           const ReplaceOptions& options) {
  // The scratch file lies in the same folder because a rename works only within one file system.
  std::optional<std::string> scratch = WriteScratch(folder, bytes, options.modifiedSeconds);
  if (!scratch) {
    return HostProblem(errno);
  }
  // Permissions are set while the file still has its scratch name, so readers never see the final
  // name with the wrong ones.
  if (options.mode && ::fchmodat(folder, scratch->c_str(), *options.mode, 0) != 0) {
    int error = errno;
    ::unlinkat(folder, scratch->c_str(), 0);
    return HostProblem(error);
  }
  if (options.beforeRename) {
    if (Result<void> goOn = options.beforeRename(); !goOn) {
      ::unlinkat(folder, scratch->c_str(), 0);
      return goOn;
    }
  }
  if (::renameat(folder, scratch->c_str(), folder, name.c_str()) != 0) {
    int error = errno;
    ::unlinkat(folder, scratch->c_str(), 0);
    return HostProblem(error);
  }
  return {};
}

void RemoveStaleScratchFiles(int folder) {
  // Opened anew because closedir closes the descriptor it was given, and the caller's must stay
  // open with its own read position.
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) {
    return;
  }
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  // ".wander-" + 16 hex digits + "-" + the writer's process id, as ScratchName makes them.
  constexpr std::string_view Prefix = ".wander-";
  // Names are copied out first and removed after the listing is closed: the entry readdir returns
  // may be overwritten by the next call, and the folder does not change while it is read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    // In ".wander-ab-123" the last dash is at 10 and the id starts at 11. In a bare ".wander-" it
    // is the prefix's own dash, at 7, and the name is skipped.
    std::size_t dash = name.rfind('-');
    if (!name.starts_with(Prefix) || dash <= Prefix.size() || dash + 1 >= name.size()) {
      continue;
    }
    long pid = 0;
    auto [end, error] = std::from_chars(name.data() + dash + 1, name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
      continue;
    }
    // Signal 0 sends nothing and only tests for the process. Only ESRCH proves it gone; EPERM
    // means it runs under another user, so its file stays. This process's own files may still be
    // in use and are left too.
    if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      stale.emplace_back(name);
    }
  }
  ::closedir(entries);
  for (const std::string& name : stale) {
    ::unlinkat(folder, name.c_str(), 0);
  }
}

namespace {

// Bounds a circle of links: with a leading to b and b to a, FollowLinks stops after 40 steps and
// returns the path it has reached.
constexpr int MaxLinks = 40;

}  // namespace

std::filesystem::path FollowLinks(std::filesystem::path file) {
  for (int link = 0; link < MaxLinks; ++link) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
      return file;
    }
    std::filesystem::path target = std::filesystem::read_symlink(file, error);
    if (error) {
      return file;
    }
    // A relative target counts from the folder of the link: /a/b leading to c gives /a/c.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file;
}

namespace {

// A device or a pipe takes the bytes as they come.
Result<void> WriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
  UniqueFd descriptor(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!descriptor.Valid() || !WriteAll(descriptor.Get(), bytes)) {
    return HostProblem(errno);
  }
  if (::close(descriptor.Get()) != 0) {
    return HostProblem(errno);
  }
  return {};
}

}  // namespace

Result<void> ReplaceFile(const std::filesystem::path& named, std::string_view bytes,
                         const ReplaceOptions& options) {
  std::filesystem::path file = FollowLinks(named);
  std::string name = file.filename().string();
  struct stat info {};
  if (name.empty() || name == "." || name == ".." ||
      (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    return HostProblem(EISDIR);
  }
  // Renaming over a device or pipe would put a regular file in its place. A name that does not
  // exist yet fails the lstat and goes on to be created; a link still left after FollowLinks is
  // itself replaced.
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    return WriteInPlace(file, bytes);
  }
  std::filesystem::path folder = file.parent_path();
  UniqueFd descriptor(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.Valid()) {
    return HostProblem(errno);
  }
  return ReplaceFileAt(descriptor.Get(), name, bytes, options);
}

namespace {

// Taken moves on to the next name, Unsupported tries the same name by the next method, and Failed
// ends the write.
enum class Claim { Done, Taken, Unsupported, Failed };

// Errors taken to mean that this way of claiming does not work here, though another might.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM ||
         error == EMLINK || error == EXDEV;
}

Claim ClaimByRename(int folder, const std::string& scratch, const std::string& name) {
  if (::renameat2(folder, scratch.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    return Claim::Done;
  }
  if (errno == EEXIST) {
    return Claim::Taken;
  }
  return Unsupported(errno) ? Claim::Unsupported : Claim::Failed;
}

// On success the file has two names, and the caller must still remove the scratch one.
Claim ClaimByLink(int folder, const std::string& scratch, const std::string& name) {
  if (::linkat(folder, scratch.c_str(), folder, name.c_str(), 0) == 0) {
    return Claim::Done;
  }
  if (errno == EEXIST) {
    return Claim::Taken;
  }
  return Unsupported(errno) ? Claim::Unsupported : Claim::Failed;
}

// Without a whole claim, the file is made only where no file is, and then written; a write that
// fails takes it away again.
Claim ClaimByCreate(int folder, const std::string& name, std::string_view bytes) {
  int made = CreateWhole(folder, name, bytes);
  return made > 0 ? Claim::Done : made == 0 ? Claim::Taken : Claim::Failed;
}

}  // namespace

Result<std::string> WriteFreshFile(const std::filesystem::path& folder,
                                   const std::function<std::string(int)>& nameOf, int tries,
                                   std::string_view bytes, NameClaim first) {
  UniqueFd descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.Valid()) {
    return Problem{"cannot write into " + folder.string() + ": " + Reason(errno)};
  }
  int at = descriptor.Get();
  // Once a method proves unsupported, the later numbers stay with its fallback.
  NameClaim method = first;
  std::optional<std::string> scratch;
  auto dropScratch = [&] {
    if (scratch) {
      ::unlinkat(at, scratch->c_str(), 0);
      scratch.reset();
    }
  };
  for (int number = 1; number <= tries; ++number) {
    std::string name = nameOf(number);
    // The scratch file is written once and kept for later numbers, and for the link when the
    // rename is unsupported.
    if (method != NameClaim::ExclusiveCreate && !scratch) {
      scratch = WriteScratch(at, bytes);
      if (!scratch) {
        return Problem{"cannot write into " + folder.string() + ": " + Reason(errno)};
      }
    }
    Claim claim = method == NameClaim::NoReplaceRename ? ClaimByRename(at, *scratch, name)
                  : method == NameClaim::HardLink      ? ClaimByLink(at, *scratch, name)
                                                       : ClaimByCreate(at, name, bytes);
    if (claim == Claim::Done) {
      // The rename used up the scratch name, so it is forgotten before dropScratch would try to
      // remove it. After a link it still exists and is removed.
      if (method == NameClaim::NoReplaceRename) {
        scratch.reset();
      }
      dropScratch();
      return name;
    }
    if (claim == Claim::Unsupported) {
      method =
          method == NameClaim::NoReplaceRename ? NameClaim::HardLink : NameClaim::ExclusiveCreate;
      if (method == NameClaim::ExclusiveCreate) {
        dropScratch();
      }
      // Undoes the loop's step so that the same number is tried again. This ends, because
      // ClaimByCreate never returns Unsupported.
      --number;
      continue;
    }
    if (claim == Claim::Failed) {
      // Built before dropScratch, whose unlinkat may change errno.
      Problem problem{"cannot write " + (folder / name).string() + ": " + Reason(errno)};
      dropScratch();
      return problem;
    }
  }
  dropScratch();
  return Problem{"no free name left in " + folder.string()};
}

}  // namespace wander::platform
