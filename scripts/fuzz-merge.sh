#!/usr/bin/env bash
# Folds what the last scripts/fuzz.sh run found into the kept corpus
# (tests/fuzz/corpus/<target>), minimised with -merge=1: only inputs that add
# coverage are kept.
#   scripts/fuzz-merge.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
targets=(profile_fuzzer val_fuzzer region_fuzzer)
# Longest input of each; a region program needs no more than a few dozen
# steps, and longer ones would only swell the kept corpus.
declare -A max_len=([profile_fuzzer]=4096 [val_fuzzer]=4096 [region_fuzzer]=512)

for target in "${targets[@]}"; do
  kept=$root/tests/fuzz/corpus/$target
  found=$build/run/$target/corpus
  merged=$build/merge/$target
  rm -rf "$merged"
  mkdir -p "$merged" "$kept" "$found"
  "$build/tests/fuzz/$target" -merge=1 -max_len="${max_len[$target]}" -rss_limit_mb=2048 \
    "$merged" "$kept" "$found" \
    >"$build/merge/$target.log" 2>&1
  rm -rf "$kept"
  mv "$merged" "$kept"
  echo "fuzz-merge: $target: $(ls "$kept" | wc -l) inputs, $(( $(du -sb "$kept" | cut -f1) / 1024 )) KiB"
done
