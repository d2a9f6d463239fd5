#!/usr/bin/env bash
# Captures the whole song at 10 frames a second with two builds of marovel (a native one and a
# cross-built one that runs under its emulator) and compares the results file by file: the forged
# data sets, every PNG frame and audio.wav. Usage: compare-capture.sh NATIVE_BUILD OTHER_BUILD [FPS]
# Prints the counts and the first differences; exit status 0 only when everything is identical.
set -euo pipefail

native=${1:?usage: compare-capture.sh NATIVE_BUILD OTHER_BUILD [FPS]}
other=${2:?usage: compare-capture.sh NATIVE_BUILD OTHER_BUILD [FPS]}
fps=${3:-10}
out=$other/capture-compare
rm -rf "$out"
mkdir -p "$out/native" "$out/other"

# How to run the other build's program: a cross build has a script that hands it to its emulator.
program=$other/marovel
[[ -x "$other/emulated/marovel" ]] && program=$other/emulated/marovel

status=0
if cmp -s "$native/data/marovel.yip" "$other/data/marovel.yip"; then
  echo "compare-capture: the two forged marovel.yip are identical"
else
  echo "compare-capture: the two forged marovel.yip differ" >&2
  status=1
fi

echo "compare-capture: native capture at $fps fps"
"$native/marovel" --data "$native/data" --capture "$out/native/" --fps "$fps" > "$out/native.log" 2>&1
echo "compare-capture: $program capture at $fps fps"
"$program" --data "$other/data" --capture "$out/other/" --fps "$fps" > "$out/other.log" 2>&1

(cd "$out/native" && sha256sum -- * | sort -k2) > "$out/native.sha256"
(cd "$out/other" && sha256sum -- * | sort -k2) > "$out/other.sha256"
frames=$(grep -c '\.png$' "$out/native.sha256" || true)
if diff -q "$out/native.sha256" "$out/other.sha256" > /dev/null; then
  echo "compare-capture: $frames frames and audio.wav identical"
else
  echo "compare-capture: differences (native < > other):" >&2
  diff "$out/native.sha256" "$out/other.sha256" | head -20 >&2
  echo "compare-capture: $(diff "$out/native.sha256" "$out/other.sha256" | grep -c '^<' || true) of $((frames + 1)) files differ" >&2
  status=1
fi
exit $status
