#!/usr/bin/env bash
# Installs the Debian packages marovel needs to build, test and run.
# With --package, also lintian (for `make package`).
# With --web, also the browser toolchain (emscripten and node-acorn for `make web`, chromium for
# the browser tests, and what fetching and building the dependencies' sources needs).
# With --arm64, also the arm64 cross toolchain, the arm64 -dev packages beside the amd64 ones
# (multiarch) and qemu to run what it builds.
# With --format, also clang-format (for `make format`).
# With --windows, also the mingw-w64 cross compilers, zlib built for mingw, wine to run what the
# Windows build makes, and what fetching and building the other libraries' sources needs.
# Cheap when everything is present: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git dpkg-dev
  libsdl2-dev libx11-dev libopenmpt-dev openmpt123 zlib1g-dev libzip-dev
  libfreetype-dev fonts-dejavu-core libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg zip unzip xmp python3 xvfb xfonts-base
  clang libclang-rt-14-dev llvm-14 libmpfr-dev
)
arm64_libs=(
  libsdl2-dev libx11-dev libopenmpt-dev zlib1g-dev libzip-dev libfreetype-dev libpng-dev
  libgtest-dev libgmock-dev
)
case "${1:-}" in
  --package) packages+=(lintian) ;;
  --format) packages+=(clang-format) ;;
  --windows)
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
      dpkg-dev googletest zip unzip)
    ;;
  --web) packages+=(emscripten node-acorn chromium dpkg-dev autoconf automake libtool xz-utils) ;;
  --arm64)
    packages+=(crossbuild-essential-arm64 qemu-user-static libsimde-dev)
    for p in "${arm64_libs[@]}"; do packages+=("$p:arm64"); done
    ;;
esac

# A name without an architecture counts when installed for this machine's architecture (or for
# all): once arm64 is added, dpkg-query lists both copies of a multiarch package.
native=$(dpkg --print-architecture)
installed() {
  local line
  while read -r line; do
    case "$line" in
      "ii $native" | "ii all") return 0 ;;
      "ii "*) [[ "$1" == *:* ]] && return 0 ;;
    esac
  done < <(dpkg-query -W -f='${db:Status-Abbrev}${Architecture}\n' "$1" 2>/dev/null || true)
  return 1
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
# The arm64 libraries come from the same Debian archive once dpkg knows the architecture.
if [[ "${1:-}" == "--arm64" ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager at work (unattended-upgrades on a freshly booted desktop, say) holds
# apt's locks; both calls wait for it, up to ten minutes, instead of failing at once. apt-get
# install waits by itself (DPkg::Lock::Timeout); apt-get update does not wait for the package
# lists' lock, so it is retried here.
lock_wait=600
echo "install-deps: if another package manager is running, this waits for it (up to $((lock_wait / 60)) minutes)"
apt_update() {
  local log waited=0
  log=$(mktemp)
  until "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait update -q 2>"$log"; do
    cat "$log" >&2
    if ! grep -q "Could not get lock" "$log" || ((waited >= lock_wait)); then
      rm -f "$log"
      return 1
    fi
    echo "install-deps: waiting for the package lists' lock (${waited} s so far)"
    sleep 10
    waited=$((waited + 10))
  done
  cat "$log" >&2
  rm -f "$log"
}
apt_update
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait install -y -q --no-install-recommends "${missing[@]}"
