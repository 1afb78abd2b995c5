#!/usr/bin/env bash
# Measures the window backend under a virtual X server: the CPU the game uses while it waits for
# a key, the time from a key's event to the frame that shows it, and the time from the start of
# the process to its first frame, each beside a minimal program that draws its frames in one
# copy (bench/window_floor.cpp); game and floor sessions in turn. Prints rows of the table of
# scripts/bench.sh.
#   bench-window.sh [BUILD_FOLDER] [KEYS]    COLD_PAIRS=N: pairs of cold starts (11)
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

# The window is titled after the world's folder.
game=("$wander" --drive-c "$work/drive" --clock 12:00:00.00 --scale 2)
session "$work/game1.txt" "Wander: drive" 10 "${game[@]}"
session "$work/floor1.txt" "Wander floor" 0 "$floor"
session "$work/game2.txt" "Wander: drive" 0 "${game[@]}"
session "$work/floor2.txt" "Wander floor" 0 "$floor"

# Cold starts in turn: from just before the process is started to its first frame presented, as
# the process itself traces it. The game is then asked to end as a window manager would, and
# its state is checked; the floor ends by itself after its first frame.
python3 - "$work" "${COLD_PAIRS:-11}" "$floor" "${game[@]}" --state "$work/cold.json" \
  >"$work/cold.txt" <<'PY'
import json, os, signal, statistics, sys, time
work, pairs, floor, game = sys.argv[1], int(sys.argv[2]), [sys.argv[3], "--once"], sys.argv[4:]
# Standard input is /dev/null, which the game counts as a terminal, as in the sessions above.
quiet = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
         (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
         (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
def first_frame(trace):
    try:
        for line in open(trace):
            if line.startswith("first "):
                return int(line.split()[1]) * 1000
    except FileNotFoundError:
        pass
    return None
def cold_start(argv, ends_itself):
    """Nanoseconds from the start of the process to its first frame; checks the run."""
    trace = f"{work}/cold-trace.txt"
    if os.path.exists(trace):
        os.remove(trace)
    env = dict(os.environ, WANDER_TRACE_FRAMES=trace)
    start = time.monotonic_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=quiet)
    if not ends_itself:
        deadline = time.monotonic() + 20
        while first_frame(trace) is None and time.monotonic() < deadline:
            time.sleep(0.002)
        os.kill(pid, signal.SIGTERM)
    _, status = os.waitpid(pid, 0)
    shown = first_frame(trace)
    if os.waitstatus_to_exitcode(status) != 0 or shown is None:
        sys.exit(f"bench-window: {argv[0]} showed no first frame (status {status})")
    return shown - start
ratios, games, floors = [], [], []
for pair in range(pairs + 1):
    g = cold_start(game, False)
    state = json.load(open(f"{work}/cold.json"))
    os.remove(f"{work}/cold.json")
    if state["end"] != "input" or state["error"] is not None or state["currentMap"] != "grass":
        sys.exit(f"bench-window: the game's cold start ended {state['end']} on {state['currentMap']}")
    f = cold_start(floor, True)
    if pair > 0:  # the first pair warms the caches
        games.append(g); floors.append(f); ratios.append(g / f)
print(statistics.median(games) / 1e6, statistics.median(floors) / 1e6, statistics.median(ratios),
      min(ratios), max(ratios), len(ratios))
PY

python3 - "$work" "$idle" "$keys" <<'PY'
import statistics, sys
work, idle, keys = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
def lines(side):
    return [list(map(int, l.split())) for n in (1, 2) for l in open(f"{work}/{side}{n}.txt")
            if l.strip() and not l.startswith("first")]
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
cold_game, cold_floor, cold, low, high, cold_pairs = map(float, open(f"{work}/cold.txt").read().split())
print(f"| window: cold start to the first frame, 4:3 at twice | {cold_game:.2f} ms | "
      f"{cold_floor:.2f} ms | {cold:.2f} ({low:.2f}-{high:.2f}, {int(cold_pairs)} pairs) | "
      f"<= 1.1 | {'yes' if cold <= 1.1 else 'no'} |")
PY
