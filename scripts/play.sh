#!/usr/bin/env bash
# Installs what playing needs, builds the game and its bundled world, and plays it in a window:
# play.sh [options of wander].
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh play
# A build folder made here leaves out the tests, whose libraries playing does not need;
# scripts/test.sh turns them on in the same folder.
options=()
if [ ! -f build/CMakeCache.txt ]; then
  options=(-DWANDER_TESTS=OFF)
fi
echo "play: building the game and the bundled world"
cmake -S . -B build -G Ninja "${options[@]}" >/dev/null
cmake --build build --target wander bundled_world -- -j"$(nproc)"
exec build/src/wander "$@"
