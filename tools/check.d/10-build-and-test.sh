# The normal build, warnings as errors, and every test through ctest.
set -euo pipefail
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLOR_WERROR=ON >/dev/null
cmake --build build/ci
ctest --test-dir build/ci --output-on-failure -j "$(nproc)" --timeout 300
