#!/usr/bin/env bash
# Measures the window backend under a virtual X server: the CPU the game uses while it waits for
# a key, and the time from a key's event to the frame that shows it, beside a minimal program
# that draws each frame in one copy (bench/window_floor.cpp); game and floor sessions in turn.
# Prints rows of the table of scripts/bench.sh.
#   bench-window.sh [BUILD_FOLDER] [KEYS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
keys=${2:-300}
wander=$build/src/wander
floor=$build/bench/wander_window_floor
work=$(mktemp -d)
cleanup() {
  [ -n "${running:-}" ] && kill "$running" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((100 + $$ % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cp -a "$build/drive_c" "$work/drive"

# The scheduler's account of the process's time on a processor, in nanoseconds: clock ticks
# (a tenth of a per cent of ten seconds each) are too coarse for a goal below 0.1 %.
cpu_ns() { cat /proc/"$running"/task/*/schedstat | awk '{ total += $1 } END { print total }'; }

# session TRACE TITLE IDLE COMMAND...: runs the command with its frames traced to TRACE, waits
# for its window, measures its idle CPU for IDLE seconds (0: none), then types half the keys
# through the X server's test extension, as a person's keyboard would: right and left in turn,
# so that the hero stays away from the portals; Esc ends it.
session() {
  local trace=$1 title=$2 idle_seconds=$3
  shift 3
  WANDER_TRACE_FRAMES=$trace "$@" >/dev/null 2>"$work/stderr" &
  running=$!
  local window
  window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -1)
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  sleep 1
  if [ "$idle_seconds" -gt 0 ]; then
    local before after start end
    before=$(cpu_ns)
    start=$(date +%s.%N)
    sleep "$idle_seconds"
    after=$(cpu_ns)
    end=$(date +%s.%N)
    idle=$(awk -v a="$before" -v b="$after" -v s="$start" -v e="$end" \
      'BEGIN { printf "%.3f", (b - a) / 1e9 / (e - s) * 100 }')
  fi
  for i in $(seq $((keys / 2))); do
    if [ $((i % 2)) -eq 1 ]; then xdotool key Right; else xdotool key Left; fi
    sleep 0.03
  done
  sleep 0.5
  xdotool key Escape
  for _ in $(seq 50); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  running=
}

game=("$wander" --drive-c "$work/drive" --clock 12:00:00.00 --scale 2)
session "$work/game1.txt" Wander 10 "${game[@]}"
session "$work/floor1.txt" "Wander floor" 0 "$floor"
session "$work/game2.txt" Wander 0 "${game[@]}"
session "$work/floor2.txt" "Wander floor" 0 "$floor"

python3 - "$work" "$idle" "$keys" <<'PY'
import statistics, sys
work, idle, keys = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
def lines(side):
    return [list(map(int, l.split())) for n in (1, 2) for l in open(f"{work}/{side}{n}.txt")
            if l.strip()]
game, floor = lines("game"), lines("floor")
work_us = [w - k for k, w, p in game]
game_frame = [p - k for k, w, p in game]
floor_frame = [p - k for k, w, p in floor]
def p95(v): return sorted(v)[max(0, int(len(v) * 0.95) - 1)]
def ms(us): return f"{us / 1000:.3f} ms"
# The same columns as scripts/bench.sh: figure, game, floor, ratio, goal, met. The sessions ran
# in turn, two of each, but not key by key: the ratio is of the medians, without a range.
ratio = statistics.median(game_frame) / statistics.median(floor_frame)
print(f"| window: CPU while waiting for a key, 10 s | {idle:.3f} % of one core | | | < 0.1 % | "
      f"{'yes' if idle < 0.1 else 'no'} |")
print(f"| window: work from key event to next wait, {len(game)} of {keys} keys | "
      f"{ms(statistics.median(work_us))} (95 %: {ms(p95(work_us))}) | | | <= 1 ms | "
      f"{'yes' if statistics.median(work_us) <= 1000 else 'no'} |")
print(f"| window: key event to presented frame, 4:3 at twice, {len(game)} and {len(floor)} keys | "
      f"{ms(statistics.median(game_frame))} (95 %: {ms(p95(game_frame))}) | "
      f"{ms(statistics.median(floor_frame))} (95 %: {ms(p95(floor_frame))}) | {ratio:.2f} | "
      f"<= 1.1 | {'yes' if ratio <= 1.1 else 'no'} |")
PY
