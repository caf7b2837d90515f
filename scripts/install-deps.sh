#!/usr/bin/env bash
# Debian packages the build and the test checkers need. Idempotent and quiet when all are present.
set -euo pipefail
pkgs=(cmake ninja-build g++ libhdf5-dev zlib1g-dev libproj-dev proj-data libfmt-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev python3-numpy python3-h5py)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
