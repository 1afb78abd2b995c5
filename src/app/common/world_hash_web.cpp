// The web build's world hash: it has no digest library, so a world's hash is not known there and
// a recording made in it names no world.
#include "app/common/world_hash.hpp"

namespace wander::app {

platform::Result<std::string> WorldFolderHash(const std::filesystem::path&) {
  return platform::Problem{"this build of the program reads no world's hash"};
}

}  // namespace wander::app
