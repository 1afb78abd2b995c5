// wander-tools: checks, pictures and converters for the makers of Wander worlds.
#include "cli.hpp"

int main(int argc, char** argv) {
  return wander::tools::Main(argc, argv);
}
