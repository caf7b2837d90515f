#!/usr/bin/env bash
# The long fuzzing pass: builds tav2d with AddressSanitizer and UndefinedBehaviorSanitizer
# (tav2d_asan) and the harness beside the test build (not the plain tav2d, which the pass does not
# run), checks that the valid run of every surface still runs to its end, and runs the harness
# over generated inputs.
#   ./scripts/fuzz.sh [inputs (50000)] [seed (1000)]
# TAV_FUZZ_JOBS sets how many runs (and compilations) go at once (all cores by default); on a
# shared machine run it under nice. A long pass may be split into passes of other seeds whose
# counts add up; TAV_FUZZ_BUDGET (seconds) ends a pass early, with its summary. Every failing
# input is written to <build>/fuzz/findings as a case; keep it (with an "expect" line once it is
# mended) under tests/fuzz/regressions. TAV_FUZZ_KIND runs the inputs of one kind only (a name of
# the summary, such as "second run"); the summary gives the runs and outcomes per kind and the
# pass's rate.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${TAV_TEST_BUILD:-build-test}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DTAV_CHECKED=ON -DTAV_TESTS=ON -DTAV_BENCH=ON >/dev/null
jobs=${TAV_FUZZ_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target tav2d_asan tav_fuzz
scratch="${TMPDIR:-/tmp}/tav_fuzz_long"
exes=(--exe "$build/tav2d" --sanitized "$build/tav2d_asan")
# A plain tav2d newer than the sanitized one would take its place: the pass is the sanitized one.
if [[ -e "$build/tav2d" && "$build/tav2d" -nt "$build/tav2d_asan" ]]; then exes=(--exe "$build/tav2d_asan"); fi
"$build/tav_fuzz" valid "${exes[@]}" --runs 130 --jobs "$jobs" --timeout 120 --scratch "$scratch"
"$build/tav_fuzz" fuzz "${exes[@]}" --runs "${1:-50000}" --seed "${2:-1000}" --jobs "$jobs" --timeout 60 \
  ${TAV_FUZZ_BUDGET:+--budget "$TAV_FUZZ_BUDGET"} ${TAV_FUZZ_KIND:+--kind "$TAV_FUZZ_KIND"} \
  --findings "$build/fuzz/findings" --scratch "$scratch"
