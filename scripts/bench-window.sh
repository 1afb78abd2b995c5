#!/usr/bin/env bash
# Measures the window backend under a virtual X server: the CPU the game uses while it waits for
# a key, and the time from a key's event to the frame that shows it. Prints rows of the table of
# scripts/bench.sh.
#   bench-window.sh [BUILD_FOLDER] [KEYS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
keys=${2:-300}
wander=$build/src/wander
work=$(mktemp -d)
cleanup() {
  [ -n "${game:-}" ] && kill "$game" 2>/dev/null || true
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
WANDER_TRACE_FRAMES=$work/trace.txt "$wander" --drive-c "$work/drive" --clock 12:00:00.00 \
  --scale 2 >/dev/null 2>"$work/stderr" &
game=$!
window=$(timeout 20 xdotool search --sync --name '^Wander$' | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1

# The scheduler's account of the process's time on a processor, in nanoseconds: clock ticks
# (a tenth of a per cent of ten seconds each) are too coarse for a goal below 0.1 %.
cpu_ns() { cat /proc/"$game"/task/*/schedstat | awk '{ total += $1 } END { print total }'; }
before=$(cpu_ns)
start=$(date +%s.%N)
sleep 10
after=$(cpu_ns)
end=$(date +%s.%N)
idle=$(awk -v a="$before" -v b="$after" -v s="$start" -v e="$end" \
  'BEGIN { printf "%.3f", (b - a) / 1e9 / (e - s) * 100 }')

# Keys typed through the X server's test extension, as a person's keyboard would: right and
# left in turn, so that the hero stays away from the portals.
for i in $(seq "$keys"); do
  if [ $((i % 2)) -eq 1 ]; then xdotool key Right; else xdotool key Left; fi
  sleep 0.03
done
sleep 0.5
xdotool key Escape
for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
game=

python3 - "$work/trace.txt" "$idle" "$keys" <<'PY'
import statistics, sys
lines = [list(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
work = [w - k for k, w, p in lines]
present = [p - w for k, w, p in lines]
idle = float(sys.argv[2])
def p95(v): return sorted(v)[max(0, int(len(v) * 0.95) - 1)]
def ms(us): return f"{us / 1000:.3f} ms"
# The same columns as scripts/bench.sh: figure, game, floor, ratio (range), goal, met. These
# figures have no floor of their own yet: their goals are absolute.
print(f"| window: CPU while waiting for a key, 10 s | {idle:.3f} % of one core | | | < 0.1 % | "
      f"{'yes' if idle < 0.1 else 'no'} |")
print(f"| window: work from key event to next wait, {len(lines)} of {sys.argv[3]} keys | "
      f"{ms(statistics.median(work))} (95 %: {ms(p95(work))}) | | | <= 1 ms | "
      f"{'yes' if statistics.median(work) <= 1000 else 'no'} |")
print(f"| window: present of the key's frame, 4:3 at twice | {ms(statistics.median(present))} "
      f"(95 %: {ms(p95(present))}) | | | one frame, 16.7 ms | "
      f"{'yes' if p95(present) <= 16700 else 'no'} |")
PY
