#!/usr/bin/env bash
# Builds the Debian package of Wander into build-package and, with --check, installs it with apt
# on this machine, plays a headless game with it as a user of its own with a fresh home, and one
# in a window (its window module), shows a map in the tools' preview window (the same module),
# runs lintian and appstreamcli on it, and removes it again: package.sh [--check].
set -euo pipefail
cd "$(dirname "$0")/.."

folder=build-package
# The package preset (CMakePresets.json): Debian keeps games in /usr/games.
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)" >"$folder/package-build.log" 2>&1 || {
  cat "$folder/package-build.log"
  exit 1
}
rm -f "$folder"/wander_*.deb
(cd "$folder" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$folder/cpack.log"
  exit 1
}
deb=$(ls "$folder"/wander_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
if [ "${1:-}" != "--check" ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
  "$(realpath "$deb")" >"$folder/apt.log" 2>&1 || {
  cat "$folder/apt.log"
  exit 1
}
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y wander >/dev/null 2>&1 || true' EXIT
echo "package: installed; $(/usr/games/wander --version)"

# A player of their own: a fresh home, nothing in it, the world copied there on the first start.
home=$(mktemp -d)
player=wander-package-check
if ! id "$player" >/dev/null 2>&1; then
  "${sudo_cmd[@]}" useradd --system --no-create-home --home-dir "$home" "$player"
fi
"${sudo_cmd[@]}" chown "$player" "$home"
run_as=("${sudo_cmd[@]}" setpriv --reuid="$player" --regid="$(id -g "$player")" --clear-groups)
if [ "$(id -u)" -ne 0 ]; then
  run_as=(sudo -u "$player")
fi
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin wander --headless --clock 12:00:00.00 \
  --keys right,right,right,right,right,right,right,up,up,up,up,esc --state "$home/state.json" \
  --screenshot "$home/house.png"
grep -q '"currentMap": *"house"' "$home/state.json" || {
  echo "package: the installed game did not walk into the house:"
  cat "$home/state.json"
  exit 1
}
# The screenshot is a PNG file.
[ "$(head -c 8 "$home/house.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || {
  echo "package: the installed game wrote no PNG screenshot"
  exit 1
}
test -f "$home/.local/share/wander/drive_c/gd/wander/portal.dat" || {
  echo "package: the installed game made no copy of its world in the player's home"
  exit 1
}
echo "package: a headless game of the installed program walked into the house and saved its picture"
# The window comes from the installed window module; the dummy video driver needs no display.
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin SDL_VIDEODRIVER=dummy wander \
  --clock 12:00:00.00 --keys right,esc --state "$home/window.json"
grep -q '"end": *"esc"' "$home/window.json" || {
  echo "package: the installed game did not play in a window:"
  cat "$home/window.json"
  exit 1
}
echo "package: a game of the installed program played in a window of the dummy video driver"
# The tools' preview loads the same installed module: its window shows the first map, and the
# interrupt ends it as closing the window does.
shown=$("${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin SDL_VIDEODRIVER=dummy \
  timeout -s INT --preserve-status 5 wander-tools preview "$home/.local/share/wander/drive_c" grass) || {
  echo "package: the installed wander-tools preview did not run: $shown"
  exit 1
}
[ "$shown" = "grass at 12:00: shown" ] || {
  echo "package: the installed wander-tools preview showed no map: $shown"
  exit 1
}
echo "package: the installed wander-tools preview showed a map in a window of the dummy video driver"
rm -rf "$home"

echo "package: lintian says:"
lintian --tag-display-limit 0 "$deb" || true
appstreamcli validate --no-net /usr/share/metainfo/io.github.wandergame.Wander.metainfo.xml
