// The standard streams, the clock and drive C of the host, shared by every backend.
#include "platform/host/host_platform.hpp"

#include "platform/host/game_folder_drive.hpp"

#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace wander::platform {

bool DescriptorIsConsole(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    return true;
  }
  return !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode);
}

HostPlatform::HostPlatform(HostOptions options)
    : fixedClock_(options.fixedClock), scriptedKeys_(std::move(options.scriptedKeys)) {
  if (options.gameFolder.empty()) {
    drive_ = std::make_unique<HostDriveFiles>(std::move(options.driveRoot));
  } else {
    drive_ = std::make_unique<GameFolderDrive>(std::move(options.gameFolder));
  }
}

bool HostPlatform::StandardInputIsConsole() {
  return DescriptorIsConsole(STDIN_FILENO);
}

bool HostPlatform::StandardOutputIsConsole() {
  return DescriptorIsConsole(STDOUT_FILENO);
}

std::optional<std::uint8_t> HostPlatform::ReadStandardInput() {
  std::uint8_t byte = 0;
  for (;;) {
    ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return std::nullopt;
  }
}

void HostPlatform::WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;  // A closed or full output loses the text; the game goes on as DOS would.
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

TimeOfDay HostPlatform::LocalTime() {
  if (fixedClock_) {
    return *fixedClock_;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::optional<Keystroke> HostPlatform::TakeScriptedKey() {
  if (!ScriptedKeysLeft()) {
    return std::nullopt;
  }
  return scriptedKeys_[nextScripted_++];
}

}  // namespace wander::platform
