#!/usr/bin/env bash
# Configures and builds Wander with a preset of CMakePresets.json (default, sanitize, fuzz, bench,
# play, package; its folder is the preset's): build.sh [PRESET] [extra cmake options].
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
