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

# --- private apt configuration with deb-src entries -------------------------------------------
apt_root=$build_dir/apt
apt_options=()
setup_apt() {
  [[ ${#apt_options[@]} -gt 0 ]] && return
  mkdir -p "$apt_root"/{lists/partial,archives/partial,parts}
  local sources=$apt_root/sources.list
  : >"$sources"
  # deb822 entries (Debian 12) and one-line entries, turned into deb-src lines.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    python3 - "$f" >>"$sources" <<'EOF'
import sys
text = open(sys.argv[1]).read()
for stanza in text.split("\n\n"):
    fields = {}
    for line in stanza.splitlines():
        if line.startswith("#") or ":" not in line or line.startswith(" "):
            continue
        key, value = line.split(":", 1)
        fields[key.strip()] = value.strip()
    if "deb" not in fields.get("Types", "").split() or fields.get("Enabled", "yes") == "no":
        continue
    signed = fields.get("Signed-By")
    option = f"[signed-by={signed}] " if signed and not signed.startswith("-") else ""
    for uri in fields.get("URIs", "").split():
        for suite in fields.get("Suites", "").split():
            print(f"deb-src {option}{uri} {suite} {fields.get('Components', 'main')}")
EOF
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$sources"
  done
  if ! grep -q . "$sources"; then
    log "no Debian entry found in /etc/apt to copy for the sources"
    exit 1
  fi
  apt_options=(
    -o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$apt_root/parts"
    -o "Dir::State::Lists=$apt_root/lists" -o "Dir::Cache::Archives=$apt_root/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1"
  )
  # These calls keep their lists and downloads in $apt_root and take none of the system's apt
  # locks (Debug::NoLocking), so a package manager running meanwhile neither blocks nor fails them.
  log "fetching the source indexes (private apt configuration in $apt_root)"
  apt-get "${apt_options[@]}" update -q >&2
}

# fetch PACKAGE VERSION DIR: unpacks the Debian source package into DIR (once).
fetch_source() {
  local package=$1 version=$2 into=$3
  [[ -f $into/.fetched ]] && return
  setup_apt
  rm -rf "$into" && mkdir -p "$into"
  log "apt-get source $package=$version"
  (cd "$into" && apt-get "${apt_options[@]}" source -q "$package=$version" >&2)
  touch "$into/.fetched"
}

# The unpacked source tree of a fetched package (the one folder apt-get source made).
source_tree() {
  find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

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
