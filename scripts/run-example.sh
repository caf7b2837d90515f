#!/usr/bin/env bash
# Installs what is missing, builds tav2d and runs a shipped example in a scratch copy.
# Usage: scripts/run-example.sh [example-name]   (default: lake_at_rest)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
name=${1:-lake_at_rest}
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_TESTS=OFF -DTAV_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target tav2d
out="$root/build/examples/$name"
rm -rf "$out"; mkdir -p "$out"
cp -r "examples/$name/." "$out/"
cd "$out"
input=$( (ls *.tavcards *.sim 2>/dev/null || true) | head -n 1)
if [ -z "$input" ]; then
  echo "examples/$name holds no .tavcards or .sim file" >&2
  exit 1
fi
"$root/build/tav2d" "$input" </dev/null
echo
# The example's own account of itself: the comment lines that open its control file.
sed -n '/^!/!q; s/^! \{0,1\}//p' "$input"
echo
echo "Example '$name' finished. Results and the diagnostic log are in:"
echo "  $out  (log: $out/TAV_DIAG.txt)"
