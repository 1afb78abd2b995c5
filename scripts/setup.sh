#!/usr/bin/env bash
# Installs the Debian packages Wander needs, if any is missing: setup.sh play (to build and
# play), setup.sh web (to build the page as well) or setup.sh test (to build everything and run
# the tests, the benchmarks and the fuzz targets).
set -euo pipefail

# What building and playing the game and its bundled world needs. Only the window module
# (wander-window.so) links SDL, whose headers bring X11's along; the program itself links neither.
play_packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev nlohmann-json3-dev libpugixml-dev nettle-dev
)

# What the web build needs besides (scripts/web.sh): the compiler to WebAssembly, and python3
# for serving the site.
web_packages=(emscripten python3)

# What the tests, the sanitizers, the fuzz targets, the benchmarks and the package (its manual
# pages and its checks, the desktop entry and the world files' type among them) need besides;
# the X server, xdotool and ImageMagick only for the window tests (tests/x11) and the window
# benchmarks.
test_packages=(
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps imagemagick xauth tiled
  python3
  chromium chromium-driver python3-selenium
  scdoc lintian appstream
  shared-mime-info xdg-utils libglib2.0-bin desktop-file-utils
)

case ${1:-test} in
  play) packages=("${play_packages[@]}") ;;
  web) packages=("${play_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: setup.sh [play|web|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
  "${missing[@]}"
