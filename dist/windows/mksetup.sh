#!/usr/bin/env bash
# The Windows installer of a game folder (dist/windows/setup.nsi):
#   mksetup.sh FOLDER VERSION ICON OUT.exe
# Its files are listed one by one in sorted order, to install and to
# remove, so that the installer is the same bytes from the same folder.
set -euo pipefail
folder=$(realpath "$1") version=$2 icon=$(realpath "$3") out=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")
lists=$(mktemp -d "${TMPDIR:-/tmp}/zarn-setup.XXXXXX")
trap 'rm -rf "$lists"' EXIT

files=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if grep -q '^images/Zarn\.cfg' <<<"$files"; then
  echo "mksetup.sh: $folder holds a handicap file; the installer is made from a fresh folder" >&2
  exit 1
fi
win() { tr / '\\' <<<"$1"; }
dir=none
while IFS= read -r f; do
  d=$(dirname "$f")
  if [ "$d" != "$dir" ]; then
    dir=$d
    if [ "$d" = . ]; then echo 'SetOutPath "$INSTDIR"'; else echo "SetOutPath \"\$INSTDIR\\$(win "$d")\""; fi
  fi
  echo "File \"$folder/$f\""
done <<<"$files" >"$lists/files.nsh"
{
  while IFS= read -r f; do echo "Delete \"\$INSTDIR\\$(win "$f")\""; done <<<"$files"
  # Folders deepest first; each goes only when empty.
  (cd "$folder" && find . -mindepth 1 -type d | sed 's|^\./||') | awk -F/ '{ print NF "\t" $0 }' |
    LC_ALL=C sort -k1,1nr -k2 | cut -f2- | while IFS= read -r d; do echo "RMDir \"\$INSTDIR\\$(win "$d")\""; done
} >"$lists/unfiles.nsh"

makensis -V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DICON=$icon" "-DOUTFILE=$out" \
  "-DFILES=$lists/files.nsh" "-DUNFILES=$lists/unfiles.nsh" "$here/setup.nsi" >&2
