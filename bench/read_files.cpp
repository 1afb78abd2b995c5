// The floor of a whole run: opens, reads to the end and closes each file of a list (one host path
// a line, as often as the game reads it), with plain host calls and nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wander_read_files LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);) {
    paths.push_back(line);
  }
  static char buffer[65536];
  long total = 0;
  for (const std::string& path : paths) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      std::fprintf(stderr, "wander_read_files: cannot open %s\n", path.c_str());
      return 1;
    }
    for (ssize_t count = ::read(descriptor, buffer, sizeof buffer); count > 0;
         count = ::read(descriptor, buffer, sizeof buffer)) {
      total += count;
    }
    ::close(descriptor);
  }
  return total > 0 ? 0 : 1;
}
