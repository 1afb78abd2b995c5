#!/usr/bin/env bash
# Remakes the README's pictures with the game's own headless mode: the start map by day and by
# night, and the lake. Needs a build (scripts/build.sh) and ImageMagick for the 2x enlargement.
set -euo pipefail
cd "$(dirname "$0")/.."

wander=build/src/wander
out=docs/images
mkdir -p "$out"
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
# A copy of the world keeps the game's "tile.lst" out of the build tree's world.
cp -a build/drive_c/. "$drive"
rm -f "$drive"/gd/wander/TILE.LST

shot() {
  local name=$1 clock=$2 keys=$3
  "$wander" --headless --drive-c "$drive" --clock "$clock" --keys "$keys" \
    --screenshot "$out/$name.png"
  convert "$out/$name.png" -filter point -resize 200% "$out/$name.png"
}

shot day 11:00:00.00 "x"
shot night 23:00:00.00 "x"
shot lake 17:00:00.00 "right,right,right,right,right,right,right,up,up,right,right,right,right,right,right"
echo "wrote $out/day.png $out/night.png $out/lake.png"
