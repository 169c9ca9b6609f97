# The Windows ZIP: packed from the Windows build of 45-windows-window.sh,
# unpacked into a new Wine prefix, started there and closed
# (tools/windows-zip-check.sh). Runs only where that Qt for Windows is cached.
set -euo pipefail
. tools/windows-status.sh

if ! tools/build-windows-qt.sh --cached; then
  windows_status_not_run ZIP "no Qt for Windows in the cache (see the window check)"
  exit 0
fi
VEXLOR_JOBS="$(nproc)" tools/windows-zip-check.sh build/wine-window
windows_status_ran ZIP
