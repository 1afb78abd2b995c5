#!/usr/bin/env bash
# Makes the pictures of Tiled and of the preview for the world makers' guide, on a virtual X
# server of its own: the bundled world exported with wander-tools tiled export and opened in
# Tiled at the map grass (docs/images/tiled-grass.png), and the preview of grass with its
# overlay (docs/images/preview-overlay.png). make-tiled-images.sh [BUILD FOLDER].
# Needs a build (scripts/build.sh), tiled, Xvfb, xdotool and ImageMagick (scripts/setup.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
tools=$build/tools/wander_tools/wander-tools
out=docs/images/tiled-grass.png
work=$(mktemp -d)
server=
editor=
preview=
finish() {
  if [ -n "$preview" ]; then kill "$preview" 2>/dev/null || true; fi
  if [ -n "$editor" ]; then kill "$editor" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

"$tools" tiled export -o "$work/world" >/dev/null

# A display number nobody uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

# Tiled with settings of its own, so that the picture shows its first-start layout.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
tiled "$work/world/maps/grass.tmx" >"$work/tiled.log" 2>&1 &
editor=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^grass.tmx' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "make-tiled-images: Tiled showed no window:" >&2
  cat "$work/tiled.log" >&2
  exit 1
fi
# Tiled's first window fits the map at its own zoom; the picture is that window.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$out")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/shot.png"
mv "$work/shot.png" "$out"
echo "wrote $out"
kill "$editor"
editor=

# The preview of the same world with the overlay on (the key O).
"$tools" preview "$build/drive_c" grass --scale 2 >"$work/preview.log" 2>&1 &
preview=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Wander preview' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "make-tiled-images: the preview showed no window:" >&2
  cat "$work/preview.log" >&2
  exit 1
fi
xdotool windowfocus "$window" key --window "$window" o
for _ in $(seq 50); do
  grep -q "shown with the overlay" "$work/preview.log" && break
  sleep 0.1
done
sleep 0.5
out=docs/images/preview-overlay.png
import -window "$window" "$work/preview.png"
mv "$work/preview.png" "$out"
echo "wrote $out"
