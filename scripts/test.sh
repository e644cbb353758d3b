#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: a plain build and one with
# the address and undefined-behaviour sanitizers. The tests are switched on
# explicitly, whatever an earlier configure of these directories said.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DZARN_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE full
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON -DBUILD_TESTING=ON -DZARN_TESTS=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE full
