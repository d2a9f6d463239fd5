# windows-toolchain.cmake: cross-builds for 64-bit Windows (make windows) with Debian's mingw-w64
# compilers (the posix thread model, for std::thread) against the static libraries that
# scripts/windows-deps.sh builds from Debian's sources. What the build runs (forge, the tests)
# goes through wine (scripts/windows-run.sh).
#   MAROVEL_WINDOWS_DEPS: the libraries' prefixes, a ';' list (what windows-deps.sh prints).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(MAROVEL_WINDOWS_DEPS "$ENV{MAROVEL_WINDOWS_DEPS}" CACHE STRING "Prefixes of the Windows libraries (scripts/windows-deps.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MAROVEL_WINDOWS_DEPS)

# Libraries and headers of the target only; programs (python3, pkg-config) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${MAROVEL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only (zlib has an import library beside its static one), and every program
# linked statically, the C++ runtime, winpthreads and libquadmath included: nothing to put beside
# the .exe.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a)
set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(pc_dirs)
foreach(prefix ${MAROVEL_WINDOWS_DEPS})
  list(APPEND pc_dirs ${prefix}/lib/pkgconfig ${prefix}/share/pkgconfig)
endforeach()
list(JOIN pc_dirs ":" pc_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The libraries' private dependencies (winmm, imm32, ole32, ...) with them: they are static.
set(PKG_CONFIG_ARGN --static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-run.sh)
