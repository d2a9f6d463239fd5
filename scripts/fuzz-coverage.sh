#!/usr/bin/env bash
# Line coverage of the fuzz targets over the inputs a long run kept.
#   fuzz-coverage.sh COVERAGE_BUILD CORPUS_ROOT
# COVERAGE_BUILD holds the targets built with source-based coverage (MAROVEL_FUZZ_COVERAGE=ON);
# each runs its inputs once (CORPUS_ROOT/<name> and its seeds in fuzz/corpus/<name>). Writes
# CORPUS_ROOT/coverage/<name>.txt (per source file, llvm-cov report) and <name>/index.html, and
# CORPUS_ROOT/summary.txt: per target the inputs run, exec/s (from CORPUS_ROOT/<name>.log, left
# by run-fuzzers.sh) and the lines covered in src/.
set -euo pipefail
build=${1:?coverage build dir}; corpus_root=${2:?corpus root}
root=$(cd "$(dirname "$0")/.." && pwd)
# The llvm tools of the clang that built the targets.
major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
profdata=llvm-profdata-$major; cov=llvm-cov-$major
command -v "$profdata" > /dev/null || profdata=llvm-profdata
command -v "$cov" > /dev/null || cov=llvm-cov
out="$corpus_root/coverage"
mkdir -p "$out"
shopt -s nullglob
summary="$corpus_root/summary.txt"
printf '%-14s %12s %10s %8s %22s\n' target inputs exec/s seconds "lines covered (src/)" > "$summary"
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  inputs=()
  [[ -d "$corpus_root/$name" ]] && inputs+=("$corpus_root/$name")
  [[ -d "$root/fuzz/corpus/$name" ]] && inputs+=("$root/fuzz/corpus/$name")
  rm -f "$out/$name".profraw*
  # -runs=0: run every input once and stop. The program's own messages go to the log.
  LLVM_PROFILE_FILE="$out/$name.profraw" "$target" -runs=0 "${inputs[@]}" > "$out/$name.replay.log" 2>&1
  "$profdata" merge -sparse -o "$out/$name.profdata" "$out/$name.profraw"
  # Only the program's sources count: not the harness, the system headers or the libraries.
  ignore='(^/usr/|/fuzz/)'
  "$cov" report "$target" -instr-profile="$out/$name.profdata" -ignore-filename-regex="$ignore" > "$out/$name.txt"
  "$cov" show "$target" -instr-profile="$out/$name.profdata" -ignore-filename-regex="$ignore" \
    -format=html -output-dir="$out/$name" > /dev/null
  # TOTAL: regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
  lines=$(awk '$1 == "TOTAL" { printf "%d of %d, %s", $8 - $9, $8, $10 }' "$out/$name.txt")
  log="$corpus_root/$name.log"
  execs=?; rate=?; took=?
  if [[ -f "$log" ]]; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  fi
  printf '%-14s %12s %10s %8s %22s\n' "$name" "${execs:-?}" "${rate:-?}" "${took:-?}" "$lines" >> "$summary"
done
echo "fuzz-coverage: per-file reports in $out"
cat "$summary"
