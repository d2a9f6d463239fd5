#!/usr/bin/env bash
# Builds the Windows build's libraries with the mingw-w64 cross compilers from Debian's own source
# packages, at the versions the native build links: SDL2, libopenmpt (so the audio is the same
# sample for sample), libpng, libzip and FreeType (for forge), and GoogleTest from Debian's
# googletest sources; CLI11 is header-only and copied. zlib is Debian's libz-mingw-w64-dev.
# Everything is static: the programs need no DLL beside them.
# Usage: windows-deps.sh BUILD_DIR. Prints the installed prefixes, separated by ';' (a CMake list).
#
# Sources come through a private apt configuration under BUILD_DIR/apt: a deb-src copy of the
# machine's Debian entries (same URIs and suites). The machine's own sources are left alone.
# Results are cached by version under ${MAROVEL_WINDOWS_CACHE:-~/.cache/marovel-windows}, so a
# machine compiles each version once; a cache entry counts only once its "done" stamp is written.
# The libraries are compiled at -O1: nothing in them is on the frame path (libopenmpt's samples do
# not depend on the optimisation level), and -O1 halves the cold build on a small machine.
set -euo pipefail

build_dir=${1:?usage: windows-deps.sh BUILD_DIR}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

SDL2_VERSION=2.26.5+dfsg-1
LIBOPENMPT_VERSION=0.6.9-1
LIBPNG_VERSION=1.6.39-2+deb12u5  # what the archive serves (deb12u6 is indexed but not served everywhere)
LIBZIP_VERSION=1.7.3-1
FREETYPE_VERSION=2.12.1+dfsg-5+deb12u4
GOOGLETEST_SOURCES=/usr/src/googletest  # Debian's googletest package
CLI11_HEADERS=/usr/include/CLI          # Debian's libcli11-dev
cache=${MAROVEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/marovel-windows}
jobs=${JOBS:-2}
host=x86_64-w64-mingw32
sysroot=/usr/$host
cflags="-O1 -DNDEBUG"

log() { echo "windows-deps: $*" >&2; }
for tool in $host-gcc-posix $host-g++-posix cmake; do
  command -v "$tool" >/dev/null || { log "$tool is missing (scripts/install-deps.sh --windows)"; exit 1; }
done

# Debian's source packages, through a private apt configuration in $apt_root.
apt_root=$build_dir/apt
# shellcheck source=debian-sources.sh
source "$(dirname "$0")/debian-sources.sh"

# A CMake toolchain for the libraries' own CMake builds (the program's is cmake/windows-toolchain.cmake).
deps_toolchain=$build_dir/deps/toolchain.cmake
mkdir -p "$build_dir/deps"
cat >"$deps_toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_LIBRARY $sysroot/lib/libz.a)
set(ZLIB_INCLUDE_DIR $sysroot/include)
EOF

# cmake_library NAME SOURCE_TREE PREFIX [CMAKE OPTIONS...]: a static CMake build into PREFIX.
cmake_library() {
  local name=$1 tree=$2 prefix=$3
  shift 3
  local work=$build_dir/deps/$name/build
  rm -rf "$work" && mkdir -p "$work"
  cmake -S "$tree" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$deps_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$cflags" -DCMAKE_CXX_FLAGS_RELEASE="$cflags" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$work" -j "$jobs" >&2
  cmake --install "$work" >&2
}

# stamp PREFIX VERSION: marks a cache entry complete.
stamp() { echo "$2" >"$1/done"; }

# keep_licence PREFIX FILE...: the library's licence texts, for the Windows zip (share/licenses).
keep_licence() {
  local prefix=$1
  shift
  mkdir -p "$prefix/share/licenses"
  cp "$@" "$prefix/share/licenses/"
}

prefixes=()

# --- SDL2 -------------------------------------------------------------------------------------
# Only the subsystems the program starts (video, events, audio, timers). Its sdl2.pc is rewritten
# without SDL2main, -Dmain=SDL_main and -mwindows: the program has its own entry point (which reads
# the wide command line) and its own subsystem choice.
build_sdl2() {
  local prefix=$cache/sdl2-$SDL2_VERSION
  if [[ ! -f $prefix/done ]]; then
    fetch_source libsdl2 "$SDL2_VERSION" "$build_dir/deps/sdl2/src"
    log "building SDL2 $SDL2_VERSION for Windows"
    rm -rf "$prefix"
    cmake_library sdl2 "$(source_tree "$build_dir/deps/sdl2/src")" "$prefix" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
      -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
      -DSDL_LOCALE=OFF -DSDL_MISC=OFF
    local pc=$prefix/lib/pkgconfig/sdl2.pc
    sed -i -e 's/-Dmain=SDL_main//g' -e 's/-lSDL2main//g' -e 's/-lmingw32//g' -e 's/-mwindows//g' \
      -e 's/^Cflags: .*/& -DSDL_MAIN_HANDLED/' "$pc"
    keep_licence "$prefix" "$(source_tree "$build_dir/deps/sdl2/src")/LICENSE.txt"
    stamp "$prefix" "$SDL2_VERSION"
  fi
  prefixes+=("$prefix")
}

# --- libopenmpt -------------------------------------------------------------------------------
# The library's own source list (Makefile.am) compiled as C++17, with none of the optional
# libraries (the soundtrack is an XM module, which libopenmpt reads on its own), as the browser
# build does; configure is skipped. Its .pc lists the Windows libraries it calls.
build_libopenmpt() {
  local prefix=$cache/libopenmpt-$LIBOPENMPT_VERSION
  if [[ ! -f $prefix/done ]]; then
    local work=$build_dir/deps/libopenmpt
    fetch_source libopenmpt "$LIBOPENMPT_VERSION" "$work/src"
    local tree
    tree=$(source_tree "$work/src")
    log "building libopenmpt $LIBOPENMPT_VERSION for Windows (takes a while)"
    # The objects are kept: an interrupted build goes on where it stopped.
    rm -rf "$prefix" && mkdir -p "$work/build" "$prefix/include/libopenmpt" "$prefix/lib/pkgconfig"
    local sources
    sources=$(grep -E '^(MPT_FILES_[A-Z_]+|libopenmpt_la_SOURCES) \+= [^$ ]+\.cpp$' "$tree/Makefile.am" |
      awk '{print $3}' | sort -u)
    [[ -n $sources ]] || { log "no sources found in $tree/Makefile.am"; exit 1; }
    {
      echo "objects :="
      local src obj
      for src in $sources; do
        obj=$work/build/${src//\//_}.o
        echo "objects += $obj"
        echo "$obj: $tree/$src"
        printf '\t%s-g++-posix -std=c++17 %s -DLIBOPENMPT_BUILD -I%s -I%s/src -I%s/common -I%s/build/svn_version -c $< -o $@\n' \
          "$host" "$cflags" "$tree" "$tree" "$tree" "$tree"
      done
      echo "all: \$(objects)"
      echo ".DEFAULT_GOAL := all"
    } >"$work/build/Makefile"
    make -C "$work/build" -j "$jobs" >&2
    rm -f "$prefix/lib/libopenmpt.a"
    $host-ar rcs "$prefix/lib/libopenmpt.a" "$work"/build/*.o
    cp "$tree"/libopenmpt/libopenmpt.h "$tree"/libopenmpt/libopenmpt.hpp "$tree"/libopenmpt/libopenmpt_config.h \
      "$tree"/libopenmpt/libopenmpt_version.h "$prefix/include/libopenmpt/"
    cat >"$prefix/lib/pkgconfig/libopenmpt.pc" <<EOF
prefix=$prefix
Name: libopenmpt
Description: Tracker module player (static, for Windows)
Version: ${LIBOPENMPT_VERSION%-*}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lopenmpt -lz -lole32 -lrpcrt4
EOF
    keep_licence "$prefix" "$tree/LICENSE"
    stamp "$prefix" "$LIBOPENMPT_VERSION"
  fi
  prefixes+=("$prefix")
}

# --- libpng, libzip, FreeType (forge and the PNG frames of a capture) -------------------------
build_libpng() {
  local prefix=$cache/libpng-$LIBPNG_VERSION
  if [[ ! -f $prefix/done ]]; then
    fetch_source libpng1.6 "$LIBPNG_VERSION" "$build_dir/deps/libpng/src"
    log "building libpng $LIBPNG_VERSION for Windows"
    rm -rf "$prefix"
    cmake_library libpng "$(source_tree "$build_dir/deps/libpng/src")" "$prefix" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
    keep_licence "$prefix" "$(source_tree "$build_dir/deps/libpng/src")/LICENSE"
    stamp "$prefix" "$LIBPNG_VERSION"
  fi
  prefixes+=("$prefix")
}

build_libzip() {
  local prefix=$cache/libzip-$LIBZIP_VERSION
  if [[ ! -f $prefix/done ]]; then
    fetch_source libzip "$LIBZIP_VERSION" "$build_dir/deps/libzip/src"
    log "building libzip $LIBZIP_VERSION for Windows"
    rm -rf "$prefix"
    cmake_library libzip "$(source_tree "$build_dir/deps/libzip/src")" "$prefix" \
      -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
      -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
      -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    # A static libzip on Windows wants ZIP_STATIC (no dllimport) and the system's crypto library.
    sed -i -e 's/^Cflags: .*/& -DZIP_STATIC/' -e 's/^Libs: .*/& -lz -ladvapi32 -lbcrypt/' "$prefix/lib/pkgconfig/libzip.pc"
    keep_licence "$prefix" "$(source_tree "$build_dir/deps/libzip/src")/LICENSE"
    stamp "$prefix" "$LIBZIP_VERSION"
  fi
  prefixes+=("$prefix")
}

# FreeType reads gzip through zlib itself: its bundled copy would clash with zlib in a static link.
build_freetype() {
  local prefix=$cache/freetype-$FREETYPE_VERSION
  if [[ ! -f $prefix/done ]]; then
    fetch_source freetype "$FREETYPE_VERSION" "$build_dir/deps/freetype/src"
    log "building FreeType $FREETYPE_VERSION for Windows"
    rm -rf "$prefix"
    cmake_library freetype "$(source_tree "$build_dir/deps/freetype/src")" "$prefix" \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
    local tree
    tree=$(source_tree "$build_dir/deps/freetype/src")
    keep_licence "$prefix" "$tree/LICENSE.TXT" "$tree/docs/FTL.TXT"
    stamp "$prefix" "$FREETYPE_VERSION"
  fi
  prefixes+=("$prefix")
}

# --- GoogleTest and CLI11 ---------------------------------------------------------------------
build_googletest() {
  local version
  version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null) ||
    { log "googletest is not installed (scripts/install-deps.sh --windows)"; exit 1; }
  local prefix=$cache/googletest-$version
  if [[ ! -f $prefix/done ]]; then
    log "building GoogleTest $version for Windows"
    rm -rf "$prefix"
    cmake_library googletest "$GOOGLETEST_SOURCES" "$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    stamp "$prefix" "$version"
  fi
  prefixes+=("$prefix")
}

copy_cli11() {
  local version
  version=$(dpkg-query -W -f='${Version}' libcli11-dev 2>/dev/null) ||
    { log "libcli11-dev is not installed (scripts/install-deps.sh)"; exit 1; }
  local prefix=$cache/cli11-$version
  if [[ ! -f $prefix/done ]]; then
    rm -rf "$prefix" && mkdir -p "$prefix/include" "$prefix/lib/cmake/CLI11"
    cp -r "$CLI11_HEADERS" "$prefix/include/"
    cat >"$prefix/lib/cmake/CLI11/CLI11Config.cmake" <<'EOF'
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
EOF
    stamp "$prefix" "$version"
  fi
  prefixes+=("$prefix")
}

copy_cli11
build_googletest
build_libpng
build_libzip
build_freetype
build_sdl2
build_libopenmpt
(IFS=';'; echo "${prefixes[*]}")
