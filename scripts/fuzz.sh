#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang++) and runs each of them
# for a while, all at once, on a copy of its corpus in tests/fuzz/corpus/.
#   scripts/fuzz.sh [seconds]        seconds per target, 60 unless given
# A crash, a leak or a sanitizer report fails the run; the input behind it is
# left in build/fuzz/run/<target>/ and its log is shown. What a run finds
# stays in build/fuzz/run/<target>/corpus; scripts/fuzz-merge.sh folds it
# into the kept corpus.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
targets=(profile_fuzzer val_fuzzer region_fuzzer)
# Longest input of each; a region program needs no more than a few dozen
# steps, and longer ones would only swell the kept corpus.
declare -A max_len=([profile_fuzzer]=4096 [val_fuzzer]=4096 [region_fuzzer]=512)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSEESAW_FUZZ=ON -DSEESAW_TESTS=OFF -DSEESAW_QT=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for target in "${targets[@]}"; do
  run=$build/run/$target
  rm -rf "$run"
  mkdir -p "$run/corpus"
  # A copy, so that a run never changes the kept corpus.
  if [ -d "$root/tests/fuzz/corpus/$target" ]; then
    cp -r "$root/tests/fuzz/corpus/$target/." "$run/corpus/"
  fi
  (cd "$run" && exec "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/" corpus >"$run/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/run/$target/log" | grep -o '[0-9]*$') runs, no fault"
  else
    failed=1
    echo "fuzz: $target FAILED; log and input in $build/run/$target/" >&2
    tail -n 60 "$build/run/$target/log" >&2
  fi
done
exit $failed
