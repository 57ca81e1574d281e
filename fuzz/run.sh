#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 60) on a
# working copy of its seed corpus. A crash, a sanitizer report, a leak or a
# broken property stops the run with a non-zero status and leaves the input
# that caused it in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build-fuzz/findings
for target in load_and_dump_fuzzer round_trip_fuzzer; do
  corpus=build-fuzz/corpus/${target%_fuzzer}
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  log=build-fuzz/$target.log
  status=0
  build-fuzz/fuzz/$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ "$corpus" "fuzz/corpus/${target%_fuzzer}" \
    >"$log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
  fi
done
