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
# Packages marked "no-service" bring a service that starts at once and at
# every boot (a game server); only their programs are wanted, so when this
# script installs one, its service is stopped and kept from starting.
no_service=()
for g in "${groups[@]}"; do
  while read -r pkg mark _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    wanted+=("$pkg")
    if [ "$mark" = no-service ]; then no_service+=("$pkg"); fi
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
for pkg in "${missing[@]}"; do
  for quiet in "${no_service[@]}"; do
    if [ "$pkg" != "$quiet" ]; then continue; fi
    if [ -d /run/systemd/system ]; then
      $sudo systemctl disable --now "$pkg.service" || true
    else
      $sudo update-rc.d "$pkg" disable >/dev/null 2>&1 || true
      $sudo invoke-rc.d "$pkg" stop >/dev/null 2>&1 || true
    fi
  done
done
