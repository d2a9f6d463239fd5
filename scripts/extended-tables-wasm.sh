#!/usr/bin/env bash
# Checks the native extended-precision table with SoftExtended compiled to WebAssembly (Debian's
# emscripten, run under node): the browser build must reproduce the native check line for line.
#   scripts/extended-tables-wasm.sh BUILD_DIR   (after scripts/extended-tables.sh BUILD_DIR)
# Builds BUILD_DIR/extended-tables-wasm/xtables.js, checks BUILD_DIR/extended-tables/table.txt
# with it and compares its summary and differences with the native ones.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: extended-tables-wasm.sh BUILD_DIR}" && pwd)
tables=$build/extended-tables
out=$build/extended-tables-wasm
mkdir -p "$out"
# Debian's emscripten runs its optimizer on node, which must find Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The type and the table code only: this xtables checks tables, it neither writes nor records
# them (record.cpp runs the whole program).
objects=()
for f in "$source"/src/core/extended*.cpp "$source"/tools/xtables/{table,cases,check,native,main}.cpp; do
  o=$out/$(basename "$f" .cpp).o
  em++ -std=c++20 -O2 -Wall -Wextra -DMAROVEL_XTABLES_CHECK_ONLY=1 -I "$source/src" -I "$source/tools/xtables" \
    -c "$f" -o "$o"
  objects+=("$o")
done
# One file (the wasm inlined): this emscripten's loader cannot fetch a file beside it under node.
em++ -O2 "${objects[@]}" -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1 -o "$out/xtables.js"

"$build/xtables" check "$tables/table.txt" --differences "$tables/differences.txt" > "$tables/summary.txt" || true
node "$out/xtables.js" check "$tables/table.txt" --differences "$out/differences.txt" > "$out/summary.txt" || true
head -40 "$out/summary.txt"
cmp "$tables/summary.txt" "$out/summary.txt"
cmp "$tables/differences.txt" "$out/differences.txt"
echo "extended-tables-wasm: the wasm build reproduces the native check of $(grep -vc '^#' "$tables/table.txt") cases"
