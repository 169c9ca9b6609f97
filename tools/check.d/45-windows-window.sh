# The Windows program: the whole program and its window tests built for
# Windows against a Qt cross-built from Debian's sources, run under Wine
# (tools/windows-window-check.sh). That Qt is built once into a cache outside
# the clone (tools/build-windows-qt.sh) and reused from there. Without it in
# the cache, it is built here when the machine's cores make that fit in the
# run; otherwise this check says loudly that it did not run, and so do the
# last lines of tools/test.sh.
#
# VEXLOR_WINDOWS_QT=build builds the missing Qt whatever the cores,
# VEXLOR_WINDOWS_QT=skip never builds it.
set -euo pipefail
. tools/windows-status.sh

if tools/build-windows-qt.sh --cached; then
  echo "Qt for Windows: cached in $(tools/build-windows-qt.sh --print-prefix)"
else
  cores=$(nproc)
  # Qt's build, measured from a clean cache: 9 min 48 s on 8 quiet cores
  # (68 minutes of processor time) and 42 min 27 s on 2 cores (74 minutes).
  # Built only where it leaves the run well inside its 90 minutes: 3 cores
  # or more.
  minutes=$((74 / cores + 3))
  case "${VEXLOR_WINDOWS_QT:-auto}" in
    build) build=1 ;;
    skip) build=0 ;;
    *) build=$((minutes <= 30)) ;;
  esac
  if [[ $build -eq 0 ]]; then
    windows_status_not_run window "no Qt for Windows in the cache, and building it here would take about" \
      "$minutes minutes on $cores cores; build it first with tools/build-windows-qt.sh (cached in" \
      "$(dirname "$(dirname "$(tools/build-windows-qt.sh --print-prefix)")"))"
    exit 0
  fi
  echo "Qt for Windows: not in the cache; building it (about $minutes minutes on $cores cores)"
fi
VEXLOR_JOBS="$(nproc)" tools/windows-window-check.sh build/wine-window
failing=$(cat build/wine-window/window-tests-failing.count)
if [[ $failing -gt 0 ]]; then
  windows_status_ran window "but $failing window tests still fail under Wine (tools/wine/window-tests-failing.txt)"
else
  windows_status_ran window
fi
