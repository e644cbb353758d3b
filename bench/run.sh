#!/usr/bin/env bash
# Measures zarngolf's performance figures and prints them beside their
# targets and baselines:
#   - Google Benchmark, headless (SDL's dummy video driver): a hole generated
#     and rendered, update_display, a 27-character line, a nine-hole round;
#   - on a real display (Xvfb): CPU while the splash screen waits, beside a
#     bare SDL program that polls without pause; the power meter's pacing;
#     start-up to the first presented frame and peak resident memory, beside
#     a bare SDL program that opens the same window and presents once;
#   - the power meter headless, where nothing is paced.
#
# Usage: bench/run.sh [RUNS]   RUNS: launches per program for start-up and
#                              memory (default 20); medians are reported.
# Configures a Release build with ZARN_BENCH=ON in build-bench/. Results also
# go to build-bench/bench-results/. Nothing here is a pass/fail test: a
# "miss" is reported, and the script still exits 0 once everything ran.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-20}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# --- What this needs beyond the test set-up ----------------------------------
pkgs=(g++ cmake make pkg-config libsdl1.2-compat-dev libgtest-dev libgmock-dev
      libbenchmark-dev xvfb xauth time)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# --- Build --------------------------------------------------------------------
build=$root/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARN_BENCH=ON >&2
cmake --build "$build" -j"$(nproc)" --target zarngolf zarn_bench zarn_first_frame \
  bare_first_frame bare_busy_poll zarn_meter zarn_launch zarn_bench_rounds >&2
bin=$build/bench
out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"

median() { sort -g | awk '{v[NR] = $1} END {
  if (NR == 0) { print "nan"; exit }
  if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- Google Benchmark, headless -------------------------------------------------
echo "== Google Benchmark (SDL_VIDEODRIVER=dummy)" >&2
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/zarn_bench" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/gbench.csv" --benchmark_out_format=csv >&2
# Median of the repetitions, in milliseconds.
gb() {
  awk -F, -v n="\"$1_median\"" -v col="${2:-3}" '$1 == n {
    t = $col; u = $5
    if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
    printf "%.4f\n", t }' "${3:-$out/gbench.csv}"
}
gb_hole=$(gb BM_GenerateAndRenderHole)
gb_update=$(gb BM_UpdateDisplay)
gb_text=$(gb BM_DrawString27)
gb_round=$(gb BM_NineHoleRound)
gb_round_cpu=$(gb BM_NineHoleRound 4)
gb_start=$(gb BM_StartAndClose)
# --rounds over a thousand kept runs.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/zarn_bench_rounds" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/gbench-rounds.csv" --benchmark_out_format=csv >&2
gb_rounds=$(gb BM_RoundsCommand1000 3 "$out/gbench-rounds.csv")
gb_rounds_read=$(gb BM_RoundsRead1000 3 "$out/gbench-rounds.csv")

# --- A real display -------------------------------------------------------------
echo "== Xvfb" >&2
dispfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$dispfile" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$dispfile"' EXIT
for _ in $(seq 100); do [ -s "$dispfile" ] && break; sleep 0.1; done
[ -s "$dispfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dispfile")"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER

# Idle: the game waits at its splash screen; the bare program busy-polls.
for _ in 1 2 3; do
  "$bin/zarn_launch" cpu 2 5 -- "$build/zarngolf" 2>/dev/null | awk '/^cpu_percent/ {print $2}' >>"$out/idle_game"
  "$bin/zarn_launch" cpu 2 5 -- "$bin/bare_busy_poll" 2>/dev/null | awk '/^cpu_percent/ {print $2}' >>"$out/idle_busy"
done
idle_game=$(median <"$out/idle_game")
idle_busy=$(median <"$out/idle_busy")

# The power meter: five full swings on the display, five headless.
"$bin/zarn_meter" 5 "$root" >"$out/meter_x11.txt" 2>&1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/zarn_meter" 5 "$root" >"$out/meter_dummy.txt" 2>&1
meter() { awk -v k="$2" '/^swing/ { for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$1" | median; }
meter_x11_total=$(meter "$out/meter_x11.txt" total_ms)
meter_x11_mean=$(meter "$out/meter_x11.txt" mean_interval_ms)
meter_dummy_total=$(meter "$out/meter_dummy.txt" total_ms)
meter_dummy_mean=$(meter "$out/meter_dummy.txt" mean_interval_ms)

# Start-up to the first presented frame, and peak RSS of a run that ends
# right after it; the two programs take turns, $runs launches each.
for _ in $(seq "$runs"); do
  "$bin/zarn_launch" first-frame -- "$bin/zarn_first_frame" 2>/dev/null | awk '/^first_frame_ms/ {print $2}' >>"$out/start_game"
  "$bin/zarn_launch" first-frame -- "$bin/bare_first_frame" 2>/dev/null | awk '/^first_frame_ms/ {print $2}' >>"$out/start_bare"
  # The bare program again, with the window at the game's size (three times).
  SDL12COMPAT_WINDOW_SCALING=3 SDL12COMPAT_SCALE_METHOD=nearest \
    "$bin/zarn_launch" first-frame -- "$bin/bare_first_frame" 2>/dev/null | awk '/^first_frame_ms/ {print $2}' >>"$out/start_bare3"
done
for _ in $(seq "$runs"); do
  /usr/bin/time -f %M -o "$out/rss.tmp" "$bin/zarn_first_frame" >/dev/null 2>&1
  cat "$out/rss.tmp" >>"$out/rss_game"
  /usr/bin/time -f %M -o "$out/rss.tmp" "$bin/bare_first_frame" >/dev/null 2>&1
  cat "$out/rss.tmp" >>"$out/rss_bare"
done
rm -f "$out/rss.tmp"
start_game=$(median <"$out/start_game")
start_game_min=$(sort -g "$out/start_game" | head -n1)
start_bare_min=$(sort -g "$out/start_bare" | head -n1)
start_bare3=$(median <"$out/start_bare3")
start_bare=$(median <"$out/start_bare")
rss_game=$(median <"$out/rss_game")
rss_bare=$(median <"$out/rss_bare")

# --- The table --------------------------------------------------------------------
{
  echo "zarngolf performance, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)," \
       "$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)," \
       "load average $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
  echo
  awk -v hole="$gb_hole" -v update="$gb_update" -v text="$gb_text" \
      -v round="$gb_round" -v round_cpu="$gb_round_cpu" -v start="$gb_start" \
      -v rounds="$gb_rounds" -v rounds_read="$gb_rounds_read" \
      -v idle="$idle_game" -v busy="$idle_busy" \
      -v mx="$meter_x11_total" -v mxm="$meter_x11_mean" \
      -v md="$meter_dummy_total" -v mdm="$meter_dummy_mean" \
      -v sg="$start_game" -v sb="$start_bare" -v sgm="$start_game_min" -v sbm="$start_bare_min" -v sb3="$start_bare3" -v rg="$rss_game" -v rb="$rss_bare" \
      -v runs="$runs" '
  function row(f, v, t, b, r, ok) {
    printf "%-48s %-14s %-18s %-20s %-8s %s\n", f, v, t, b, r, ok
  }
  function verdict(c) { return c ? "pass" : "MISS" }
  BEGIN {
    row("figure", "measured", "target", "baseline", "ratio", "")
    row("hole generated + rendered (headless)", sprintf("%.3f ms", hole), "-", "-", "-", "")
    row("update_display (headless)", sprintf("%.3f ms", update), "-", "-", "-", "")
    row("draw_string, 27 characters (headless)", sprintf("%.4f ms", text), "-", "-", "-", "")
    row("start and close at the splash (headless)", sprintf("%.2f ms", start), "-", "-", "-", "")
    row("nine-hole round (headless)", sprintf("%.1f ms", round), "<= 50 ms", "-",
        sprintf("%.2f", round / 50), verdict(round <= 50))
    row("nine-hole round, CPU time (headless)", sprintf("%.1f ms", round_cpu), "-", "-", "-", "")
    row("CPU at the splash screen (Xvfb)", sprintf("%.2f %%", idle), "<= 2 %", sprintf("busy poll %.1f %%", busy),
        sprintf("%.3f", idle / busy), verdict(idle <= 2))
    paced = 80 * 1000 / 60
    row("meter, 80 frames (Xvfb)", sprintf("%.1f ms", mx), "1333.3 ms +- 3 %", "80/60 s",
        sprintf("%.4f", mx / paced), verdict(mx >= paced * 0.97 && mx <= paced * 1.03))
    row("meter, mean frame interval (Xvfb)", sprintf("%.3f ms", mxm), "16.667 ms", "-", sprintf("%.4f", mxm / (1000 / 60)), "")
    row("meter, 80 frames (dummy)", sprintf("%.1f ms", md), "unpaced", "80/60 s",
        sprintf("%.4f", md / paced), verdict(mdm < 1000 / 120))
    row("meter, mean frame interval (dummy)", sprintf("%.3f ms", mdm), "< 8.333 ms", "-", "-", "")
    row("start-up to first splash (Xvfb, median of " runs ")", sprintf("%.1f ms", sg), "<= 1.2 x bare",
        sprintf("bare %.1f ms", sb), sprintf("%.3f", sg / sb), verdict(sg <= 1.2 * sb))
    row("start-up, beside a bare 3x window (Xvfb)", sprintf("%.1f ms", sg), "-",
        sprintf("bare 3x %.1f ms", sb3), sprintf("%.3f", sg / sb3), "")
    row("start-up, fastest of " runs " (Xvfb)", sprintf("%.1f ms", sgm), "-",
        sprintf("bare %.1f ms", sbm), sprintf("%.3f", sgm / sbm), "")
    row("peak RSS to first splash (median of " runs ")", sprintf("%d KiB", rg), "<= 1.15 x bare",
        sprintf("bare %d KiB", rb), sprintf("%.3f", rg / rb), verdict(rg <= 1.15 * rb))
    row("zarngolf --rounds, 1000 kept runs", sprintf("%.1f ms", rounds), "<= 1000 ms", "-",
        sprintf("%.3f", rounds / 1000), verdict(rounds <= 1000))
    row("the list alone, 1000 kept runs", sprintf("%.2f ms", rounds_read), "-", "-", "-", "")
  }'
} | tee "$out/table.txt"
