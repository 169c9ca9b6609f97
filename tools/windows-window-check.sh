#!/usr/bin/env bash
# The Windows window check: builds the whole program and its window tests for
# 64-bit Windows against the Qt of tools/build-windows-qt.sh (warnings as
# errors), then, under Wine on an X display of its own:
#   - runs the window tests, offscreen and on Qt's real "windows" platform;
#   - starts vexlor.exe with the games' installer entries in the registry and
#     checks its window: one window, captioned "Quillfex v1.4", client area
#     559 x 570 at 96 dpi and 1118 x 1140 at 192 dpi, every page drawn
#     (screenshots at both scales), the preview animating, and the games'
#     folders from the registry in the settings it saves when closed.
#
#   tools/windows-window-check.sh [--build-only] [build folder]   (default: build/wine-window)
#
# --build-only  builds the program and the tests, runs nothing
# The screenshots land in <build folder>/shots, one per page and scale.
# VEXLOR_JOBS sets the compile jobs (default 4); VEXLOR_WINE_DISPLAY the X
# display's number (default: the first free one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_only=0
if [[ ${1:-} == --build-only ]]; then
  build_only=1
  shift
fi
out=$(realpath -m "${1:-build/wine-window}")
jobs=${VEXLOR_JOBS:-4}
. tools/wine-lib.sh
wine_need /usr/src/googletest/CMakeLists.txt Xvfb import compare

fail() {
  echo "windows-window-check: $*" >&2
  exit 1
}

mkdir -p "$out"
echo "--- Qt for Windows"
qt=$(tools/build-windows-qt.sh)
echo "$qt"

# The MinGW runtime libraries beside the Qt libraries on Wine's search path.
winpath() { echo "Z:${1//\//\\}"; }
runtime_dirs=("$qt/bin")
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(dirname "$($wine_cxx -print-file-name=$dll)")")
done
WINEPATH=$(for d in "${runtime_dirs[@]}"; do winpath "$d"; done | paste -sd';')
export WINEPATH

echo "--- GoogleTest for Windows"
wine_gtest "$out" "$jobs"

echo "--- Vexlor for Windows"
wine_toolchain "$out/mingw.cmake" shared "$qt" "$out/gtest"
# Release at -O2, as the Linux build: GCC 12 at -O3 warns falsely about
# overlapping copies inside std::string.
cmake -S "$root" -B "$out/vexlor" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$out/mingw.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DGTest_DIR="$out/gtest/lib/cmake/GTest" -DVEXLOR_BENCH=OFF -DVEXLOR_WERROR=ON \
  -DVEXLOR_UI_TEST_PLATFORMS="offscreen;windows" >/dev/null
cmake --build "$out/vexlor" -j "$jobs" --target vexlor vexlor_ui_tests
probe=$out/window_probe.exe
$wine_cxx -std=c++20 -O1 -static -Wall -Wextra -Werror "$root/tools/wine/window_probe.cpp" -o "$probe" -lgdi32
[[ $build_only -eq 1 ]] && exit 0

trap 'wine_prefix_end; wine_xvfb_end' EXIT
unset WAYLAND_DISPLAY

# new_prefix FOLDER SIZE: a new Wine prefix on a new X display of SIZE, with
# the faces the window names.
new_prefix() {
  wine_prefix_end
  wine_xvfb_end
  wine_xvfb "$2"
  echo "Wine prefix $1 on X display $DISPLAY ($2)"
  rm -rf "$1"
  wine_prefix "$1"
  install_faces
}

# The faces the window names that Windows itself lacks, installed into the
# prefix as a player would install them: Liberation Sans, with the widths of
# the Windows sans faces, and Comic Neue, the information text's face.
install_faces() {
  local face
  for face in /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf \
    /usr/share/fonts/opentype/comic-neue/ComicNeue-*.otf; do
    [[ -f $face ]] || fail "missing the face $face (tools/deps.d/build.txt)"
    cp "$face" "$WINEPREFIX/drive_c/windows/Fonts/"
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
      /v "$(basename "${face%.*}") (TrueType)" /d "$(basename "$face")" /f >/dev/null 2>&1
  done
}

echo "--- Window tests under Wine (offscreen and on the windows platform)"
# The scaled window tests want the 1280 x 1024 desktop of tests/fixtures/screens.
new_prefix "$out/prefix" 1280x1024
# Each test's log is tests/<test>.log (Wine loses a Qt test's console output).
# The window tests that still fail under Wine are listed in
# tools/wine/window-tests-failing.txt: they run, their failures are shown and
# counted in the run's last lines, and only a failure of any other test fails
# the check (a listed test that passes is named, to be taken off the list).
rm -f "$out/vexlor/tests"/*.log
# CTest leaves the list of the last run's failures in place when none fails.
failed_list=$out/vexlor/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_list"
# A test that fails is run once more: under load Wine's window activation can
# come late.
ctest --test-dir "$out/vexlor" -L '^ui' --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2 || true
mapfile -t failed < <(sed 's/^[0-9]*://' "$failed_list" 2>/dev/null | sort)
mapfile -t known < <(grep -vE '^(#|$)' "$root/tools/wine/window-tests-failing.txt" | sort)
for test in "${failed[@]}"; do
  log=$out/vexlor/tests/$test.log
  echo "--- $test failed under Wine"
  [[ -f $log ]] && grep -vE '^(PASS|QDEBUG|QWARN|QINFO) ' "$log" | head -60
done
unexpected=$(comm -23 <(printf '%s\n' "${failed[@]}") <(printf '%s\n' "${known[@]}") | grep . || true)
mended=$(comm -13 <(printf '%s\n' "${failed[@]}") <(printf '%s\n' "${known[@]}") | grep . || true)
[[ -z $unexpected ]] || fail "window tests failed under Wine that are not in tools/wine/window-tests-failing.txt:
$unexpected"
[[ -z $mended ]] || printf '\n!!! %s\n%s\n\n' "window tests that pass under Wine now (take them off tools/wine/window-tests-failing.txt):" "$mended"
echo "${#failed[@]}" >"$out/window-tests-failing.count"
if [[ ${#failed[@]} -gt 0 ]]; then
  printf '\n!!! %s window tests still fail under Wine (tools/wine/window-tests-failing.txt)\n\n' "${#failed[@]}"
fi

echo "--- The program under Wine"
# A desktop with room for the window at 192 dpi, and a prefix of its own.
new_prefix "$out/program-prefix" 1600x1300
# The games as their Windows installers recorded them (32-bit installers
# write to the 32-bit view of the registry).
games=$WINEPREFIX/drive_c/Games
declare -A installed=(
  [SamTSEPath]='C:\Games\Serious Sam\'
  [SamTFEPath]='C:\Games\Serious Sam SE\'
  [Q3APath]='C:\Games\Quake III Arena\'
  [Q3TAPath]='C:\Games\Quake III Team Arena\'
  [RtCWPath]='C:\Games\Wolfenstein\'
)
mkdir -p "$games/Serious Sam/Players" "$games/Serious Sam/Controls" "$games/Serious Sam SE/Players" \
  "$games/Serious Sam SE/Controls" "$games/Quake III Arena/baseq3" "$games/Quake III Team Arena/missionpack" \
  "$games/Wolfenstein/main"
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1 || fail "wine reg add $*"; }
reg 'HKLM\Software\Croteam\SeriousSam' /v Path /d 'C:\Games\Serious Sam' /reg:32
reg 'HKLM\Software\Croteam\SeriousSamSE' /v Path /d 'C:\Games\Serious Sam SE' /reg:32
reg 'HKLM\Software\Id\Quake III Arena' /v INSTALLPATH /d 'C:\Games\Quake III Arena' /reg:32
reg 'HKLM\Software\Id\Quake III Team Arena' /v INSTALLPATH /d 'C:\Games\Quake III Team Arena' /reg:64
reg 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Return to Castle Wolfenstein' /v DisplayIcon \
  /d 'C:\Games\Wolfenstein\WolfMP.exe' /reg:32

app=$out/app
shots=$out/shots
rm -rf "$app" "$shots"
mkdir -p "$app" "$shots"
cp "$out/vexlor/app/vexlor.exe" "$app/"

caption="Quillfex v1.4"
probe() { "$wine" "$probe" "$@" 2>/dev/null | tr -d '\r'; }

# run_program SCALE: one start of the program at SCALE (1 or 2), through its
# pages and back to a close.
run_program() {
  local scale=$1 dpi=$((96 * $1))
  reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
  [[ $(probe dpi) == "$dpi" ]] || fail "Wine does not give programs $dpi dpi"
  # A flashing background between red and blue, so the preview animates; the
  # game folders are left to the registry.
  printf '[Editor]\r\nFlashBack=1\r\nFade1=255\r\nFade2=16711680\r\n' >"$app/Vexlor.ini"

  local log=$out/vexlor-scale$scale.log started
  started=$(date +%s.%N)
  (cd "$app" && exec "$wine" vexlor.exe) >"$log" 2>&1 &
  local pid=$!
  local found
  found=$(probe find "$caption" 60) || {
    cat "$log" >&2
    fail "no window \"$caption\" within 60 s at scale $scale"
  }
  echo "scale $scale: window shown $(wine_since "$started") s after the start"
  local w h x y
  read -r _ w h _ x y <<<"$found"
  local want_w=$((559 * scale)) want_h=$((570 * scale))
  [[ $w == "$want_w" && $h == "$want_h" ]] ||
    fail "at scale $scale the client area is $w x $h, not $want_w x $want_h"
  echo "scale $scale: \"$caption\", client area $w x $h"

  # Each page in turn: the window starts on "Info"; Ctrl+Tab shows the next.
  local pages=(info serious-sam q3-engine files config) i shot previous=""
  for i in 0 1 2 3 4; do
    sleep 1.5
    [[ $(probe count "$caption") == 1 ]] || fail "a second window \"$caption\" (a message box?) on page ${pages[i]}"
    shot=$shots/scale$scale-$i-${pages[i]}.png
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$shot"
    if [[ -n $previous ]] && [[ $(compare -metric AE "$previous" "$shot" null: 2>&1 || true) == 0 ]]; then
      fail "page ${pages[i]} at scale $scale looks like the page before it"
    fi
    previous=$shot
    probe keys "$caption" ctrl tab || fail "could not type Ctrl+Tab"
  done

  # The preview strip, 545 x 25 at (8, 351), twice: the flashing background
  # changes it.
  local strip="$((545 * scale))x$((25 * scale))+$((x + 8 * scale))+$((y + 351 * scale))"
  import -window root -crop "$strip" +repage "$out/preview-a.png"
  sleep 0.4
  import -window root -crop "$strip" +repage "$out/preview-b.png"
  [[ $(compare -metric AE "$out/preview-a.png" "$out/preview-b.png" null: 2>&1 || true) != 0 ]] ||
    fail "the preview does not animate at scale $scale"
  echo "scale $scale: five pages drawn, the preview animates"

  wine_close "$probe" "$caption" "$pid" || fail "the program did not close cleanly at scale $scale"

  # The folders the window showed, saved at close.
  local key line
  for key in "${!installed[@]}"; do
    line=$(tr -d '\r' <"$app/Vexlor.ini" | grep "^$key=" || true)
    [[ $line == "$key=${installed[$key]}" ]] ||
      fail "the window did not show the folder of the registry for $key: \"$line\", not \"$key=${installed[$key]}\""
  done
  echo "scale $scale: the five game folders came from the registry"
}

run_program 1
run_program 2
echo "windows-window-check: the Windows program passed (screenshots in $shots)"
