#!/usr/bin/env bash
# Builds the game for the browser and serves it: web.sh [--no-serve] [--port N].
#
# Installs what is missing (Debian's emscripten among it), builds the native world and program
# into build/ (the page ships that world; the web tests compare with that program), then the web
# build into build-web/ with emcmake. The static site is build-web/site/: index.html, the page's
# script and style, wander.js, wander.wasm and world.zip, the bundled world with its file times.
# Any static web server can serve that folder. Without --no-serve it is served here on
# 127.0.0.1 until Ctrl+C. build-web/wander-node.js is the same program as the native one for
# node: node --no-experimental-fetch build-web/wander-node.js --headless --drive-c DIR ...
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port)
      port=${2:?--port wants a number}
      shift
      ;;
    -h | --help)
      sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "web.sh: unknown option $1 (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done

jobs=${WANDER_JOBS:-$(nproc)}
scripts/setup.sh web

# The native build gives the bundled world, the tools that pack it and the program the tests
# compare with.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wander wander-tools bundled_world -- -j"$jobs"

# emcc runs its JavaScript parts with the node it finds, which needs Debian's modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWANDER_WORLD_DRIVE_C="$PWD/build/drive_c" -DWANDER_HOST_BUILD="$PWD/build" >/dev/null
cmake --build build-web -- -j"$jobs"

size() { stat -c %s "$1"; }
site=build-web/site
echo "web.sh: the site is $site: wander.wasm $(size $site/wander.wasm) bytes," \
  "wander.js $(size $site/wander.js), page $(($(size $site/index.html) + $(size $site/wander_page.js) + $(size $site/wander_page.css))), world.zip $(size $site/world.zip)"

if [ "$serve" -eq 0 ]; then
  exit 0
fi
echo "web.sh: serving $site at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
