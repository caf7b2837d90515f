#!/usr/bin/env bash
# Installs what is missing, builds the checked test build in parallel and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${TAV_TEST_BUILD:-build-test}
# A compiler cache, where the machine has one, lets several checkouts share their objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DTAV_CHECKED=ON -DTAV_TESTS=ON -DTAV_BENCH=ON >/dev/null
# The sanitized program is built too (the fuzzing tests run it): a change that breaks it shows here.
cmake --build "$build" -j "$(nproc)" --target all tav2d_asan
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900
