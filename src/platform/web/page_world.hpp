// A world handed over by the page (a folder chosen in the browser, an archive) put on drive C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/memory_drive.hpp"

namespace wander::platform::web {

// One file as the page names it: its host path below the root of drive C, "/" between the
// components ("gd/wander/tiles/grass.grh"), its bytes and its modification time.
struct PageFile {
  std::string hostPath;
  std::string bytes;
  std::int64_t modifiedNs = 0;
};

// Puts the files on the drive as a host folder shows them: a file with a component that is not
// a valid 8.3 name is invisible; letter case does not matter, and when several host paths give
// one DOS path the byte-wise smallest is the one seen. Returns how many files are visible.
std::size_t PutOnDrive(std::vector<PageFile> files, MemoryDrive& drive);

}  // namespace wander::platform::web
