#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for SECONDS each (and at most RUNS inputs, when given), with
# its seed corpus from fuzz/corpus/<name> and its dictionary from fuzz/dict/<name>.dict.
#   run-fuzzers.sh BUILD_DIR SECONDS [RUNS [CORPUS_ROOT]]
# Without CORPUS_ROOT the inputs found go to a scratch folder that is removed afterwards; with it,
# each target keeps them in CORPUS_ROOT/<name> (a later run goes on from there), and its log in
# CORPUS_ROOT/<name>.log. A line per target gives the inputs run, the seconds and the rate.
# A target that finds a crash, a leak, a timeout or an out-of-memory fails the script; the input
# that did it is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=${1:?build dir}; seconds=${2:-30}; runs=${3:-}; corpus_root=${4:-}
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$(cd "$build" && pwd)/fuzz-artifacts"
mkdir -p "$artifacts"
shopt -s nullglob
status=0
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  if [[ -n "$corpus_root" ]]; then
    work="$corpus_root/$name"; log="$corpus_root/$name.log"
    mkdir -p "$work"
  else
    work=$(mktemp -d); log="$work.log"
  fi
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1
           -artifact_prefix="$artifacts/$name-")
  [[ -n "$runs" ]] && options+=(-runs="$runs")
  [[ -f "$root/fuzz/dict/$name.dict" ]] && options+=(-dict="$root/fuzz/dict/$name.dict")
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s${runs:+ or $runs inputs}"
  if ! "$target" "${options[@]}" "$work" "${seeds[@]}" > "$log" 2>&1; then
    status=1
    echo "fuzz: $name FAILED; input kept in $artifacts"
  fi
  tail -n 40 "$log"
  # libFuzzer's closing statistics: inputs run, their rate, and the time taken.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "fuzz: $name: ${execs:-?} inputs in ${took:-$seconds} s, ${rate:-?} exec/s"
  [[ -z "$corpus_root" ]] && rm -rf "$work" "$log"
done
exit $status
