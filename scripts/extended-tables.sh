#!/usr/bin/env bash
# The extended-precision tables of a native build: records every argument the scenes pass to the
# long double functions over the whole timeline (a capture at 10 frames a second, through the libm
# shim), writes the table of those and of the awkward and random cases with the native results,
# and checks it against SoftExtended. Fails when an exact operation differs.
#   scripts/extended-tables.sh BUILD_DIR [OUT_DIR]   (OUT_DIR defaults to BUILD_DIR/extended-tables)
# Leaves OUT_DIR/scene_arguments.txt, table.txt, and differences.txt: every case where the
# correctly rounded functions and the C library part, which a browser build's check must
# reproduce line for line.
set -euo pipefail
build=$(cd "${1:?usage: extended-tables.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$build/extended-tables}
mkdir -p "$out"

LD_PRELOAD="$build/libm_shim.so" MAROVEL_LIBM_SHIM="record:$out/scene_arguments.txt" \
  "$build/marovel" --data "$build/data" --capture /dev/null --fps 10 > "$out/capture.log"
echo "extended-tables: $(wc -l < "$out/scene_arguments.txt") distinct scene arguments recorded"
"$build/xtables" write "$out/table.txt" --recorded "$out/scene_arguments.txt"
"$build/xtables" check "$out/table.txt" --differences "$out/differences.txt"
echo "extended-tables: differing cases listed in $out/differences.txt"
