#!/usr/bin/env bash
# Installs what is missing, builds Wander and runs every test. At a terminal the progress stays on
# one line; otherwise each test gets one short line. Failing tests show their whole output.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
scripts/build.sh default -DWANDER_TESTS=ON
if [ -t 1 ]; then
  exec ctest --preset default --progress -j"$(nproc)"
fi
# ctest pads every name with dots to the longest one; one blank does.
ctest --preset default -j"$(nproc)" | sed -E 's/ \.{3,} +/  /'
