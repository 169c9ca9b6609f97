# The Windows check: the core and its tests cross-built for Windows and run
# under Wine (tools/wine-check.sh).
set -euo pipefail
VEXLOR_JOBS="$(nproc)" tools/wine-check.sh build/wine
