#!/usr/bin/env bash
# Runs a Windows program of the Windows build under wine: what the build and ctest run
# (CMAKE_CROSSCOMPILING_EMULATOR), and `make windows-capture`. Usage: windows-run.sh PROGRAM.exe [ARGS...]
# The wine prefix is ${WINEPREFIX:-~/.cache/marovel-windows/wineprefix}; the first call creates it
# (about 15 s, once per machine), under a lock so that parallel tests do not race to make it.
# Wine's own messages are off (WINEDEBUG=-all) unless WINEDEBUG is set.
set -euo pipefail
cache=${MAROVEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/marovel-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompt: nothing here uses .NET or HTML.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
command -v wine >/dev/null || { echo "windows-run: wine is missing (scripts/install-deps.sh --windows)" >&2; exit 127; }
if [[ ! -f $WINEPREFIX/.marovel-ready ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [[ ! -f $WINEPREFIX/.marovel-ready ]]; then
      echo "windows-run: creating the wine prefix $WINEPREFIX" >&2
      wineboot --init >/dev/null 2>&1 || true
      wineserver -w
      [[ -f $WINEPREFIX/system.reg ]] || { echo "windows-run: wine could not create $WINEPREFIX" >&2; exit 1; }
      touch "$WINEPREFIX/.marovel-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
