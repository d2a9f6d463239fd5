#!/usr/bin/env bash
# Installs the Debian packages marovel needs to build, test and run.
# With --web, also the browser toolchain (emscripten and node-acorn for `make web`, chromium for
# the browser tests, and what fetching and building the dependencies' sources needs).
# Cheap when everything is present: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git dpkg-dev
  libsdl2-dev libx11-dev libopenmpt-dev openmpt123 zlib1g-dev libzip-dev
  libfreetype-dev fonts-dejavu-core libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg zip unzip xmp python3 xvfb xfonts-base
  clang libclang-rt-14-dev
)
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
