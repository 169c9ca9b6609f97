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
. tools/wine-lib.sh
wine_need /usr/src/googletest/CMakeLists.txt

mkdir -p "$out"
unset DISPLAY WAYLAND_DISPLAY
# Programs started by the tests see this and know they run in a disposable prefix.
export VEXLOR_WINE_CHECK=1
# One self-contained .exe each: no MinGW runtime DLLs to find under Wine.
wine_toolchain "$out/mingw.cmake" static "$out/gtest"

echo "--- Wine prefix"
trap wine_prefix_end EXIT
wine_prefix "$out/prefix"

echo "--- GoogleTest for Windows"
wine_gtest "$out" "$jobs"

echo "--- Vexlor core for Windows"
cmake -S "$root" -B "$out/vexlor" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE="$out/mingw.cmake" \
  -DGTest_DIR="$out/gtest/lib/cmake/GTest" -DVEXLOR_GUI=OFF -DVEXLOR_BENCH=OFF -DVEXLOR_WERROR=ON >/dev/null
cmake --build "$out/vexlor" -j "$jobs"
# The program the start tests launch: it records how it was started.
$wine_cxx -std=c++20 -O1 -static -Wall -Wextra -Werror "$root/tests/platform/win_record_start.cpp" \
  -o "$out/vexlor/tests/vexlor_record_start.exe"

echo "--- Tests under Wine"
ctest --test-dir "$out/vexlor" --output-on-failure -j "$jobs" --timeout 300
