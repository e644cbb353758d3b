#!/usr/bin/env bash
# Sets everything up, builds and starts the game from the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j"$(nproc)" --target zarngolf >&2
exec ./build/zarngolf "$@"
