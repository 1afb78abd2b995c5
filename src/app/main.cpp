// The entry point of the wander program.
#include "app/program.hpp"

int main(int argc, char** argv) {
  return wander::app::Main(argc, argv);
}
