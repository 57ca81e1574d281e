#!/usr/bin/env bash
# Builds the libFuzzer targets (each fuzz/*_fuzzer.cc), then for each:
# first replays its committed corpus in fuzz/corpus/ whole, once (-runs=0),
# the same inputs on every run; then searches for SECONDS (default 60) on as
# many workers as the machine has cores, starting from that corpus. What a
# search learns goes to build-fuzz/corpus/; a crash, a sanitizer report, a
# leak or a broken property, in the replay or the search, stops the run with
# a non-zero status and leaves the input that caused it in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
workers=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build-fuzz/findings
for source in fuzz/*_fuzzer.cc; do
  target=$(basename "$source" .cc)
  name=${target%_fuzzer}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build-fuzz/$target.log
  echo "== $target: its committed corpus, every input once"
  status=0
  build-fuzz/fuzz/$target -runs=0 -max_len=2048 -artifact_prefix=build-fuzz/findings/ \
    "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  grep -E '^Done [0-9]+ runs' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
  fi
  echo "== $target for ${seconds}s on $workers workers"
  status=0
  # 2 KiB lets every count and length of a record reach its largest value.
  build-fuzz/fuzz/$target -fork="$workers" -max_total_time="$seconds" -max_len=2048 \
    -dict=fuzz/action_table.dict -artifact_prefix=build-fuzz/findings/ \
    "$corpus" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
  fi
done
