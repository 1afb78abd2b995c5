#!/usr/bin/env bash
# Remakes the README's pictures with the game's own headless mode: the start map by day and by
# night, the lake, and the start map at each time of day. Needs a build (scripts/build.sh) and
# ImageMagick for the 2x enlargement.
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
# The start map at each of the five times of day, side by side at the screen's own size.
hours=()
for clock in 07:00:00.00 11:00:00.00 15:00:00.00 20:00:00.00 23:00:00.00; do
  "$wander" --headless --drive-c "$drive" --clock "$clock" --keys "x" \
    --screenshot "$drive/hour-${clock:0:2}.png"
  hours+=("$drive/hour-${clock:0:2}.png")
done
convert "${hours[@]}" -bordercolor black -border 2 +append "$out/hours.png"
echo "wrote $out/day.png $out/night.png $out/lake.png $out/hours.png"
