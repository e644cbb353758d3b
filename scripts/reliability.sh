#!/usr/bin/env bash
# The reliability runs at full size: many rounds in one process, a million
# random events, and a store of the handicap killed after each of its steps. The
# default test run (scripts/test.sh) has the same tests at quick sizes.
#
#   scripts/reliability.sh [--build plain|sanitize|both] [--rounds N]
#                          [--events N] [--seed N] [--dir DIR]
#
# The plain build goes to DIR (build), the sanitizer build to DIR-asan. Sizes
# default to 1000 rounds and 1000000 events; the variables
# ZARN_ROUNDS, ZARN_EVENTS and ZARN_SEED set them too. Each run
# prints its figures on lines that start with "reliability:".
set -euo pipefail
cd "$(dirname "$0")/.."

build=both
dir=build
while [ $# -gt 0 ]; do
  case "$1" in
  --build) build=$2 ;;
  --rounds) export ZARN_ROUNDS=$2 ;;
  --events) export ZARN_EVENTS=$2 ;;
  --seed) export ZARN_SEED=$2 ;;
  --dir) dir=$2 ;;
  *)
    sed -n '2,12p' "$0" >&2
    exit 2
    ;;
  esac
  shift 2
done

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs=$(nproc)

run() { # build directory, then cmake options
  local to=$1
  shift
  cmake -S . -B "$to" "$@" >/dev/null
  cmake --build "$to" -j"$jobs" >/dev/null
  local start=$SECONDS log="$to/reliability.log"
  # One at a time, so that each run's memory figures are its own.
  if ! ctest --test-dir "$to" -L full --verbose >"$log" 2>&1; then
    grep -E 'Failure|Which is|FAILED|ERROR' "$log" | head -40 >&2
    echo "reliability: FAILED in $to; the whole output is in $log" >&2
    return 1
  fi
  grep -o 'reliability: .*' "$log"
  echo "reliability: $to took $((SECONDS - start)) s"
}

case "$build" in
plain | both) run "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
esac
case "$build" in
sanitize | both) run "$dir-asan" -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON ;;
esac
