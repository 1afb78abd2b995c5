// The floor of a whole run: the least a process must do to read what the game's run reads. The
// list of files is compiled in (FLOOR_LIST names the generated file, made by scripts/bench.sh),
// so nothing is parsed: the folders are opened once, the tiles folder is listed and each tile's
// time looked up, the tile list is written under a scratch name and renamed (in a folder of the
// floor's own), and each file is opened from its folder's descriptor, taken in one read and
// closed, a graphic file's pixels copied into a frame buffer. Last, as the game's run writes the
// state it is asked for (--state), a file of as many bytes is written whole there. Exits 1 when
// a file is not read whole or a call fails.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Declares Root, OutFolder, Folders, TilesFolder, TileList, Files and StateBytes.
struct FloorFile {
  int folder;
  const char* name;
  long bytes;
  bool graphic;
};
#include FLOOR_LIST

char buffer[1 << 20];
char listing[1 << 20];
unsigned char frame[320 * 200];
char state[StateBytes];

bool IsTile(const char* name) {
  std::size_t length = std::strlen(name);
  return length > 4 && name[length - 4] == '.' && (name[length - 3] | 0x20) == 'g' &&
         (name[length - 2] | 0x20) == 'r' && (name[length - 1] | 0x20) == 'h';
}

}  // namespace

int main() {
  int root = ::open(Root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int folders[sizeof Folders / sizeof Folders[0]];
  for (std::size_t n = 0; n < sizeof Folders / sizeof Folders[0]; ++n) {
    folders[n] = ::openat(root, Folders[n], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folders[n] < 0) {
      return 1;
    }
  }
  int tiles = folders[TilesFolder];
  for (;;) {
    long count = ::getdents64(tiles, listing, sizeof listing);
    if (count < 0) {
      return 1;
    }
    if (count == 0) {
      break;
    }
    for (long at = 0; at < count;) {
      const auto* item = reinterpret_cast<const dirent64*>(listing + at);
      at += item->d_reclen;
      struct stat info {};
      if (IsTile(item->d_name) && ::fstatat(tiles, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return 1;
      }
    }
  }
  int out = ::open(OutFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int list = ::openat(out, "tile.lst.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (list < 0 || ::write(list, TileList, sizeof TileList - 1) != sizeof TileList - 1 ||
      ::close(list) != 0 || ::renameat(out, "tile.lst.new", out, "tile.lst") != 0) {
    return 1;
  }
  int cell = 0;
  for (const FloorFile& file : Files) {
    int descriptor = ::openat(folders[file.folder], file.name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      return 1;
    }
    long count = ::read(descriptor, buffer, sizeof buffer);
    ::close(descriptor);
    if (count != file.bytes) {
      return 1;
    }
    if (file.graphic && count >= 11 + 256) {
      int x = cell % 20 * 16;
      int y = cell / 20 % 12 * 16;
      ++cell;
      for (int row = 0; row < 16; ++row) {
        std::memcpy(&frame[(y + row) * 320 + x], &buffer[11 + row * 16], 16);
      }
    }
  }
  int written = ::openat(out, "state.json.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (written < 0 || ::write(written, state, sizeof state) != sizeof state ||
      ::close(written) != 0 || ::renameat(out, "state.json.new", out, "state.json") != 0) {
    return 1;
  }
  // The copies are kept: the frame is handed to something the compiler cannot see through.
  asm volatile("" : : "r"(frame) : "memory");
  return 0;
}
