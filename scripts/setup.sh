#!/usr/bin/env bash
# Installs the Debian packages the build needs, then builds everything once.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  g++ cmake ninja-build pkg-config python3 binutils \
  libboost-dev libboost-filesystem-dev libboost-thread-dev libboost-system-dev \
  libarchive-dev libgtest-dev libgmock-dev libbenchmark-dev \
  clang-14 clang-format-14 libclang-rt-14-dev llvm-14-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release
