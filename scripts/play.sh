#!/usr/bin/env bash
# Installs what playing needs, builds the game and its bundled world, and plays it in a window:
# play.sh [options of wander].
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh play
# A build folder made here leaves out the tests, whose libraries playing does not need (the
# play preset); scripts/test.sh turns them on in the same folder, and a folder made by it keeps
# them.
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset play >/dev/null
fi
echo "play: building the game and the bundled world"
cmake --build build --target wander bundled_world -j"$(nproc)"
exec build/src/wander "$@"
