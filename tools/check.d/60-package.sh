# Installs the program into a staging folder and validates its desktop entry, metainfo
# and icons; builds the Debian package, installs it, starts the installed program from
# its desktop entry under Xvfb as an ordinary user and quits it through "Exit", checks
# where the settings went (and the same for a portable copy), then removes the package.
# Needs root for the package steps (CI runs as root).
set -euo pipefail

build=build/package
user=nobody

fail() {
  echo "60-package: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root: the check installs and removes the package"
id "$user" >/dev/null 2>&1 || fail "no user \"$user\" to run the installed program as"

# One run at a time on a machine: the runs share the build folder and the package.
exec 9>/tmp/vexlor-package-check.lock
flock 9

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLOR_TESTS=OFF \
  -DVEXLOR_BENCH=OFF -DVEXLOR_WERROR=OFF >/dev/null
cmake --build "$build" --target vexlor

work="$(mktemp -d /tmp/vexlor-package.XXXXXX)"
chmod 755 "$work"
installed_by_us=0
cleanup() {
  if [ "$installed_by_us" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq vexlor >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Width and height of a PNG picture, as "WxH".
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

# --- Staged install --------------------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
desktop="$stage/usr/share/applications/vexlor.desktop"
shopt -s nullglob
metainfos=("$stage"/usr/share/metainfo/*.metainfo.xml)
shopt -u nullglob
[ ${#metainfos[@]} -eq 1 ] || fail "expected one AppStream metainfo file, found ${#metainfos[@]}"
metainfo="${metainfos[0]}"
for f in usr/bin/vexlor usr/share/applications/vexlor.desktop \
  usr/share/icons/hicolor/32x32/apps/vexlor.png usr/share/icons/hicolor/128x128/apps/vexlor.png; do
  [ -f "$stage/$f" ] || fail "the install lacks /$f"
done
[ -x "$stage/usr/bin/vexlor" ] || fail "/usr/bin/vexlor is not executable"
for size in 32x32 128x128; do
  got="$(png_size "$stage/usr/share/icons/hicolor/$size/apps/vexlor.png")"
  [ "$got" = "$size" ] || fail "the $size icon is $got"
done
for line in "Name=Vexlor" "Categories=Game;Utility;" "Icon=vexlor" "Exec=vexlor" \
  "StartupWMClass=vexlor"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
done
grep -qF '<launchable type="desktop-id">vexlor.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch vexlor.desktop"

# desktop-file-validate fails on errors only; warnings count here too (hints do not).
report="$(desktop-file-validate "$desktop")" || fail "desktop-file-validate: $report"
if grep -E "(error|warning):" <<<"$report"; then fail "desktop-file-validate complained"; fi
[ -z "$report" ] || echo "$report"
appstreamcli validate --no-net "$metainfo"

# --- Debian package --------------------------------------------------------------------
rm -f "$build"/vexlor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vexlor_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no vexlor_*.deb"
deb="$work/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"
chmod 644 "$deb"
echo "Contents of $(basename "$deb"):"
dpkg-deb -c "$deb"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libqt6widgets6 qt6-qpa-plugins fonts-liberation2 fonts-comic-neue xdg-utils; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "the package does not depend on $dep"
done

if dpkg-query -W -f='${Status}' vexlor 2>/dev/null | grep -q 'install ok installed'; then
  echo "note: a vexlor package was installed already; it is replaced and removed"
fi
installed_by_us=1
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg-query -W -f='${Status}' vexlor | grep -q 'install ok installed' || fail "vexlor did not install"
mapfile -t package_files < <(dpkg -L vexlor)
[ "$(command -v vexlor)" = /usr/bin/vexlor ] || fail "vexlor is not on PATH after the install"
# The install brings the window's faces and the mail link's opener.
for family in "Liberation Sans" "Comic Neue"; do
  fc-list : family | grep -qxF "$family" || fail "the install brings no \"$family\" face"
done
command -v xdg-email >/dev/null || fail "the install brings no xdg-email for the mail link"

# --- Start and quit through "Exit" -----------------------------------------------------
# Runs inside Xvfb as the ordinary user: starts the program, waits for its window,
# clicks "Exit", answers the question with Enter (Yes) and waits for the program to end.
drive() {
  local log="$HOME/vexlor.log" win="" box="" w
  "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 150); do
    win="$(xdotool search --onlyvisible --name '^Quillfex' 2>/dev/null | head -n 1)" || true
    [ -n "$win" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended before showing its window:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.2
  done
  if [ -z "$win" ]; then
    echo "no window of the program appeared within 30 s" >&2
    kill "$pid"
    return 1
  fi
  echo "window: \"$(xdotool getwindowname "$win")\""
  sleep 1
  local shown
  shown="$(xdotool search --onlyvisible --name '^Quillfex' 2>/dev/null | wc -l)"
  if [ "$shown" -ne 1 ]; then
    echo "$shown windows of the program are open at start, not one (a message box?)" >&2
    kill "$pid"
    return 1
  fi
  # The desktop entry's StartupWMClass names the window's class.
  if ! xdotool search --onlyvisible --classname '^vexlor$' | grep -qx "$win"; then
    echo "the window's class is not \"vexlor\"" >&2
    kill "$pid"
    return 1
  fi
  local height
  height="$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^HEIGHT=//p')"
  # "Exit" keeps its distance to the left and bottom edges: 456, 535, 99 x 25 in the
  # 559 x 570 client area.
  xdotool mousemove --window "$win" 505 $((height - 570 + 547)) click 1
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --name '^Quillfex' 2>/dev/null); do
      [ "$w" != "$win" ] && box="$w"
    done
    [ -n "$box" ] && break
    sleep 0.2
  done
  if [ -z "$box" ]; then
    echo "no question appeared within 10 s after clicking \"Exit\"" >&2
    kill "$pid"
    return 1
  fi
  echo "question: \"$(xdotool getwindowname "$box")\""
  xdotool windowfocus --sync "$box"
  xdotool key Return
  for _ in $(seq 75); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program still runs 15 s after \"Exit\" was answered with Yes" >&2
    kill "$pid"
    return 1
  fi
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || {
    echo "the program ended with status $rc:" >&2
    cat "$log" >&2
    return 1
  }
}

# Runs a command line as the ordinary user in a clean environment whose home is $1.
run_as_user() {
  local home="$1"
  shift
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  chown -R "$user:" "$home"
  (cd "$home" && runuser -u "$user" -- env -i HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c "$(declare -f drive); drive $(printf '%q ' "$@")")
}

# The installed program, started as its desktop entry says.
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/vexlor.desktop | head -n 1)"
exec_line="$(sed -E 's/ ?%[fFuUick]//g' <<<"$exec_line")"
home="$work/home-installed"
# shellcheck disable=SC2086 # the command line splits into words as in the entry
run_as_user "$home" $exec_line || fail "the installed program did not start and quit cleanly"
grep -q '^\[Editor\]' "$home/.config/Vexlor/Vexlor.ini" ||
  fail "the installed program left no settings in ~/.config/Vexlor/Vexlor.ini"
[ ! -e /usr/bin/Vexlor.ini ] || fail "the installed program wrote /usr/bin/Vexlor.ini"
echo "installed program: settings kept in the per-user folder"

# A portable copy in a folder of its own keeps its settings beside itself.
portable="$work/portable"
mkdir -p "$portable"
cp "$build/app/vexlor" "$portable/"
chown -R "$user:" "$portable"
home="$work/home-portable"
run_as_user "$home" "$portable/vexlor" || fail "the portable copy did not start and quit cleanly"
grep -q '^\[Editor\]' "$portable/Vexlor.ini" || fail "the portable copy left no Vexlor.ini beside itself"
[ ! -e "$home/.config/Vexlor" ] || fail "the portable copy wrote into the per-user folder"
echo "portable copy: settings kept beside the program"

# --- Removal ---------------------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq vexlor >/dev/null
installed_by_us=0
status="$(dpkg-query -W -f='${Status}' vexlor 2>/dev/null || true)"
case "$status" in
  "" | *not-installed) ;;
  *) fail "vexlor is left as \"$status\" after its removal" ;;
esac
for f in "${package_files[@]}"; do
  [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after the removal"
done
echo "60-package: the package installs, runs and removes cleanly"
