#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs them, and prints one table of figures, their floors
# and the ratios: scripts/bench.sh [--no-window]. Build folder: build-bench; JOBS=N limits the
# build's parallel jobs. Every figure checks that its run did what it claims (passes, map, files
# read) and the script fails when one did not.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
window=yes
[ "${1:-}" = "--no-window" ] && window=no

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWANDER_BENCH=ON -DWANDER_TESTS=OFF \
  >/dev/null
cmake --build "$build" -- -j"${JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In-process figures. A benchmark whose run did not do its work reports an error and no time.
"$build/bench/wander_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/micro.json" --benchmark_out_format=json >/dev/null 2>"$work/micro.err"

# Whole processes: the game headless on a copy of the world, against a process that only reads
# the files the same run reads (the probe lists them, in order, as often as they are read).
wander=$build/src/wander
probe=$build/bench/wander_session_probe
cp -a "$build/drive_c" "$work/drive"
keys=$(python3 -c 'print(",".join(((["right"] * 5 + ["up"] * 3 + ["left"] * 5 + ["down"] * 3) * 63)[:1000]))')
"$probe" files "$work/drive" "" >"$work/startup.lst" 2>"$work/startup.end"
"$probe" files "$work/drive" "$keys" >"$work/keys.lst" 2>"$work/keys.end"
sdl=$(ldconfig -p | awk '/libSDL2-2\.0\.so\.0 .*x86-64/ { print $NF; exit }')

# Standard input is /dev/null, which the game counts as a terminal: --keys is used, as it is
# when a person starts the game; a pipe or a file there would be read for keys instead.
game="$wander --headless --drive-c $work/drive --clock 12:00:00.00"
no_window="$probe run $work/drive"

# What a run did: the state file's passes and map beside the probe's in-process run of the same
# keys, which must agree; the script stops when they do not.
check_run() {
  local what=$1 state=$2 expected_passes=$3 expected_end=$4
  python3 - "$what" "$state" "$expected_passes" "$expected_end" <<'PY'
import json, sys
what, state, passes, end = sys.argv[1], json.load(open(sys.argv[2])), sys.argv[3], sys.argv[4]
expected = dict(zip(end.split()[0::2], end.split()[1::2]))
if (state["end"] != "input" or state["error"] is not None or state["passes"] != int(passes)
        or state["passes"] != int(expected["passes"]) or state["currentMap"] != expected["map"]):
    sys.exit(f"bench: {what} did not do its work: {state['end']}, {state['passes']} passes, "
             f"map {state['currentMap']}; expected {passes} passes, map {expected['map']}")
PY
}
$game --state "$work/startup.json" </dev/null >/dev/null
check_run "the headless start-up" "$work/startup.json" 0 "$(cat "$work/startup.end")"
$game --keys "$keys" --state "$work/keys.json" </dev/null >/dev/null
check_run "the run of 1,000 keys" "$work/keys.json" 1000 "$(cat "$work/keys.end")"
[ "$($no_window "")" = "$(cat "$work/startup.end")" ] ||
  { echo "bench: the probe's start-up did not do its work" >&2; exit 1; }

# Median wall time of each command over runs, the commands in turn so that drift hits all.
time_all() {
  python3 - "$@" <<'PY'
import statistics, subprocess, sys, time
runs = 21
times = {command: [] for command in sys.argv[1:]}
for _ in range(runs + 1):
    for command in times:
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL)
        times[command].append(time.perf_counter() - start)
print(" ".join(f"{statistics.median(t[1:]) * 1000:.2f}" for t in times.values()))
PY
}
read -r startup startup_no_window startup_sdl startup_floor < <(time_all "$game" \
  "$no_window ''" "LD_PRELOAD=$sdl $game" "$build/bench/wander_read_files $work/startup.lst")
# To the first frame alone: the game's standard input is a pipe, which it reads for keys, so after
# its first frame it sleeps in a read of that pipe; the time is taken when the kernel shows it
# sleeping there (its wait channel, which is read without stopping it), and the pipe closed then
# ends the run, which must have made no pass. The floor process is timed in turn with it, both
# started without a shell.
first_frame() {
  python3 - "$work/first.json" "$1" "${@:2}" <<'PY'
import os, statistics, subprocess, sys, time
state, floor, command = sys.argv[1], sys.argv[2].split(), sys.argv[3:]
def until_first_key_wait():
    keys_out, keys_in = os.pipe()
    start = time.perf_counter()
    game = subprocess.Popen(command + ["--state", state], stdin=keys_out,
                            stdout=subprocess.DEVNULL)
    os.close(keys_out)
    wait_channel = os.open(f"/proc/{game.pid}/wchan", os.O_RDONLY)
    waiting = None
    while waiting is None and game.poll() is None:
        if b"pipe_read" in os.pread(wait_channel, 64, 0):
            waiting = time.perf_counter() - start
    os.close(wait_channel)
    os.close(keys_in)
    game.wait()
    if waiting is None:
        sys.exit("bench: the game ended before it waited for a key")
    return waiting
def whole(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
times, floors = [], []
for _ in range(22):
    times.append(until_first_key_wait())
    floors.append(whole(floor))
print(f"{statistics.median(times[1:]) * 1000:.2f} {statistics.median(floors[1:]) * 1000:.2f}")
PY
}
read -r startup_first_frame first_frame_floor < <(first_frame \
  "$build/bench/wander_read_files $work/startup.lst" $game)
check_run "the start-up to the first key wait" "$work/first.json" 0 "$(cat "$work/startup.end")"
read -r run run_floor < <(time_all "$game --keys $keys" \
  "$build/bench/wander_read_files $work/keys.lst")

# Shared objects a headless start-up maps, and system calls per file opened during play: the
# calls of the run of 1,000 keys less those of the start-up alone, over the files it opened more.
shared_objects() {
  strace -f -e trace=openat -o "$work/so.trace" "$@" </dev/null >/dev/null 2>&1
  grep -E '\.so[.0-9"]' "$work/so.trace" | grep -vc ENOENT
}
so_game=$(shared_objects $game)
so_no_window=$(shared_objects $no_window "")
so_sdl=$(LD_PRELOAD=$sdl shared_objects $game)
syscalls() {
  strace -f -c -o "$work/calls.txt" "$@" </dev/null >/dev/null 2>&1
  awk '$NF == "total" { print $4 }' "$work/calls.txt"
}
calls_startup=$(syscalls $game)
calls_run=$(syscalls $game --keys "$keys")

# Memory over a long session: 200,000 keys walking the world, resident size every 20,000.
"$probe" soak "$work/drive" 200000 20000 >"$work/soak.txt"

python3 - "$work/micro.json" "$work/micro.err" "$work/soak.txt" <<PY
import json, sys
report = json.load(open(sys.argv[1]))["benchmarks"]
errors = sorted({b["run_name"] for b in report if b.get("error_occurred")})
if errors:
    sys.exit("bench: these figures did not do their work: " + ", ".join(errors) + "\n"
             + open(sys.argv[2]).read())
micro = {b["run_name"]: b for b in report if b.get("aggregate_name") == "median"}
def time(name): return micro[name]["real_time"]
def count(name, counter): return int(micro[name][counter])
def files(name): return count(name, "files")
def row(figure, game, floor, floor_name, goal=None, per=1):
    t, f = time(game) / per, time(floor) / per
    print(f"| {figure} | {t:.1f} us | {floor_name} | {f:.1f} us | {t / f:.2f} | "
          f"{goal or ''} |")
print("| figure | time | floor | floor time | ratio | goal |")
print("|---|---|---|---|---|---|")
row(f"LoadMap of a full map ({files('BM_LoadMap')} files)", "BM_LoadMap", "BM_LoadMapFloorRead",
    "open + read + close", "1.3 x")
row("  the same, floor with the pixels copied", "BM_LoadMap", "BM_LoadMapFloorReadCopy", "+ copy")
row(f"LoadPortals, 300 sections ahead ({count('BM_LoadPortalsSectionsAhead', 'bytes'):,} bytes)",
    "BM_LoadPortalsSectionsAhead", "BM_LoadPortalsSectionsAheadFloorRead", "open + read + close")
for name, figure, goal in [
        ("KeyPass", "main-loop pass, no portal", "1.5 x"),
        ("KeyPassFortyPortals", "main-loop pass, a map of 40 portals", "1.5 x"),
        ("PortalPass", "pass through a portal", "1.3 x"),
        ("PortalPassSectionsAhead", "pass through a portal, 300 sections ahead", "1.5 x")]:
    b = "BM_" + name
    row(f"{figure} ({count(b, 'passes')} passes, {files(b)} files)", b, b + "FloorRead",
        "its file reads", goal)
for name, figure in [("PassAfterSave", "pass after a tile is saved"),
                     ("PassAfterSaveUnrelatedFiles",
                      "pass after a tile is saved, 20,000 unrelated files in tiles")]:
    b = "BM_" + name
    passes = count(b, "passes")
    row(f"{figure} (time a pass)", b, b + "FloorRead", "its file reads", "1 ms", passes)
row(f"start-up in-process ({files('BM_StartUp')} files)", "BM_StartUp", "BM_StartUpFloor",
    "list tiles + read", None)
row(f"start-up in-process, 20,000 unrelated files in tiles", "BM_StartUpUnrelatedFiles",
    "BM_StartUpUnrelatedFilesFloor", "list tiles + read", "3 x")
row(f"NumericValue, the world's {count('BM_NumericValue', 'texts'):,} number texts",
    "BM_NumericValue", "BM_NumericValueFloorStrtod", "strtod", "1.0 x")

su, sun, sus, suf, ru, ruf = $startup, $startup_no_window, $startup_sdl, $startup_floor, $run, $run_floor
suk, sukf = $startup_first_frame, $first_frame_floor
startup_files = sum(1 for _ in open("$work/startup.lst"))
run_files = sum(1 for _ in open("$work/keys.lst"))
print(f"| process: headless start-up to first frame ($so_game shared objects) | {su:.2f} ms | "
      f"process reading its {startup_files} files | {suf:.2f} ms | {su / suf:.2f} | 1.5 x |")
print(f"|   the same, timed to its first wait for a key (the exit left out) | {suk:.2f} ms | "
      f"process reading its {startup_files} files | {sukf:.2f} ms | {suk / sukf:.2f} | 1.5 x |")
print(f"|   the same without the window library (bench program, $so_no_window shared objects) | "
      f"{sun:.2f} ms | process reading its {startup_files} files | {suf:.2f} ms | "
      f"{sun / suf:.2f} | |")
print(f"|   the same with the window library loaded ($so_sdl shared objects) | {sus:.2f} ms | "
      f"process reading its {startup_files} files | {suf:.2f} ms | {sus / suf:.2f} | |")
print(f"| process: 1,000 scripted keys to exit (checked: 1,000 passes) | {ru:.2f} ms | "
      f"process reading its {run_files} files | {ruf:.2f} ms | {ru / ruf:.2f} | |")
per_open = ($calls_run - $calls_startup) / (run_files - startup_files)
print(f"| system calls per file opened during play (strace) | {per_open:.2f} | open + read + "
      f"close | 3 | {per_open / 3:.2f} | 4 calls |")
samples = [tuple(map(int, l.split())) for l in open(sys.argv[3]) if l[0].isdigit()]
first = samples[1][1] if len(samples) > 1 else samples[0][1]
last = samples[-1][1]
print(f"| memory: resident after 200,000 keys | {last} KiB | after 20,000 keys | {first} KiB | "
      f"{last / first:.2f} | flat |")
PY

if [ "$window" = yes ]; then
  scripts/bench-window.sh "$build" 300
fi
