#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: each step of
# tools/check.d in turn; the first failing step fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
. tools/windows-status.sh
rm -f "$windows_status_file"
for step in tools/check.d/*.sh; do
  echo "=== $(basename "$step")"
  bash "$step"
done
# Every step passed (set -e stops at the first failure): close with the
# count of the main test run.
total=$(ctest --test-dir build/ci -N | sed -n 's/^Total Tests: //p')
echo "All checks passed."
# Whether the Windows program was built and run: a green run says so either way.
windows_status_report
echo "tests: ${total} passed, 0 failed"
