#!/usr/bin/env bash
# Builds the browser build's two libraries with emscripten from Debian's own source packages:
# zlib, and libopenmpt at the version the native build links, so the browser renders the same
# audio. Usage: web-deps.sh BUILD_DIR. Prints the installed prefix of each, one per line:
#   zlib=DIR
#   libopenmpt=DIR
#
# Sources come through a private apt configuration under BUILD_DIR/apt: a deb-src copy of the
# machine's Debian entries (same URIs and suites). The machine's own sources are left alone.
# Results are cached by version under ${MAROVEL_WEB_CACHE:-~/.cache/marovel-web}, so a machine
# compiles each version once; a cache entry counts only once its "done" stamp is written.
set -euo pipefail

build_dir=${1:?usage: web-deps.sh BUILD_DIR}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=web-env.sh
source "$here/web-env.sh"

# The versions: what the native build uses. libopenmpt is held at the version the native build
# links, so the browser's audio is the same sample for sample.
LIBOPENMPT_VERSION=0.6.9-1
ZLIB_VERSION=1:1.2.13.dfsg-1
cache=${MAROVEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/marovel-web}
jobs=${JOBS:-2}

log() { echo "web-deps: $*" >&2; }

# Debian's source packages, through a private apt configuration in $apt_root.
apt_root=$build_dir/apt
# shellcheck source=debian-sources.sh
source "$(dirname "$0")/debian-sources.sh"

# --- zlib -------------------------------------------------------------------------------------
build_zlib() {
  local prefix=$cache/zlib-${ZLIB_VERSION//:/_}
  if [[ ! -f $prefix/done ]]; then
    local work=$build_dir/deps/zlib
    fetch_source zlib "$ZLIB_VERSION" "$work/src"
    local tree
    tree=$(source_tree "$work/src")
    log "building zlib $ZLIB_VERSION with emscripten"
    rm -rf "$work/build" "$prefix" && mkdir -p "$work/build" "$prefix/include" "$prefix/lib"
    local objects=()
    local c
    for c in adler32 crc32 deflate infback inffast inflate inftrees trees zutil compress uncompr; do
      nice -n 10 emcc -O3 -DHAVE_UNISTD_H -I"$tree" -c "$tree/$c.c" -o "$work/build/$c.o"
      objects+=("$work/build/$c.o")
    done
    emar rcs "$prefix/lib/libz.a" "${objects[@]}"
    cp "$tree/zlib.h" "$tree/zconf.h" "$prefix/include/"
    echo "$ZLIB_VERSION" >"$prefix/done"
  fi
  echo "zlib=$prefix"
}

# --- libopenmpt -------------------------------------------------------------------------------
# The library's own source list (Makefile.am) compiled as C++17 with exceptions, with none of the
# optional libraries: the soundtrack is an XM module, which libopenmpt reads on its own. The
# configure script is skipped: with none of its options taken it adds nothing to the sources'
# flags, and its link tests take many minutes under emscripten.
build_libopenmpt() {
  local prefix=$cache/libopenmpt-$LIBOPENMPT_VERSION
  if [[ ! -f $prefix/done ]]; then
    local work=$build_dir/deps/libopenmpt
    fetch_source libopenmpt "$LIBOPENMPT_VERSION" "$work/src"
    local tree
    tree=$(source_tree "$work/src")
    log "building libopenmpt $LIBOPENMPT_VERSION with emscripten (takes a while)"
    rm -rf "$work/build" "$prefix" && mkdir -p "$work/build" "$prefix/include/libopenmpt" "$prefix/lib"
    local sources
    sources=$(grep -E '^(MPT_FILES_[A-Z_]+|libopenmpt_la_SOURCES) \+= [^$ ]+\.cpp$' "$tree/Makefile.am" |
      awk '{print $3}' | sort -u)
    [[ -n $sources ]] || { log "no sources found in $tree/Makefile.am"; exit 1; }
    # One rule per object, so make runs them side by side and a rerun resumes.
    {
      echo "objects :="
      local src obj
      for src in $sources; do
        obj=$work/build/${src//\//_}.o
        echo "objects += $obj"
        echo "$obj: $tree/$src"
        printf '\tnice -n 10 em++ -std=c++17 -O2 -fexceptions -DNDEBUG -DLIBOPENMPT_BUILD -I%s -I%s/src -I%s/common -I%s/build/svn_version -c $< -o $@\n' \
          "$tree" "$tree" "$tree" "$tree"
      done
      echo "all: \$(objects)"
      echo ".DEFAULT_GOAL := all"
    } >"$work/build/Makefile"
    make -C "$work/build" -j "$jobs" >&2
    emar rcs "$prefix/lib/libopenmpt.a" "$work"/build/*.o
    cp "$tree"/libopenmpt/libopenmpt.h "$tree"/libopenmpt/libopenmpt.hpp "$tree"/libopenmpt/libopenmpt_config.h \
      "$tree"/libopenmpt/libopenmpt_version.h "$prefix/include/libopenmpt/"
    echo "$LIBOPENMPT_VERSION" >"$prefix/done"
  fi
  echo "libopenmpt=$prefix"
}

build_zlib
build_libopenmpt
