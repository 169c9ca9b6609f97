#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: each step of
# tools/check.d in turn; the first failing step fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
for step in tools/check.d/*.sh; do
  echo "=== $(basename "$step")"
  bash "$step"
done
echo "All checks passed."
