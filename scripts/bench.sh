#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs them, and prints one table of figures, their floors
# and the ratios: scripts/bench.sh [--no-window]. Build folder: build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
window=yes
[ "${1:-}" = "--no-window" ] && window=no

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWANDER_BENCH=ON -DWANDER_TESTS=OFF \
  >/dev/null
cmake --build "$build" -- -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/wander_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/micro.json" --benchmark_out_format=json >/dev/null 2>&1

# Whole processes: the game headless on a copy of the world, against a process that only reads
# the files the same run reads (the probe lists them, in order, as often as they are read).
cp -a "$build/drive_c" "$work/drive"
keys=$(python3 -c 'print(",".join(((["right"] * 5 + ["up"] * 3 + ["left"] * 5 + ["down"] * 3) * 63)[:1000]))')
"$build/bench/wander_session_probe" files "$work/drive" "" >"$work/startup.lst"
"$build/bench/wander_session_probe" files "$work/drive" "$keys" >"$work/keys.lst"

# Median wall time of a command over runs, the two commands in turn so that drift hits both.
time_pair() {
  python3 - "$@" <<'PY'
import statistics, subprocess, sys, time
runs = 21
a, b = sys.argv[1], sys.argv[2]
times = {a: [], b: []}
for _ in range(runs + 1):
    for command in (a, b):
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        times[command].append(time.perf_counter() - start)
ma = statistics.median(times[a][1:]) * 1000
mb = statistics.median(times[b][1:]) * 1000
print(f"{ma:.2f} {mb:.2f}")
PY
}
game="$build/src/wander --headless --drive-c $work/drive --clock 12:00:00.00"
read -r startup startup_floor < <(time_pair "$game" "$build/bench/wander_read_files $work/startup.lst")
read -r run run_floor < <(time_pair "$game --keys $keys" \
  "$build/bench/wander_read_files $work/keys.lst")

# Memory over a long session: 200,000 keys walking the world, resident size every 20,000.
"$build/bench/wander_session_probe" soak "$work/drive" 200000 20000 >"$work/soak.txt"

python3 - "$work/micro.json" "$startup" "$startup_floor" "$run" "$run_floor" "$work/soak.txt" \
  "$(wc -l <"$work/startup.lst")" "$(wc -l <"$work/keys.lst")" <<'PY'
import json, sys
micro = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
         if b.get("aggregate_name") == "median"}
rows = [
    ("LoadMap of a full map (241 files)", "BM_LoadMap", "BM_LoadMapFloorRead",
     "open + read + close", 1.3),
    ("  the same, floor with the pixels copied", "BM_LoadMap", "BM_LoadMapFloorReadCopy",
     "+ copy", None),
    ("main-loop pass, no portal (2 passes, 4 files)", "BM_KeyPass", "BM_KeyPassFloorRead",
     "its file reads", 1.5),
    ("pass through a portal (2 passes, 488 files)", "BM_PortalPass", "BM_PortalPassFloorRead",
     "its file reads", 1.3),
    ("NumericValue, the world's 2,759 number texts", "BM_NumericValue",
     "BM_NumericValueFloorStrtod", "strtod", 1.0),
]
print("| figure | time | floor | floor time | ratio | goal |")
print("|---|---|---|---|---|---|")
for name, a, b, floor, goal in rows:
    ratio = micro[a] / micro[b]
    print(f"| {name} | {micro[a]:.1f} us | {floor} | {micro[b]:.1f} us | {ratio:.2f} | "
          f"{'' if goal is None else f'{goal} x'} |")
su, suf, ru, ruf = map(float, sys.argv[2:6])
print(f"| process: start-up to first frame, headless | {su:.2f} ms | process reading its "
      f"{sys.argv[7]} files | {suf:.2f} ms | {su / suf:.2f} | |")
print(f"| process: 1,000 scripted keys to exit | {ru:.2f} ms | process reading its "
      f"{sys.argv[8]} files | {ruf:.2f} ms | {ru / ruf:.2f} | |")
samples = [tuple(map(int, l.split())) for l in open(sys.argv[6]) if l[0].isdigit()]
first = samples[1][1] if len(samples) > 1 else samples[0][1]
last = samples[-1][1]
print(f"| memory: resident after 200,000 keys | {last} KiB | after 20,000 keys | {first} KiB | "
      f"{last / first:.2f} | flat |")
PY

if [ "$window" = yes ]; then
  scripts/bench-window.sh "$build" 300
fi
