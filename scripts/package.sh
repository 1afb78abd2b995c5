#!/usr/bin/env bash
# Builds the Debian package of Wander into build-package and, with --check, installs it with apt
# on this machine, plays a headless game with it as a user of its own with a fresh home, and one
# in a window (its window module), shows a map in the tools' preview window (the same module),
# packs a world, plays it and asks the desktop for its type, runs lintian and appstreamcli on it,
# and removes it again: package.sh [--check]. The check first reads the package itself: its
# description, its maintainer and its binaries' hardening.
set -euo pipefail
cd "$(dirname "$0")/.."

folder=build-package
# The page for the browser, which the package installs for wander-tools publish.
web_log=$(mktemp)
scripts/web.sh --no-serve >"$web_log" 2>&1 || {
  cat "$web_log"
  exit 1
}
rm -f "$web_log"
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
dpkg-deb --field "$deb" Package Version Maintainer Depends
if [ "${1:-}" != "--check" ]; then
  exit 0
fi

# The long description is plain paragraphs: a line indented further than the one space of the
# control file is one that apt would show as preformatted text.
if dpkg-deb --field "$deb" Description | tail -n +2 | grep '^  ' >/dev/null; then
  echo "package: the description has lines that apt would show preformatted:"
  dpkg-deb --field "$deb" Description
  exit 1
fi

# The maintainer of a build that sets no WANDER_MAINTAINER is the placeholder on the reserved
# domain .invalid, which no mail reaches; a package for others names a real one.
if dpkg-deb --field "$deb" Maintainer | grep '@example\.invalid>$' >/dev/null; then
  echo "package: the maintainer is the placeholder; a release sets WANDER_MAINTAINER"
fi

# Every binary is hardened: relocations read-only and bound at start-up, the C library's checked
# calls in use, and none of the compilers' notes left in it. (grep reads all of its input here:
# with -q it would stop early, and the writer's broken pipe would fail the pipeline.)
unpacked=$folder/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
binaries=0
unhardened() {
  echo "package: ${1#"$unpacked"} $2"
  exit 1
}
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = "7f454c46" ] || continue
  binaries=$((binaries + 1))
  readelf -lW "$file" | grep GNU_RELRO >/dev/null || unhardened "$file" "has writable relocations"
  readelf -dW "$file" | grep -E 'BIND_NOW|FLAGS_1.* NOW' >/dev/null ||
    unhardened "$file" "binds lazily"
  readelf -W --dyn-syms "$file" | grep '__[a-z_]*_chk' >/dev/null ||
    unhardened "$file" "calls none of the C library's checked functions"
  ! readelf -SW "$file" | grep '\.comment' >/dev/null ||
    unhardened "$file" "keeps a .comment section"
done < <(find "$unpacked" -type f -print0)
rm -rf "$unpacked"
if [ "$binaries" -ne 3 ]; then
  echo "package: $binaries binaries, not the game, the tools and the window module"
  exit 1
fi
echo "package: the game, the tools and the window module are hardened"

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
# A world packed by the installed tools plays headless, and the desktop knows its type from the
# package's MIME data alone (a database of its own, read as a GNOME desktop reads it).
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin wander-tools pack \
  --drive-c "$home/.local/share/wander/drive_c" -o "$home/bundled.wander" --name Bundled >/dev/null
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin wander "$home/bundled.wander" \
  --headless --clock 12:00:00.00 --keys right,esc --state "$home/packed.json"
grep -q '"end": *"esc"' "$home/packed.json" || {
  echo "package: the installed game did not play a packed world:"
  cat "$home/packed.json"
  exit 1
}
mime=$(mktemp -d)
mkdir -p "$mime/mime/packages"
cp /usr/share/mime/packages/wander.xml "$mime/mime/packages/"
XDG_DATA_DIRS="$mime:/usr/share" update-mime-database "$mime/mime"
type=$(env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$mime" XDG_DATA_DIRS="$mime:/usr/share" \
  xdg-mime query filetype "$home/bundled.wander")
rm -rf "$mime"
[ "$type" = "application/x-wander-world" ] || {
  echo "package: a packed world is of the type \"$type\", not application/x-wander-world"
  exit 1
}
grep -q '^MimeType=application/x-wander-world;$' /usr/share/applications/wander.desktop || {
  echo "package: the desktop entry does not open world files"
  exit 1
}
desktop-file-validate /usr/share/applications/wander.desktop
echo "package: a packed world played, and the desktop knows it as application/x-wander-world"
# The installed tools publish it with the installed page: a site, and one file.
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin wander-tools publish \
  "$home/bundled.wander" -o "$home/site" >/dev/null
"${run_as[@]}" env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin wander-tools publish \
  "$home/bundled.wander" --single-file -o "$home/bundled.html" >/dev/null
for file in index.html wander.js wander.wasm world.zip; do
  [ -s "$home/site/$file" ] || {
    echo "package: the site published by the installed tools has no $file"
    exit 1
  }
done
cmp -s "$home/site/world.zip" "$home/bundled.wander" && grep -q 'window.wanderInline' "$home/bundled.html" || {
  echo "package: the installed tools published another world, or no single file"
  exit 1
}
echo "package: the installed tools published the world as a site and as one file"
rm -rf "$home"

echo "package: the installed description:"
apt show wander 2>/dev/null | sed -n '/^Description:/,/^$/p'

# lintian's notes are shown too; its errors and warnings fail the check.
echo "package: lintian says:"
lintian --tag-display-limit 0 --display-info --fail-on error,warning "$deb"
appstreamcli validate --no-net /usr/share/metainfo/io.github.wandergame.Wander.metainfo.xml
