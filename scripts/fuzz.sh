#!/usr/bin/env bash
# The long fuzzing pass: builds tav2d with AddressSanitizer and UndefinedBehaviorSanitizer
# (tav2d_asan) beside the test build and runs the harness over generated inputs.
#   ./scripts/fuzz.sh [inputs (50000)] [seed (1000)]
# Every failing input is written to <build>/fuzz/findings as a case; keep it (with an "expect"
# line once it is mended) under tests/fuzz/regressions.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${TAV_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DTAV_CHECKED=ON -DTAV_TESTS=ON -DTAV_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target tav2d tav2d_asan tav_fuzz
scratch="${TMPDIR:-/tmp}/tav_fuzz_long"
"$build/tav_fuzz" fuzz --exe "$build/tav2d" --sanitized "$build/tav2d_asan" --runs "${1:-50000}" \
  --seed "${2:-1000}" --jobs "$(nproc)" --timeout 60 --findings "$build/fuzz/findings" --scratch "$scratch"
