#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for SECONDS each, with its seed corpus from fuzz/corpus/<name>.
# A target that finds a crash, a leak, a timeout or an out-of-memory fails the script; the input
# that did it is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=${1:?build dir}; seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$(cd "$build" && pwd)/fuzz-artifacts"
mkdir -p "$artifacts"
shopt -s nullglob
status=0
for target in "$build"/*_fuzz; do
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" > "$work.log" 2>&1; then
    status=1
    echo "fuzz: $name FAILED; input kept in $artifacts"
  fi
  tail -n 40 "$work.log"
  rm -rf "$work" "$work.log"
done
exit $status
