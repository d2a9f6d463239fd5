#!/usr/bin/env bash
# Checks the native extended-precision table with a cross build's xtables (SoftExtended on a
# processor whose long double is not the x87 format, run under the build's emulator): it must
# reproduce the native check line for line.
#   scripts/extended-tables-cross.sh NATIVE_BUILD CROSS_BUILD   (after make xtables)
set -euo pipefail
native=$(cd "${1:?usage: extended-tables-cross.sh NATIVE_BUILD CROSS_BUILD}" && pwd)
cross=$(cd "${2:?usage: extended-tables-cross.sh NATIVE_BUILD CROSS_BUILD}" && pwd)
tables=$native/extended-tables
out=$cross/extended-tables
mkdir -p "$out"
# The cross build's script that hands xtables to its emulator.
xtables=$cross/xtables
[[ -x "$cross/emulated/xtables" ]] && xtables=$cross/emulated/xtables

"$native/xtables" check "$tables/table.txt" --differences "$tables/differences.txt" > "$tables/summary.txt" || true
"$xtables" check "$tables/table.txt" --differences "$out/differences.txt" > "$out/summary.txt" || true
head -40 "$out/summary.txt"
cmp "$tables/summary.txt" "$out/summary.txt"
cmp "$tables/differences.txt" "$out/differences.txt"
echo "extended-tables-cross: the cross build reproduces the native check of $(grep -vc '^#' "$tables/table.txt") cases"
