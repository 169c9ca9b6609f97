#!/usr/bin/env bash
# Builds the libFuzzer harnesses and runs each for a given time, all at once.
#
#   tools/fuzz.sh [seconds per harness, default 60] [harness...]
#
# Harnesses are named by their file stem (controls_fuzz, config_fuzz,
# profile_fuzz, key_values_fuzz, zip_fuzz); without names every fuzz/*_fuzz.cpp runs. The build goes to
# $VEXLOR_FUZZ_BUILD (default build/fuzz). Each run starts from the seeds in
# fuzz/seeds/<name>/ and grows its corpus in $VEXLOR_FUZZ_BUILD/corpus/<name>/;
# a crash leaves its input in $VEXLOR_FUZZ_BUILD/findings/. Exits non-zero
# when any harness found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build="${VEXLOR_FUZZ_BUILD:-build/fuzz}"
if [ "$#" -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for src in fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$src" .cpp)"); done
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVEXLOR_FUZZ=ON -DVEXLOR_GUI=OFF -DVEXLOR_TESTS=OFF -DVEXLOR_BENCH=OFF >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("vexlor_$h"); done
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings"
pids=()
for h in "${harnesses[@]}"; do
  seeds="fuzz/seeds/${h%_fuzz}"
  corpus="$build/corpus/${h%_fuzz}"
  mkdir -p "$corpus"
  log="$build/$h.log"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/vexlor_$h" -max_total_time="$seconds" -timeout=20 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$h-" "$corpus" "$seeds" >"$log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
  h="${harnesses[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$h.log" | grep -Eo '[0-9]+$' || echo "?")
    echo "$h: no fault found in $runs runs (${seconds} s)"
  else
    failed=1
    echo "$h: FAULT FOUND; log $build/$h.log"
    tail -n 40 "$build/$h.log"
  fi
done
exit "$failed"
