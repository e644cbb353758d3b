#!/usr/bin/env bash
# Runs a command with the load of a build beside it, to prove that its checks
# hold on a busy machine (docs/reliability.md):
#   bash scripts/busy.sh COMMAND [ARG...]
# Debian's stress-ng keeps hogs on the cores, the memory and the disk
# (--cpu 4 --vm 2 --vm-bytes 512M --hdd 1, or ZARN_BUSY="its options") for
# as long as the command runs, and ends them after, however the command
# ends. The command's exit status is this script's; its time goes to
# standard error.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2 && exit 2; }
bash "$(dirname "$0")/apt-install.sh" stress-ng
read -r -a load <<<"${ZARN_BUSY:---cpu 4 --vm 2 --vm-bytes 512M --hdd 1}"
# The disk hog writes its files where the command works, not in memory.
scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/zarn-busy.XXXXXX")
# Its own process group, so that ending it ends every hog it started.
setsid stress-ng "${load[@]}" --temp-path "$scratch" --timeout 0 --quiet </dev/null >"$scratch/stress.log" 2>&1 &
hog=$!
stop() {
  kill -TERM -- "-$hog" 2>/dev/null || true
  wait "$hog" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 130' INT TERM HUP
# The hogs are up before the command starts.
for _ in $(seq 100); do
  [ "$(pgrep -c -g "$hog" 2>/dev/null || echo 0)" -gt 1 ] && break
  kill -0 "$hog" 2>/dev/null || { cat "$scratch/stress.log" >&2 && echo "busy.sh: stress-ng did not start" >&2 && exit 1; }
  sleep 0.1
done
echo "busy.sh: stress-ng ${load[*]} beside: $*" >&2
start=$SECONDS
status=0
"$@" || status=$?
echo "busy.sh: '$*' ended with status $status after $((SECONDS - start)) s under load" >&2
exit "$status"
