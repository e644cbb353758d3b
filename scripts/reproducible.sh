# shellcheck shell=bash
# The same bytes from the same commit (docs/release.md), sourced by the
# scripts that make what a player downloads:
#   repro_env                 the reference time and a fixed time zone,
#                             locale and umask for every tool run after it;
#   repro_tar_gz DIR TOP OUT  DIR/TOP as a .tar.gz;
#   repro_zip DIR TOP OUT     DIR/TOP as a .zip;
# both with their members sorted, owned by root, dated at the reference
# time, and with modes that say only who may write and what runs.

# The reference time: SOURCE_DATE_EPOCH when set, else the commit's. A
# source tarball carries its commit's time in dist/source-date-epoch (git
# archive writes it there); a clone asks git.
source_date_epoch() {
  local root=${1:-.} t
  if [ -n "${SOURCE_DATE_EPOCH-}" ]; then
    t=$SOURCE_DATE_EPOCH
  else
    t=$(cat "$root/dist/source-date-epoch" 2>/dev/null || true)
    [[ $t =~ ^[0-9]+$ ]] || t=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
  fi
  [[ $t =~ ^[0-9]+$ ]] || {
    echo "no reference time: set SOURCE_DATE_EPOCH, or build from a git clone or a source tarball" >&2
    return 1
  }
  echo "$t"
}

repro_env() {
  SOURCE_DATE_EPOCH=$(source_date_epoch .) || return 1
  export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
  umask 022
}

# Every file and folder under DIR/TOP dated at the reference time, and
# readable by all, writable by the owner, runnable where it was.
repro_files() {
  local dir=$1 top=$2
  chmod -R u+rwX,go=rX "$dir/$top"
  find "$dir/$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

repro_tar_gz() {
  local dir=$1 top=$2 out=$3
  : "${SOURCE_DATE_EPOCH:?}"
  repro_files "$dir" "$top"
  tar -C "$dir" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" --mode=u+rwX,go=rX -cf - "$top" | gzip -9n >"$out"
}

# zip keeps a member's time as the local time of day: under UTC it is the
# reference time itself. -X leaves out the owners and the other clocks.
repro_zip() {
  local dir=$1 top=$2 out=$3
  : "${SOURCE_DATE_EPOCH:?}"
  repro_files "$dir" "$top"
  rm -f "$out"
  out=$(realpath -m "$out")
  (cd "$dir" && find "$top" -print | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$out")
}
