#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz and runs each for SECONDS (default 20), all at once: fuzz.sh [SECONDS].
# Each target starts from its corpus in build-fuzz/corpus (kept between runs) and its seeds,
# made afresh from the bundled world and the readers' edge cases. Prints per target the
# executions, the coverage (cov: edges, ft: features) and the faults found; exits non-zero when a
# target found a fault. The inputs of faults are kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
folder=build-fuzz
# The compiler and its flags are the fuzz preset's (CMakePresets.json).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >"$folder/fuzz-build.log" 2>&1 || {
  cat "$folder/fuzz-build.log"
  exit 1
}

# The seeds come from the bundled world, built here as in the main build, or from the main
# build's copy; without either, from hand-made files alone.
world="$folder/drive_c/gd/wander"
cmake --build "$folder" --target bundled_world >>"$folder/fuzz-build.log" 2>&1 ||
  world=build/drive_c/gd/wander
rm -rf "$folder/seeds"
"$folder/fuzz/make_seeds" "$world" "$folder/seeds" >/dev/null
# The archive reader starts from the world packed as the page gets it.
if [ -d "$world" ]; then
  mkdir -p "$folder/seeds/zip_directory_fuzzer"
  tools="$folder/tools/wander_tools/wander-tools"
  [ -x "$tools" ] || tools=build/tools/wander_tools/wander-tools
  "$tools" pack --game-dir "$world" -o "$folder/seeds/zip_directory_fuzzer/world.zip" >/dev/null
  # Opening a world file starts from it deflated and stored.
  mkdir -p "$folder/seeds/world_file_fuzzer"
  cp "$folder/seeds/zip_directory_fuzzer/world.zip" "$folder/seeds/world_file_fuzzer/"
  "$tools" pack --stored --game-dir "$world" -o "$folder/seeds/world_file_fuzzer/stored.zip" \
    >/dev/null
fi

# The longest input each target is given: room for its files, little more.
declare -A max_len=(
  [numeric_value_fuzzer]=320
  [read_field_fuzzer]=4096
  [read_number_fuzzer]=4096
  [read_line_fuzzer]=4096
  [skip_fields_fuzzer]=4096
  [dos_name_fuzzer]=300
  [draw_graphic_fuzzer]=65600
  [load_palette_fuzzer]=16384
  [load_map_fuzzer]=16384
  [portals_fuzzer]=16384
  [game_fuzzer]=65536
  [zip_directory_fuzzer]=65536
  [world_file_fuzzer]=65536
  [tiled_reader_fuzzer]=65536
  [world_source_fuzzer]=65536
  [settings_file_fuzzer]=16384
  [recording_fuzzer]=16384
)

pids=()
for target in "${!max_len[@]}"; do
  mkdir -p "$folder/corpus/$target" "$folder/artifacts/$target"
  "$folder/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$folder/artifacts/$target/" \
    "$folder/corpus/$target" "$folder/seeds/$target" >"$folder/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

printf '%-22s %14s %7s %7s %7s\n' target executions cov ft faults
faults_total=0
for target in $(printf '%s\n' "${!max_len[@]}" | sort); do
  log="$folder/$target.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  coverage=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1 || true)
  faults=$(grep -cE '^==[0-9]+==ERROR|^SUMMARY: (Address|UndefinedBehavior)Sanitizer|fault:|deadly signal|ALARM: working on the last Unit|out-of-memory' "$log" || true)
  printf '%-22s %14s %7s %7s %7s\n' "$target" "${executions:-?}" \
    "$(echo "$coverage" | awk '{print $2}')" "$(echo "$coverage" | awk '{print $4}')" "$faults"
  if ((faults > 0)); then
    faults_total=$((faults_total + faults))
    grep -E 'ERROR|SUMMARY|fault:|Test unit written' "$log" | head -5 | sed 's/^/    /'
  fi
done
if ((status != 0 || faults_total > 0)); then
  echo "fuzz: faults found; their inputs are in $folder/artifacts/"
  exit 1
fi
