#!/usr/bin/env bash
# The whole-program benchmark in one command: builds a Release tav2d (with make_case, which writes
# the seiche basins) and a counting build's tav2d, then runs bench/program_bench.py on them: the
# seiche basin of 10^5 and 10^6 cells and the coupled_beach example at 1, 2, 4 and 8 threads,
# microseconds per step and cell, the speed-up and the synchronisation points per step.
# Arguments go to program_bench.py: --busy 8 takes the figures beside 8 one-thread runs (every
# core busy), --rounds 5 more rounds, --cases / --threads other settings. Without --busy the wave
# march of 316 x 316 points (wave_march_bench, 1 to 8 threads, the program's default wait) follows.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
jobs=$(nproc)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DTAV_TESTS=ON -DTAV_BENCH=ON >/dev/null
cmake --build build-bench -j "$jobs" --target tav2d make_case wave_march_bench
cmake -S . -B build-count -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DTAV_TESTS=OFF -DTAV_BENCH=OFF \
  -DTAV_SYNC_COUNT=ON >/dev/null
cmake --build build-count -j "$jobs" --target tav2d
mkdir -p "${TMPDIR:-/tmp}"
/usr/bin/python3 bench/program_bench.py --make-case build-bench/make_case --exe tav2d=build-bench/tav2d \
  --count-exe build-count/tav2d "$@"
case " $* " in
  *" --busy "*) ;;
  *)
    echo "load average (1 min) $(cut -d' ' -f1 /proc/loadavg) before the wave march"
    build-bench/wave_march_bench --benchmark_filter='BM_SpectralMarch/cells:99856/' ;;
esac
