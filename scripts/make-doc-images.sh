#!/usr/bin/env bash
# Remakes the pictures of the world makers' guide (docs/world-making.md) with wander-tools:
# make-doc-images.sh [BUILD FOLDER, default build]. Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
tools=$build/tools/wander_tools/wander-tools
drive=$build/drive_c
out=docs/images
mkdir -p "$out"

"$tools" world --drive-c "$drive" -o "$out/tools-world.png" >/dev/null
"$tools" tiles --drive-c "$drive" -o "$out/tools-tiles.png"
"$tools" palette to-png --drive-c "$drive" -o "$out/tools-palette.png"
"$tools" render grass --drive-c "$drive" --hero 8,8,up --scale 2 -o "$out/tools-grass.png"
"$tools" render cave --drive-c "$drive" --hour 22 --scale 2 -o "$out/tools-cave-night.png"
"$tools" grh to-png "$drive/gd/wander/tiles/tree.grh" --drive-c "$drive" -o "$out/tools-tree.png"

# The walkthrough's first world, built with its previews.
first=$(mktemp -d)
broken=$(mktemp -d)
trap 'rm -rf "$first" "$broken"' EXIT
"$tools" new "$first/myworld" >/dev/null
sed -i '9s/.*/TggggggggwwwgggggggT/' "$first/myworld/maps/grass.txt"
sed -i 's/yyyyyyyyyy/yyoyyyyoyy/' "$first/myworld/tiles/path.txt"
"$tools" build "$first/myworld" -o "$first/drive" --preview "$first/previews" >/dev/null
cp "$first/previews/grass.png" "$out/first-grass.png"

# A broken copy of the world, for the example output of the check.
cp -a "$drive"/. "$broken"
game=$broken/gd/wander
rm -f "$game"/TILE.LST
tr -d '\r' <"$game/maps/lake.map" >"$game/maps/lake.tmp" && mv "$game/maps/lake.tmp" "$game/maps/lake.map"
head -c 500 "$game/maps/woods.map" >"$game/maps/woods.tmp" && mv "$game/maps/woods.tmp" "$game/maps/woods.map"
sed -i 's/^house\r$/houses\r/' "$game/portal.dat"
printf '   ' >>"$game/boundary.lst"
cp "$game/maps/hill.map" "$game/maps/old hill.map"
"$tools" check --drive-c "$broken" >"$out/tools-check-broken.txt" || true
echo "wrote $out/tools-*.png, $out/first-grass.png and $out/tools-check-broken.txt"
