#!/usr/bin/env bash
# Builds the Debian package in a build folder of its own, with only what the package holds: the
# three programs, the data forge makes, the man pages and the documents (no tests, benchmarks or
# developer tools). Then checks it with lintian, which fails the build on any error.
#   build-package.sh BUILD_DIR [CMAKE_ARGS...]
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
# Hardened as Debian builds its packages (fortified libc calls, stack protector, read-only
# relocations bound at start), none of which touches the arithmetic of a frame.
hardening=(-DCMAKE_C_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection"
           -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection"
           -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMAROVEL_TESTS=OFF -DMAROVEL_BENCH=OFF \
  "${hardening[@]}" "$@"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target marovel yip forge data man_pages package_docs
rm -f "$build"/marovel_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/marovel_*.deb)
echo "package: $deb"
if command -v lintian > /dev/null; then
  # Errors fail the build; warnings and notes are shown.
  lintian --fail-on error --display-info "$deb"
  echo "package: lintian found no errors"
else
  echo "package: lintian is not installed (scripts/install-deps.sh --package); not checked"
fi
