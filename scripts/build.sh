#!/usr/bin/env bash
# Configures and builds Wander into a build folder: build.sh [FOLDER] [extra cmake options].
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-build}
shift || true
cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
cmake --build "$folder" -- -j"$(nproc)"
