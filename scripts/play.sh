#!/usr/bin/env bash
# Installs what is missing, builds Wander and plays the bundled world in a window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build
exec build/src/wander "$@"
