#!/usr/bin/env bash
# Installs the Debian packages named in tools/deps.d/<group>.txt that are missing.
# Usage: tools/install-deps.sh GROUP...   (all groups when none is given)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  for f in "$here"/deps.d/*.txt; do groups+=("$(basename "$f" .txt)"); done
fi
wanted=()
for g in "${groups[@]}"; do
  while read -r pkg _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    wanted+=("$pkg")
  done < "$here/deps.d/$g.txt"
done
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
