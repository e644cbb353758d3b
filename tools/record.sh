#!/usr/bin/env bash
# Records the replayed rounds again (tests/recordings/*/stdout, handicap and
# frames) after an intended change; read the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cmake -S . -B build >/dev/null
cmake --build build -j2 --target zarn_tests
ZARN_RECORD=1 build/tests/zarn_tests --gtest_filter='Rounds/Recorded.*'
git --no-pager diff --stat -- tests/recordings
