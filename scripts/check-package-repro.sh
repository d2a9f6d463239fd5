#!/usr/bin/env bash
# check-package-repro.sh DIR [CMAKE_ARGS...]: builds the packages twice from this tree, in DIR/a
# and DIR/b (fresh folders), and compares them byte for byte; on a difference, says which files in
# them differ. Exit status 0 when every package is the same.
set -euo pipefail
dir=${1:?usage: check-package-repro.sh DIR [CMAKE_ARGS...]}; shift
root=$(cd "$(dirname "$0")/.." && pwd -P)
rm -rf "$dir/a" "$dir/b" "$dir/xa" "$dir/xb"
mkdir -p "$dir"
for side in a b; do
  "$root/scripts/build-package.sh" "$dir/$side" "$@" > "$dir/$side.log" 2>&1 ||
    { tail -30 "$dir/$side.log"; echo "package-repro: the build in $dir/$side failed" >&2; exit 1; }
done
status=0
for deb in "$dir"/a/*.deb; do
  name=$(basename "$deb")
  if cmp -s "$deb" "$dir/b/$name"; then
    echo "package-repro: $name: the same bytes ($(stat -c %s "$deb") bytes, $(sha256sum < "$deb" | cut -c1-16))"
  else
    status=1
    echo "package-repro: $name differs between two builds" >&2
    for side in a b; do mkdir -p "$dir/x$side" && dpkg-deb -R "$dir/$side/$name" "$dir/x$side/$name"; done
    diff -rq "$dir/xa/$name" "$dir/xb/$name" >&2 || true
  fi
done
exit $status
