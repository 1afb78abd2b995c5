#!/usr/bin/env bash
# Builds the benchmarks in release mode, times each figure in turn with the least work that does
# the same (game and floor interleaved run by run), and prints one table: figure, game, floor,
# ratio with its range over the pairs, goal, met. scripts/bench.sh [--no-window]. Build folder:
# build-bench; JOBS=N limits the build's parallel jobs; PAIRS=N sets the pairs of each figure
# (at least 11). Every run of every figure is checked (files opened, bytes read, passes, where
# it ended), and the script fails when one was not.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
window=yes
[ "${1:-}" = "--no-window" ] && window=no
pairs=${PAIRS:-21}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# The bench preset (CMakePresets.json): release mode, the benchmarks, no tests.
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In-process figures: a line of JSON each; the program fails when a run was not checked.
"$build/bench/wander_bench" "$pairs" >"$work/figures.json" ||
  { cat "$work/figures.json" >&2; echo "bench: a figure did not do its work" >&2; exit 1; }

# Whole processes: the game headless on a copy of the world, against a process that does the
# least the same run must (the probe lists the files the run reads, in order, as often as it
# reads them; the floor is compiled with that list).
wander=$build/src/wander
probe=$build/bench/wander_session_probe
cp -a "$build/drive_c" "$work/drive"
mkdir "$work/floor-out"
keys=$(python3 -c 'print(",".join(((["right"] * 5 + ["up"] * 3 + ["left"] * 5 + ["down"] * 3) * 63)[:1000]))')
"$probe" files "$work/drive" "" >"$work/startup.lst" 2>"$work/startup.end"
"$probe" files "$work/drive" "$keys" >"$work/keys.lst" 2>"$work/keys.end"
# The state each timed run of the game writes (--state), which its floor writes too: its size.
for run in startup keys; do
  args=()
  [ "$run" = keys ] && args=(--keys "$keys")
  "$wander" --headless --drive-c "$work/drive" --clock 12:00:00.00 --state "$work/$run.state" \
    "${args[@]}" </dev/null >/dev/null
done
for run in startup keys; do
  python3 - "$work/drive" "$work/$run.lst" "$work/floor-out" "$work/$run.state" \
    >"$work/$run.inc" <<'PY'
import json, os, sys
root, files, out = sys.argv[1], [l.rstrip("\n") for l in open(sys.argv[2])], sys.argv[3]
state_bytes = os.path.getsize(sys.argv[4])
folders = []
def folder(path):
    relative = os.path.relpath(os.path.dirname(path), root)
    if relative not in folders:
        folders.append(relative)
    return folders.index(relative)
rows = [(folder(f), os.path.basename(f), os.path.getsize(f), f.lower().endswith(".grh"))
        for f in files]
game = os.path.join(root, "gd", "wander")
tiles = [os.path.join(game, n) for n in os.listdir(game) if n.lower() == "tiles"][0]
tile_list = open(os.path.join(game, [n for n in os.listdir(game) if n.lower() == "tile.lst"][0]),
                 "rb").read()
tiles_index = folder(os.path.join(tiles, "x"))
c = lambda text: json.dumps(text)
print(f"constexpr const char* Root = {c(root)};")
print(f"constexpr const char* OutFolder = {c(out)};")
print("constexpr const char* Folders[] = {" + ", ".join(c(f) for f in folders) + "};")
print(f"constexpr int TilesFolder = {tiles_index};")
print(f"constexpr long StateBytes = {state_bytes};")
print("constexpr const char TileList[] = \"" + "".join(f"\\x{b:02x}" for b in tile_list) + "\";")
print("constexpr FloorFile Files[] = {" +
      ", ".join(f"{{{i}, {c(n)}, {s}, {'true' if g else 'false'}}}" for i, n, s, g in rows) + "};")
PY
  c++ -std=c++20 -O2 -DFLOOR_LIST="\"$work/$run.inc\"" bench/read_files.cpp -o "$work/floor-$run"
done

# Standard input is /dev/null, which the game counts as a terminal: --keys is used, as it is
# when a person starts the game; a pipe or a file there would be read for keys instead.
python3 - "$wander" "$work" "$keys" "$pairs" >"$work/process.json" <<'PY'
import json, os, statistics, sys, time
wander, work, keys, pairs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
quiet = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
         (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
def run(argv):
    """Wall and CPU seconds of one process started without a shell, and its exit status."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)
def expected_end(name):
    words = open(f"{work}/{name}.end").read().split()
    return dict(zip(words[0::2], words[1::2]))
def figure(name, game_args, floor, end, goal):
    state = f"{work}/state.json"
    game = [wander, "--headless", "--drive-c", f"{work}/drive", "--clock", "12:00:00.00",
            "--state", state] + game_args
    walls, cpus = [], []
    for pair in range(pairs + 1):
        g_wall, g_cpu, g_status = run(game)
        f_wall, f_cpu, f_status = run([floor])
        got = json.load(open(state))
        os.remove(state)
        if (g_status != 0 or got["end"] != "input" or got["error"] is not None
                or got["passes"] != int(end["passes"]) or got["currentMap"] != end["map"]):
            sys.exit(f"bench: {name} did not do its work: status {g_status}, {got['end']}, "
                     f"{got['passes']} passes, map {got['currentMap']}")
        if f_status != 0:
            sys.exit(f"bench: the floor of {name} did not read its files whole")
        os.remove(f"{work}/floor-out/state.json")  # written by every run, as the game's state
        if pair > 0:  # the first pair warms the caches
            walls.append((g_wall, f_wall))
            cpus.append((g_cpu, f_cpu))
    for kind, pairs_of, row_goal in (("wall time", walls, goal), ("CPU time", cpus, "")):
        ratios = [g / f for g, f in pairs_of]
        print(json.dumps({"figure": f"{name}, whole process, {kind}",
                          "game": statistics.median(g for g, _ in pairs_of) * 1e6,
                          "floor": statistics.median(f for _, f in pairs_of) * 1e6,
                          "ratio": statistics.median(ratios), "low": min(ratios),
                          "high": max(ratios), "pairs": len(ratios), "unit": "us",
                          "goal": row_goal}))
figure("headless start-up", [], f"{work}/floor-startup", expected_end("startup"), "1.5")
figure("1,000 scripted keys", ["--keys", keys], f"{work}/floor-keys", expected_end("keys"), "1.3")
PY

# System calls per file opened during play, of the game and of its floor: the calls of the run
# of 1,000 keys less those of the start-up alone, over the files it opened more.
syscalls() {
  strace -f -c -o "$work/calls.txt" "$@" </dev/null >/dev/null 2>&1
  awk '$NF == "total" { print $4 }' "$work/calls.txt"
}
game="$wander --headless --drive-c $work/drive --clock 12:00:00.00"
calls=$(echo "$(syscalls $game) $(syscalls $game --keys "$keys") \
  $(syscalls "$work/floor-startup") $(syscalls "$work/floor-keys")")

# Memory over a long session: 200,000 keys walking the world, resident size every 20,000.
"$probe" soak "$work/drive" 200000 20000 >"$work/soak.txt"

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of $model, $(awk '{ print int($2 / 1048576) }' \
  /proc/meminfo | head -1) GiB; load average $load_start at the start of the run, $(cut -d' ' -f1-3 /proc/loadavg) at its end."
echo
python3 - "$work" "$calls" <<'PY'
import json, sys
work, calls = sys.argv[1], list(map(int, sys.argv[2].split()))
rows = [json.loads(l) for f in ("figures.json", "process.json") for l in open(f"{work}/{f}")]
def shown(us):
    return f"{us / 1000:.2f} ms" if us >= 1000 else f"{us:.1f} us"
def met(row):
    goal = row["goal"]
    if not goal:
        return "", ""
    if goal.endswith("ms"):
        return f"game <= {goal}", "yes" if row["game"] <= float(goal[:-2]) * 1000 else "no"
    return f"<= {goal}", "yes" if row["ratio"] <= float(goal) else "no"
print("| figure | game | floor | ratio (range) | goal | met |")
print("|---|---|---|---|---|---|")
for row in rows:
    goal, ok = met(row)
    print(f"| {row['figure']} | {shown(row['game'])} | {shown(row['floor'])} | "
          f"{row['ratio']:.2f} ({row['low']:.2f}-{row['high']:.2f}, {row['pairs']} pairs) | "
          f"{goal} | {ok} |")
startup_files = sum(1 for _ in open(f"{work}/startup.lst"))
run_files = sum(1 for _ in open(f"{work}/keys.lst"))
game_calls = (calls[1] - calls[0]) / (run_files - startup_files)
floor_calls = (calls[3] - calls[2]) / (run_files - startup_files)
print(f"| system calls per file opened during play (strace) | {game_calls:.2f} | "
      f"{floor_calls:.2f} | {game_calls / floor_calls:.2f} | | |")
samples = [tuple(map(int, l.split())) for l in open(f"{work}/soak.txt") if l[0].isdigit()]
first = samples[1][1] if len(samples) > 1 else samples[0][1]
print(f"| memory: resident after 200,000 keys, against after 20,000 | {samples[-1][1]} KiB | "
      f"{first} KiB | {samples[-1][1] / first:.2f} | flat | "
      f"{'yes' if samples[-1][1] <= first * 1.05 else 'no'} |")
PY

if [ "$window" = yes ]; then
  scripts/bench-window.sh "$build" 300
fi
