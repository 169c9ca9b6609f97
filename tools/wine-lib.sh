# shellcheck shell=bash
# Shared by the Windows checks (tools/wine-check.sh, tools/windows-window-check.sh,
# tools/windows-zip-check.sh); sourced, not run. Finds Wine, writes a MinGW-w64
# toolchain file, starts throwaway Wine prefixes and builds GoogleTest for Windows.
# Needs g++-mingw-w64-x86-64-posix and wine64 (tools/deps.d/wine.txt).

wine_cxx=x86_64-w64-mingw32-g++-posix
wine=$(command -v wine64 || true)
if [[ -z $wine && -x /usr/lib/wine/wine64 ]]; then wine=/usr/lib/wine/wine64; fi
wineserver=$(dirname "${wine:-/usr/lib/wine/wine64}")/wineserver
[[ -x $wineserver ]] || wineserver=wineserver

# wine_need PATH-OR-COMMAND...: fails the check naming what is missing.
wine_need() {
  local need
  for need in "$wine_cxx" "${wine:-wine64}" "$@"; do
    if ! command -v "$need" >/dev/null && [[ ! -e $need ]]; then
      echo "$(basename "$0"): missing $need (see tools/deps.d/wine.txt)" >&2
      exit 1
    fi
  done
}

# wine_toolchain FILE [STATIC] [FIND_ROOT...]: a CMake toolchain file for 64-bit
# Windows whose programs CMake and CTest run through Wine. STATIC=static links
# each .exe on its own (no MinGW runtime DLLs to find).
wine_toolchain() {
  local file=$1 static=${2:-} roots
  shift 2 || shift $#
  roots="/usr/x86_64-w64-mingw32"
  for r in "$@"; do roots+=" \"$r\""; done
  {
    echo "set(CMAKE_SYSTEM_NAME Windows)"
    echo "set(CMAKE_SYSTEM_PROCESSOR x86_64)"
    echo "set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)"
    echo "set(CMAKE_CXX_COMPILER $wine_cxx)"
    echo "set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)"
    echo "set(CMAKE_FIND_ROOT_PATH $roots)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
    [[ $static == static ]] && echo 'set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")'
    echo "set(CMAKE_CROSSCOMPILING_EMULATOR $wine)"
  } >"$file"
}

# wine_prefix PREFIX: makes PREFIX the Wine prefix of this shell and starts its
# server, which runs until wine_prefix_end. Wine's background services start
# here, away from the pipes through which CMake and CTest read the tests'
# output: a service holding such a pipe would stall them.
wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p >/dev/null 2>&1 </dev/null || true
  "$wine" wineboot --init >/dev/null 2>&1 </dev/null || true
}

# wine_prefix_end: ends the server (and every program) of the current prefix.
wine_prefix_end() {
  [[ -n ${WINEPREFIX:-} ]] && "$wineserver" -k >/dev/null 2>&1 || true
}

# wine_gtest DIR JOBS: GoogleTest for Windows, built once into DIR/gtest
# (its package folder: DIR/gtest/lib/cmake/GTest).
wine_gtest() {
  local dir=$1 jobs=$2
  [[ -f $dir/gtest/lib/cmake/GTest/GTestConfig.cmake ]] && return 0
  wine_toolchain "$dir/gtest-mingw.cmake" static
  cmake -S /usr/src/googletest -B "$dir/googletest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$dir/gtest-mingw.cmake" -DCMAKE_INSTALL_PREFIX="$dir/gtest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$dir/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$dir/googletest-build" >/dev/null
}

# wine_xvfb [WxH]: an X display of its own for Wine's windows (default
# 1600x1300), ended with wine_xvfb_end. VEXLOR_WINE_DISPLAY picks its number
# (default: the first free one). Sets DISPLAY.
wine_xvfb() {
  local fifo number size=${1:-1600x1300}
  if [[ -n ${VEXLOR_WINE_DISPLAY:-} ]]; then
    number=${VEXLOR_WINE_DISPLAY#:}
    Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    wine_xvfb_pid=$!
    for _ in $(seq 50); do
      xdpyinfo -display ":$number" >/dev/null 2>&1 && break
      sleep 0.1
    done
  else
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 7 -screen 0 "${size}x24" -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
    wine_xvfb_pid=$!
    read -r number <"$fifo"
    rm -f "$fifo"
  fi
  kill -0 "$wine_xvfb_pid" 2>/dev/null || {
    echo "$(basename "$0"): Xvfb did not start on :$number" >&2
    exit 1
  }
  export DISPLAY=:$number
}

wine_xvfb_end() {
  if [[ -n ${wine_xvfb_pid:-} ]]; then
    kill "$wine_xvfb_pid" 2>/dev/null || true
    wait "$wine_xvfb_pid" 2>/dev/null || true
    wine_xvfb_pid=
  fi
}

# wine_since START: seconds since START (a "date +%s.%N"), to a tenth.
wine_since() {
  awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'
}

# wine_close PROBE CAPTION PID: closes the window CAPTION as its close box
# does (WM_CLOSE, sent by the window probe PROBE) and waits up to 10 s for
# the program PID to end. Says on stderr what went wrong and returns 1 when
# the window cannot be closed, or the program keeps running or ends with a
# failure status.
wine_close() {
  local probe=$1 caption=$2 pid=$3 status=0
  if ! "$wine" "$probe" close "$caption" >/dev/null 2>&1; then
    echo "could not close the window \"$caption\"" >&2
    return 1
  fi
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program still runs 10 s after its window was closed" >&2
    return 1
  fi
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "the program ended with status $status" >&2
    return 1
  fi
}
