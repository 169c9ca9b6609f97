# A short run of every libFuzzer harness (reader robustness and write-back
# properties of the game-file readers and writers, and the robustness of
# the Steam key-value reader of game discovery and of the zip archive reader).
set -euo pipefail
VEXLOR_FUZZ_BUILD=build/fuzz-smoke tools/fuzz.sh 20
