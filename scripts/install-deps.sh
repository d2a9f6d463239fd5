#!/usr/bin/env bash
# Installs the Debian packages marovel needs to build, test and run.
# With --package, also lintian (for `make package`).
# With --web, also the browser toolchain (emscripten and node-acorn for `make web`, chromium for
# the browser tests, and what fetching and building the dependencies' sources needs).
# Cheap when everything is present: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git dpkg-dev
  libsdl2-dev libx11-dev libopenmpt-dev openmpt123 zlib1g-dev libzip-dev
  libfreetype-dev fonts-dejavu-core libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg zip unzip xmp python3 xvfb
  clang libclang-rt-14-dev llvm-14
)
if [[ "${1:-}" == "--package" ]]; then
  packages+=(lintian)
fi
if [[ "${1:-}" == "--web" ]]; then
  packages+=(emscripten node-acorn chromium dpkg-dev autoconf automake libtool xz-utils)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
