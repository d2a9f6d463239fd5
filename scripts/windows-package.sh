#!/usr/bin/env bash
# Packs the Windows build into BUILD/marovel-<version>-windows-x86_64.zip: marovel.exe, yip.exe and
# forge.exe (statically linked: no DLL beside them), the data set marovel.yip beside them (where
# marovel.exe looks first after the working folder), the README, the project's copyright file and
# the licence texts of the libraries linked in. Then checks the zip as a user would use it: unpacked
# under wine into an empty folder whose name is not ASCII, marovel.exe finds its data beside itself
# (a capture of the first orders into a folder there, no --data) and starts playing (the dummy
# video and audio drivers, stopped after a few seconds).
# Usage: windows-package.sh BUILD
set -euo pipefail

build=${1:?usage: windows-package.sh BUILD}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "windows-package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=marovel-$version-windows-x86_64
stage=$build/package/$name
zip_path=$build/$name.zip

for f in marovel.exe yip.exe forge.exe data/marovel.yip; do
  [[ -f $build/$f ]] || { echo "windows-package: $build/$f is missing (make windows)" >&2; exit 1; }
done
rm -rf "$build/package" "$zip_path"
mkdir -p "$stage/licenses"
cp "$build/marovel.exe" "$build/yip.exe" "$build/forge.exe" "$build/data/marovel.yip" "$stage/"
cp "$source_dir/README.md" "$stage/README.md"
cp "$source_dir/packaging/copyright" "$stage/COPYRIGHT.txt"
# The libraries' own texts, as windows-deps.sh keeps them; zlib, the mingw-w64 runtime and GCC's
# runtime libraries (libstdc++, libgcc, winpthreads) from Debian's copyright files.
deps=$(sed -n 's/^MAROVEL_WINDOWS_DEPS:STRING=//p' "$build/CMakeCache.txt")
IFS=';' read -r -a prefixes <<<"$deps"
for prefix in "${prefixes[@]}"; do
  [[ -d $prefix/share/licenses ]] || continue
  library=$(basename "$prefix")
  library=${library%%-[0-9]*}
  for f in "$prefix"/share/licenses/*; do
    if [[ -f $f ]]; then cp "$f" "$stage/licenses/$library-$(basename "$f")"; fi
  done
done
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licenses/zlib-copyright"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64-runtime-copyright"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime-copyright"
(cd "$build/package" && zip -q -r -X "$zip_path" "$name")
echo "windows-package: $zip_path ($(du -k "$zip_path" | cut -f1) KB)"

# --- the zip as a user has it ---------------------------------------------------------------
try=$(mktemp -d "${TMPDIR:-/tmp}/marovel-zip-XXXXXX")
trap 'rm -rf "$try"' EXIT
folder="$try/Démo Ünïcode 演示"
mkdir -p "$folder"
(cd "$folder" && unzip -q "$zip_path")
exe="$folder/$name/marovel.exe"
cd "$folder"  # the working folder holds no data: marovel.exe must find its own
echo "windows-package: capturing orders 0 to 1 from the unpacked zip in $folder"
"$here/windows-run.sh" "$exe" --capture "$folder/frames ü/" --fps 5 --to-order 1 >"$try/capture.log" 2>&1 || {
  cat "$try/capture.log" >&2
  echo "windows-package: the unpacked marovel.exe did not capture" >&2
  exit 1
}
frames=$(find "$folder/frames ü" -name '*.png' | wc -l)
[[ $frames -gt 0 && -f "$folder/frames ü/audio.wav" ]] || {
  cat "$try/capture.log" >&2
  echo "windows-package: the capture in $folder wrote no frames or no audio.wav" >&2
  exit 1
}
echo "windows-package: $frames frames and audio.wav in a folder with a non-ASCII name"
echo "windows-package: playing for 8 s (dummy video and audio drivers)"
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 8 "$here/windows-run.sh" "$exe" >"$try/play.log" 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
  cat "$try/play.log" >&2
  echo "windows-package: the unpacked marovel.exe stopped (status $status) before 8 s of play" >&2
  exit 1
fi
echo "windows-package: it plays"
