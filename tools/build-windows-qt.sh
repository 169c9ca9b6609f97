#!/usr/bin/env bash
# Builds the Qt the Windows program links against: Debian's own qt6-base
# source (the version of the installed host tools moc, rcc and uic),
# cross-compiled for 64-bit Windows with MinGW-w64. Only Core, Gui, Widgets,
# Test, the "windows" platform plugin and the "windowsvista" style; everything
# else is left out. The result lands in a cache folder outside the clone,
# keyed by the source version and by this recipe, and is reused when present.
#
#   tools/build-windows-qt.sh [--print-prefix | --cached]
#
#   (none)          builds the Qt when it is not in the cache yet; prints its folder
#   --print-prefix  prints the folder the Qt is (or would be) in, builds nothing
#   --cached        exits 0 when the Qt is in the cache, 1 when not
#
# VEXLOR_QT_CACHE  cache root (default /var/cache/vexlor, or ~/.cache/vexlor
#                  when that is not writable)
# VEXLOR_JOBS      parallel compile jobs (default: the number of cores)
#
# Downloads only from Debian's archive ("apt-get source"); adds a deb-src entry
# for this machine's Debian suite when none is present.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools 2>/dev/null || true)
if [[ -z $version ]]; then
  echo "build-windows-qt: qt6-base-dev-tools is not installed (tools/deps.d/build.txt)" >&2
  exit 1
fi

# Every choice that changes the result; its hash is part of the cache key.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_optimize_size=ON
  # Modules the window does not use.
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  # Third-party code from Qt's own tree, not from the (Linux) system.
  -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_ico=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_sessionmanager=OFF
  # Debian's source lacks wintab.h, which tablet input needs.
  -DFEATURE_tabletevent=OFF
  # The windows platform plugin of this version does not compile without
  # OpenGL: keep desktop OpenGL on.
  -DFEATURE_opengl=ON
  -DFEATURE_opengl_desktop=ON
)
# Qt 6.4 builds its DirectWrite font database into Gui only with Direct2D on,
# while the windows platform plugin asks for DirectWrite 3 alone: without
# Direct2D the plugin does not link. The plugin asks for both here.
fix_plugin='s/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/'
recipe=$(printf '%s\n' "${options[@]}" "$fix_plugin" | sha256sum | cut -c1-8)

cache=${VEXLOR_QT_CACHE:-}
if [[ -z $cache ]]; then
  cache=/var/cache/vexlor
  if ! mkdir -p "$cache" 2>/dev/null || [[ ! -w $cache ]]; then cache=${XDG_CACHE_HOME:-$HOME/.cache}/vexlor; fi
fi
prefix=$cache/qt6-mingw64/${version}-${recipe}
stamp=$prefix/.complete

case "${1:-}" in
  --print-prefix)
    echo "$prefix"
    exit 0
    ;;
  --cached)
    [[ -f $stamp ]]
    exit
    ;;
  "") ;;
  *)
    echo "usage: $0 [--print-prefix | --cached]" >&2
    exit 2
    ;;
esac

if [[ -f $stamp ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/qt6-mingw64"
# One build at a time per cache: a second caller waits and then finds it done.
exec 9>"$cache/qt6-mingw64/.lock"
flock 9
if [[ -f $stamp ]]; then
  echo "$prefix"
  exit 0
fi

jobs=${VEXLOR_JOBS:-$(nproc)}
work=$cache/qt6-mingw64/work-${version}-${recipe}
rm -rf "$work" "$prefix"
mkdir -p "$work"

log() { echo "build-windows-qt: $*" >&2; }

log "fetching Debian's qt6-base $version source"
if ! (cd "$work" && apt-get source --download-only "qt6-base=$version" >/dev/null 2>&1); then
  # No deb-src entry yet: add one for this machine's suite (and its updates).
  . /etc/os-release
  suite=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  log "adding deb-src entries for $suite"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: $suite $suite-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $sudo tee /etc/apt/sources.list.d/vexlor-deb-src.sources >/dev/null
  $sudo apt-get update -qq
  (cd "$work" && apt-get source --download-only "qt6-base=$version" >/dev/null)
fi
# apt-get checked the files against the archive's signed index.
(cd "$work" && dpkg-source --no-check -x ./*.dsc src >/dev/null 2>&1)
sed -i "$fix_plugin" "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp"

# The toolchain file stays with the result: Qt's own toolchain file
# (lib/cmake/Qt6/qt.toolchain.cmake, used by bin/qt-cmake) loads it.
mkdir -p "$prefix"
cat >"$prefix/mingw-toolchain.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

log "configuring (recipe $recipe)"
start=$(date +%s)
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log" 2>&1 ||
  {
    tail -40 "$work/configure.log" >&2
    exit 1
  }
log "compiling with $jobs jobs (log: $work/build.log)"
if ! cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1; then
  grep -m5 -B2 -A8 'error' "$work/build.log" >&2 || tail -40 "$work/build.log" >&2
  exit 1
fi
cmake --install "$work/build" >"$work/install.log" 2>&1
end=$(date +%s)
log "built in $((end - start)) s with $jobs jobs"
printf 'version=%s\nrecipe=%s\njobs=%s\nseconds=%s\n' "$version" "$recipe" "$jobs" "$((end - start))" >"$stamp"
rm -rf "$work"
echo "$prefix"
