# The core's tests again, built with clang and AddressSanitizer + UBSan.
set -euo pipefail
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVEXLOR_GUI=OFF -DVEXLOR_BENCH=OFF -DVEXLOR_SANITIZE=ON -DVEXLOR_WERROR=ON >/dev/null
cmake --build build/asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$(nproc)" --timeout 300
