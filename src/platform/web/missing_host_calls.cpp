// The calls of the host layer that the web build's C library lacks, answered as unavailable.
#include <sys/inotify.h>
#include <sys/random.h>
#include <unistd.h>

#include "host_shims/web_host_calls.h"

#include <cerrno>
#include <cstddef>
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

extern "C" int renameat2(int, const char*, int, const char*, unsigned int) {
  errno = ENOSYS;
  return -1;
}

// The kernel's randomness, from the randomness the web build's C library has.
extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
  if (length > 256) {
    length = 256;
  }
  if (getentropy(buffer, length) != 0) {
    return -1;
  }
  return static_cast<ssize_t>(length);
}
