#!/usr/bin/env bash
# Builds the Debian packages in a build folder of its own, with only what they hold: the three
# programs, the man pages and the desktop entry (marovel), the data set forge makes and the icon
# (marovel-data), and the documents (no tests, benchmarks or developer tools). Then checks both
# with lintian, which fails the build on any error.
#   build-package.sh BUILD_DIR [CMAKE_ARGS...]
# The packages are reproducible: every time stamp in them is the commit's (SOURCE_DATE_EPOCH, from
# git, or the changelog's date outside a git tree), and nothing in them names the build folder, so
# two builds of one commit give the same bytes (make package-repro checks it).
# A BUILD_DIR configured for another source tree (a tree copied or moved with its build folders)
# is started afresh, since CMake refuses a cache from another path.
set -euo pipefail
build=${1:?build dir}; shift
root=$(cd "$(dirname "$0")/.." && pwd -P)
if [[ -f "$build/CMakeCache.txt" ]]; then
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  cached=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
  here=$(cd "$build" && pwd -P)
  if [[ "$(realpath -m "$home")" != "$root" || "$(realpath -m "$cached")" != "$here" ]]; then
    echo "package: $build was configured for $home; starting it afresh"
    rm -rf "$build"
  fi
fi
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
                      dpkg-parsechangelog -l "$root/packaging/changelog" -STimestamp)
fi
export SOURCE_DATE_EPOCH
mkdir -p "$build"
here=$(cd "$build" && pwd -P)
# Hardened as Debian builds its packages (fortified libc calls, stack protector, read-only
# relocations bound at start), none of which touches the arithmetic of a frame. Paths of the
# source and build folders are written as "." and "build" wherever the compiler would record them.
flags="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -ffile-prefix-map=$root=. -ffile-prefix-map=$here=build"
hardening=(-DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
           -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMAROVEL_TESTS=OFF -DMAROVEL_BENCH=OFF \
  -DMAROVEL_BUILD_DATA_LOOKUP=OFF "${hardening[@]}" "$@"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target marovel yip forge data icon man_pages package_docs
rm -f "$build"/marovel_*.deb "$build"/marovel-data_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/marovel_*.deb "$build"/marovel-data_*.deb)
for deb in "${debs[@]}"; do echo "package: $deb"; done
if command -v lintian > /dev/null; then
  # Errors fail the build; warnings and notes are shown.
  lintian --fail-on error --display-info "${debs[@]}"
  echo "package: lintian found no errors"
else
  echo "package: lintian is not installed (scripts/install-deps.sh --package); not checked"
fi
