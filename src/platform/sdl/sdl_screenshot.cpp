// Screenshot files: a fresh name claimed on disk, then the picture written into it.
#include "platform/sdl/sdl_screenshot.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/png_image.hpp"

namespace wander::platform::sdl {

namespace {

// Far more screenshots than anyone takes in one second.
constexpr int MaxNumber = 1000;

// Creates the file only if no file of that name exists, so that two screenshots never share
// a name even when another program writes into the folder at the same time.
enum class Claim { Made, Taken, Failed };

Claim ClaimFile(const std::filesystem::path& file, std::string& error) {
  int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor >= 0) {
    close(descriptor);
    return Claim::Made;
  }
  if (errno == EEXIST) {
    return Claim::Taken;
  }
  error = "cannot write " + file.string() + ": " + std::strerror(errno);
  return Claim::Failed;
}

}  // namespace

std::string ScreenshotStamp() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

std::optional<std::filesystem::path> WriteScreenshot(const VideoMemory& memory,
                                                     const std::filesystem::path& folder,
                                                     const std::string& stamp, std::string& error) {
  for (int number = 1; number <= MaxNumber; ++number) {
    std::string name = "wander-" + stamp;
    if (number > 1) {
      name += "-" + std::to_string(number);
    }
    std::filesystem::path file = folder / (name + ".png");
    Claim claim = ClaimFile(file, error);
    if (claim == Claim::Taken) {
      continue;
    }
    if (claim == Claim::Failed) {
      return std::nullopt;
    }
    if (!WriteIndexedPng(ScreenImage(memory), file, error)) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      return std::nullopt;
    }
    return file;
  }
  error = "too many screenshots named wander-" + stamp + " in " + folder.string();
  return std::nullopt;
}

}  // namespace wander::platform::sdl
