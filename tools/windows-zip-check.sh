#!/usr/bin/env bash
# The Windows ZIP check: packs the Windows build of tools/windows-window-check.sh
# with CPack, checks what the ZIP holds (the program, its Qt and MinGW
# runtime libraries, the platform and style plugins, all stripped), unpacks
# it into a new Wine prefix and starts the program from there with nothing
# but Windows' own folders on its search path, then closes it.
#
#   tools/windows-zip-check.sh [build folder]      (default: build/wine-window)
#
# VEXLOR_JOBS and VEXLOR_WINE_DISPLAY as for tools/windows-window-check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/wine-window}")
. tools/wine-lib.sh
wine_need Xvfb unzip

fail() {
  echo "windows-zip-check: $*" >&2
  exit 1
}

echo "--- The Windows build"
tools/windows-window-check.sh --build-only "$out"

echo "--- The ZIP"
build=$out/vexlor
rm -f "$build"/Vexlor-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zips=("$build"/Vexlor-*-win64.zip)
zip=${zips[0]}
[[ -f $zip ]] || fail "cpack made no Vexlor-*-win64.zip"
top=$(basename "$zip" .zip)
unzip -Z1 "$zip" | sed "s|^$top/||" | grep -v '/$' | sort >"$out/zip-contents.txt"
cat "$out/zip-contents.txt"
printf '%s: %s bytes (%s MB)\n' "$(basename "$zip")" "$(stat -c %s "$zip")" \
  "$(($(stat -c %s "$zip") / 1000000))"
for file in vexlor.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  grep -qxF "$file" "$out/zip-contents.txt" || fail "the ZIP lacks $file"
done
# Nothing the program does not load: no tests, no import libraries.
if grep -vE '^(vexlor\.exe|[^/]+\.dll|platforms/qwindows\.dll|styles/[^/]+\.dll)$' "$out/zip-contents.txt"; then
  fail "the ZIP holds more than the program and its runtime (above)"
fi

unpacked=$out/zip-unpacked
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked"
for file in "$unpacked/$top"/*.exe "$unpacked/$top"/*.dll "$unpacked/$top"/*/*.dll; do
  if x86_64-w64-mingw32-objdump -h "$file" | grep -qE ' \.debug_| \.stab'; then fail "$(basename "$file") is not stripped"; fi
  x86_64-w64-mingw32-objdump -t "$file" | grep -q 'no symbols' || fail "$(basename "$file") keeps its symbol table"
done
echo "every file stripped"

echo "--- The unpacked program in a new Wine prefix"
trap 'wine_prefix_end; wine_xvfb_end' EXIT
unset WAYLAND_DISPLAY WINEPATH
wine_xvfb
prefix=$out/zip-prefix
rm -rf "$prefix"
started=$(date +%s.%N)
wine_prefix "$prefix"
echo "new Wine prefix made in $(wine_since "$started") s"
mkdir -p "$WINEPREFIX/drive_c/Vexlor"
unzip -q "$zip" -d "$WINEPREFIX/drive_c/Vexlor"
folder="C:\\Vexlor\\$top"
[[ -f $WINEPREFIX/drive_c/Vexlor/$top/vexlor.exe ]] || fail "no vexlor.exe in the unpacked ZIP"

probe_exe=$out/window_probe.exe
probe() { "$wine" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
caption="Quillfex v1.4"
log=$out/zip-vexlor.log
started=$(date +%s.%N)
# Started as Explorer starts it: from its folder, with Wine's own search path
# only (no WINEPATH, no Qt or MinGW folder).
(cd "$WINEPREFIX/drive_c/Vexlor/$top" && exec env -i HOME="$HOME" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
  WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" "$folder\\vexlor.exe") \
  >"$log" 2>&1 &
pid=$!
found=$(probe find "$caption" 60) || {
  cat "$log" >&2
  fail "the unpacked program showed no window \"$caption\" within 60 s"
}
echo "window \"$caption\" shown $(wine_since "$started") s after the start: $found"
read -r _ w h _ _ _ <<<"$found"
[[ $w == 559 && $h == 570 ]] || fail "the client area is $w x $h, not 559 x 570"
sleep 1
import -window root -crop "${w}x${h}+$(awk '{print $5"+"$6}' <<<"$found")" +repage "$out/zip-window.png"
wine_close "$probe_exe" "$caption" "$pid" || fail "the unpacked program did not close cleanly"
[[ -f $WINEPREFIX/drive_c/Vexlor/$top/Vexlor.ini ]] || fail "the unpacked program kept no Vexlor.ini beside itself"
echo "windows-zip-check: the ZIP unpacks, starts and closes cleanly"
