#!/usr/bin/env bash
# capture-bench.sh BUILD [ORDER]: times a video capture of one order of the song at each scale,
# 1 to 4 (the program and ffmpeg together), and prints seconds, speed against real time and the
# video's bitrate. The videos go to a temporary folder that is removed afterwards.
set -euo pipefail
build=${1:?usage: capture-bench.sh BUILD [ORDER]}
order=${2:-14}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-6s %10s %12s %14s\n' scale seconds "real time" "video kbit/s"
for scale in 1 2 3 4; do
  start=$(date +%s.%N)
  "$build/marovel" --data "$build/data" --capture "$out/s$scale.mp4" --scale "$scale" \
    --from-order "$order" --to-order "$order" 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
  end=$(date +%s.%N)
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/s$scale.mp4")
  rate=$(ffprobe -v error -select_streams v -show_entries stream=bit_rate -of csv=p=0 "$out/s$scale.mp4")
  awk -v s="$scale" -v a="$start" -v b="$end" -v l="$length" -v r="$rate" \
    'BEGIN { printf "%-6s %10.1f %11.2fx %14d\n", s, b - a, l / (b - a), r / 1000 }'
  rm -f "$out/s$scale.mp4"
done
echo "order $order, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
