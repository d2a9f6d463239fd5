#!/usr/bin/env bash
# The extended-precision tables of a native build: records every argument the scenes pass to
# core::extmath::'s elementary functions over the whole timeline (`xtables record`: the capture
# rules at 10 frames a second), writes the table of those and of the awkward and random cases with
# the native results (and the hard cases with MPFR's), and checks it against SoftExtended. Fails
# when any case differs.
#   scripts/extended-tables.sh BUILD_DIR [OUT_DIR]   (OUT_DIR defaults to BUILD_DIR/extended-tables)
# Leaves OUT_DIR/scene_arguments.txt, table.txt, and differences.txt: every case where the native
# long double and SoftExtended part (none when the check passes), which a browser or cross build's
# check must reproduce line for line.
set -euo pipefail
build=$(cd "${1:?usage: extended-tables.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$build/extended-tables}
mkdir -p "$out"

"$build/xtables" record "$out/scene_arguments.txt" --data "$build/data" --fps 10
"$build/xtables" write "$out/table.txt" --recorded "$out/scene_arguments.txt"
# The elementary functions' hard cases with MPFR's results, so that the browser's and the cross
# builds' checks of this table hold the software type to them too.
grep -v '^#' "$(dirname "$0")/../tests/core/extended_hard_cases.txt" >> "$out/table.txt"
"$build/xtables" check "$out/table.txt" --differences "$out/differences.txt"
echo "extended-tables: differing cases listed in $out/differences.txt"
