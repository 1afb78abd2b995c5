// The calls of the host layer that the web build's C library lacks, answered as unavailable.
#include <sys/inotify.h>

#include <cerrno>
#include <cstdint>

// No change notifications: the host drive then reads its folders afresh for every lookup.
extern "C" int inotify_init1(int) {
  errno = ENOSYS;
  return -1;
}

extern "C" int inotify_add_watch(int, const char*, std::uint32_t) {
  errno = ENOSYS;
  return -1;
}
