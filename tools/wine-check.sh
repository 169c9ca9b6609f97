#!/usr/bin/env bash
# The Windows check: cross-compiles the toolkit-free libraries (platform,
# markup, gamefiles, discovery, settings) and their tests for 64-bit Windows with
# MinGW-w64 and runs the tests under Wine, in a throwaway Wine prefix.
# The Windows-only tests write registry values with Wine's "reg add" and
# start programs through CreateProcess.
#
#   tools/wine-check.sh [build folder]      (default: build/wine)
#
# Needs g++-mingw-w64-x86-64-posix, wine64 and googletest's sources in
# /usr/src/googletest (tools/deps.d/wine.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build/wine}")
jobs=${VEXLOR_JOBS:-4}

cxx=x86_64-w64-mingw32-g++-posix
wine=$(command -v wine64 || true)
if [[ -z $wine && -x /usr/lib/wine/wine64 ]]; then wine=/usr/lib/wine/wine64; fi
for need in "$cxx" "${wine:-wine64}" /usr/src/googletest/CMakeLists.txt; do
  if ! command -v "$need" >/dev/null && [[ ! -e $need ]]; then
    echo "wine-check: missing $need (see tools/deps.d/wine.txt)" >&2
    exit 1
  fi
done

mkdir -p "$out"
export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# Programs started by the tests see this and know they run in a disposable prefix.
export VEXLOR_WINE_CHECK=1

cat >"$out/mingw.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "$out/gtest")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe each: no MinGW runtime DLLs to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR $wine)
TOOLCHAIN

echo "--- Wine prefix"
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=wineserver
# One wine server for the whole run, ended at exit. Wine's background
# services start here, away from the pipes through which CMake and CTest read
# the tests' output: a service holding such a pipe would stall them.
mkdir -p "$WINEPREFIX"
"$wineserver" -p >/dev/null 2>&1 </dev/null || true
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 </dev/null || true

echo "--- GoogleTest for Windows"
if [[ ! -f $out/gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$out/mingw.cmake" -DCMAKE_INSTALL_PREFIX="$out/gtest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$out/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$out/googletest-build" >/dev/null
fi

echo "--- Vexlor core for Windows"
cmake -S "$root" -B "$out/vexlor" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE="$out/mingw.cmake" \
  -DGTest_DIR="$out/gtest/lib/cmake/GTest" -DVEXLOR_GUI=OFF -DVEXLOR_BENCH=OFF -DVEXLOR_WERROR=ON >/dev/null
cmake --build "$out/vexlor" -j "$jobs"
# The program the start tests launch: it records how it was started.
$cxx -std=c++20 -O1 -static -Wall -Wextra -Werror "$root/tests/platform/win_record_start.cpp" \
  -o "$out/vexlor/tests/vexlor_record_start.exe"

echo "--- Tests under Wine"
ctest --test-dir "$out/vexlor" --output-on-failure -j "$jobs" --timeout 300
