#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer (docs/reliability.md).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target SECONDS (60) in turn
#   scripts/fuzz.sh --list                  the targets, one a line
#   scripts/fuzz.sh --coverage [TARGET...]  line coverage of each reader by
#                                           its corpus (llvm-cov)
#
# Installs clang and its fuzzer library, builds the targets into
# build-fuzz/ (ZARN_FUZZ_DIR sets another folder) and runs each on its corpus
# (fuzz/corpus/NAME/, read only; what the fuzzer adds goes to
# build-fuzz/corpus/NAME/ and is kept for the next run) with its dictionary
# (fuzz/NAME.dict), inputs of up to 4096 bytes (larger seeds are cut; the
# test suite replays them whole). Prints per target the executions a second,
# the corpus and the coverage reached; an input that crashed, leaked, hung
# for more than 10 s (ZARN_FUZZ_TIMEOUT seconds: libFuzzer counts wall time,
# so a long run at a low priority beside other work wants more; an input
# merely slowed by the machine is no failure) or took more than 2 GB is kept
# under
# build-fuzz/crashes/NAME/ and shown. Exit status 1 when any target failed.
#
# A crash is replayed with its target alone:
#   build-fuzz/fuzz/zarn_fuzz_NAME build-fuzz/crashes/NAME/crash-...
# Once it is mended, the input goes into fuzz/corpus/NAME/, where the test
# suite replays it (CTest's fuzz_NAME).
# The whole script is read before any of it runs: it may be edited, or
# checked out anew, while a long run is going.
{
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Every fuzz/NAME.cpp but the shared files.cpp whose reader is there: the
# files its "// Reads:" lines name (fuzz/CMakeLists.txt leaves out the same).
targets() {
  for f in fuzz/*.cpp; do
    [ "$f" != fuzz/files.cpp ] || continue
    local here=1
    for r in $(sed -n 's|^// Reads: \([^ ]*\).*|\1|p' "$f"); do
      [ -f "$r" ] || here=0
    done
    [ $here = 0 ] || basename "$f" .cpp
  done
}

if [ "${1:-}" = --list ]; then
  targets
  exit 0
fi
mode=fuzz
seconds=60
if [ "${1:-}" = --coverage ]; then
  mode=coverage
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=$(targets)
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || mapfile -t chosen <<<"$all"
for t in "${chosen[@]}"; do
  grep -qx "$t" <<<"$all" || {
    echo "fuzz.sh: no target '$t' (scripts/fuzz.sh --list)" >&2
    exit 2
  }
done

bash scripts/deps.sh
bash scripts/apt-install.sh clang libclang-rt-14-dev llvm
jobs=$(nproc)
timeout=${ZARN_FUZZ_TIMEOUT:-10}
out=${ZARN_FUZZ_DIR:-build-fuzz}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ $mode = coverage ]; then
  # The plain driver over each corpus, built by clang with coverage mapping.
  cov=$out/coverage
  CC=clang CXX=clang++ cmake -S . -B "$cov" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARN_TESTS=ON -DZARN_DIST=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping -fcoverage-compilation-dir=$root" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
  cmake --build "$cov" -j"$jobs" --target "${chosen[@]/#/zarn_replay_}" \
    >/dev/null
  for t in "${chosen[@]}"; do
    bin=$cov/fuzz/zarn_replay_$t
    rm -f "$cov/$t".prof*
    LLVM_PROFILE_FILE="$cov/$t.profraw" SDL_VIDEODRIVER=dummy \
      "$bin" "$root/fuzz/corpus/$t" >/dev/null 2>&1
    llvm-profdata merge -o "$cov/$t.profdata" "$cov/$t.profraw"
    echo "== $t ($(find "fuzz/corpus/$t" -type f | wc -l) inputs)"
    # The reader's functions, named in the target's "Reads:" lines: each
    # line of them that runs, and those the corpus never reached.
    # A file's functions may take more than one line, each "// Reads: FILE
    # FUNCTION...".
    sed -n 's|^// Reads: ||p' "fuzz/$t.cpp" |
      awk '{ f = $1; $1 = ""; if (!(f in funcs)) order[n++] = f; funcs[f] = funcs[f] $0 }
           END { for (i = 0; i < n; i++) print order[i] funcs[order[i]] }' |
      while read -r file funcs; do
      regex=$(sed -E 's/([^ ]+)/(^|[0-9])\1([^0-9_]|$)/g; s/ /|/g' <<<"$funcs")
      llvm-cov show -instr-profile="$cov/$t.profdata" "$bin" \
        -name-regex="$regex" |
        awk -v file="$file" '
          # Each function begins "NAME:", or "FILE:NAME:" when it is the
          # file'"'"'s own (an anonymous namespace): one of the same name in
          # another file is not this reader.
          /^[^ |]+:$/ {
            here = 1
            if (split($0, h, ":") == 3) {
              n = length(h[1]); m = length(file)
              here = n <= m ? substr(file, m - n + 1) == h[1] \
                            : substr(h[1], n - m + 1) == file
            }
            next
          }
          here && /^ *[0-9]+\| *[0-9.]+[kMGT]?\|/ {
            split($0, f, "|"); line = f[1] + 0; n = f[2]; gsub(/ /, "", n)
            if (!(line in ran)) ran[line] = 0
            if (n != "0") ran[line] = 1
          }
          END {
            total = 0; missed = 0; list = ""
            for (l in ran) if (l + 0 > last + 0) last = l + 0
            for (l = 1; l <= last; l++)
              if (l in ran) { total++; if (!ran[l]) { missed++; list = list " " l } }
            printf "  %-32s %4d lines, %4d reached (%.1f %%)", file, total,
              total - missed, total ? 100 * (total - missed) / total : 0
            if (missed) printf "; unreached lines:%s", list
            printf "\n"
          }'
    done
  done
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARN_FUZZ=ON >/dev/null
cmake --build "$out" -j"$jobs" --target "${chosen[@]/#/zarn_fuzz_}" >/dev/null

failed=0
summary=()
for t in "${chosen[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  log=$out/crashes/$t/last.log
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  echo "== $t: ${seconds} s" >&2
  touch "$out/crashes/$t/.started"
  status=0
  # Absolute paths: some targets work in a folder of their own.
  SDL_VIDEODRIVER=dummy "$out/fuzz/zarn_fuzz_$t" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=4096 -timeout="$timeout" \
    -report_slow_units="$timeout" -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$t/" \
    "$out/corpus/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
  line=$(printf '%-14s %8s exec/s  %9s runs  corpus %-12s coverage %s edges' \
    "$t" "$(stat average_exec_per_sec)" "$(stat number_of_executed_units)" \
    "${corp:-?}" "${cov:-?}")
  crashes=$(find "$out/crashes/$t" -type f -newer "$out/crashes/$t/.started" \
    ! -name last.log)
  if [ $status -ne 0 ] || [ -n "$crashes" ]; then
    failed=1
    line+="  FAILED (status $status)"
    echo "$line" >&2
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$log" |
      head -8 >&2 || true
    for c in $crashes; do
      echo "input $c:" >&2
      od -A d -c "$c" | head -8 >&2
      # Once more with the target's own words (the run above silenced them).
      echo "replayed:" >&2
      SDL_VIDEODRIVER=dummy "$out/fuzz/zarn_fuzz_$t" -timeout="$timeout" \
        -rss_limit_mb=2048 -malloc_limit_mb=2048 "$c" 2>&1 |
        grep -E 'check failed|ERROR|SUMMARY|runtime error|  #[0-9] ' |
        head -12 >&2 || true
    done
    echo "whole log: $log" >&2
  fi
  summary+=("$line")
done

echo
printf '%s\n' "${summary[@]}"
if [ $failed -ne 0 ]; then
  echo "fuzz.sh: a target failed; its inputs are under $out/crashes/" >&2
  exit 1
fi
exit
}
