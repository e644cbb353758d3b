#!/usr/bin/env bash
# Checks what an installation and the Debian package carry as Debian's and
# the desktop's own checkers do: lintian on the .deb CPack makes, mandoc on
# the installed manual page, appstreamcli on the installed AppStream data.
# Then that the package carries the licence and the changelog of the source
# tree, and that the manual page and the AppStream data are dated by the
# changelog and list the keys of the README.
#
#   package_test.sh CMAKE BUILD-DIR CPACK SOURCE-DIR
set -u
cmake=$1 build=$2 cpack=$3 source=$4
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=../window/common.sh
. "$here/../window/common.sh"

appstream_id=io.github.zarngolf.zarngolf

# appstream CHECK ARGS...: appstreamcli CHECK --no-net --pedantic ARGS must
# pass without a single remark, down to the pedantic ones.
appstream() {
  local check=$1
  shift
  appstreamcli "$check" --no-net --pedantic "$@" >"$work/appstream.log" 2>&1 &&
    ! grep -q '^ *[EWIP]: ' "$work/appstream.log" ||
    fail "appstreamcli $check $*: $(cat "$work/appstream.log")"
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
man=$prefix/share/man/man6/zarngolf.6.gz
metainfo=$prefix/share/metainfo/$appstream_id.metainfo.xml

# The manual page: compressed, and nothing for mandoc to remark on.
gzip -t "$man" 2>/dev/null || fail "$man is not a gzip file"
mandoc -T lint "$man" >"$work/mandoc.log" 2>&1 && [ ! -s "$work/mandoc.log" ] ||
  fail "mandoc -T lint: $(cat "$work/mandoc.log")"
say "mandoc: the manual page is clean"

# The AppStream data on its own, then with the desktop entry it launches.
appstream validate "$metainfo"
appstream validate-tree "$prefix"
say "appstreamcli: $appstream_id is valid, its desktop entry found"

# Dated by the newest changelog entry, whatever the day of the build.
signed=$(grep -m1 '^ -- ' "$source/dist/changelog")
released=$(date -u -d "${signed##*>  }" +%F) ||
  fail "no date on the changelog's newest entry: $signed"
version=$(sed -n '1s/^zarngolf (\([^)]*\)).*/\1/p' "$source/dist/changelog")
th=$(zcat "$man" | sed -n '1{s/^\.TH ZARNGOLF 6 \([^ ]*\) "zarngolf \([^"]*\)".*/\1 \2/p;q}')
[ "$th" = "$released $version" ] ||
  fail "the manual page is dated '$th', not '$released $version' as the changelog"
grep -q "<release version=\"$version\" date=\"$released\"/>" "$metainfo" ||
  fail "the AppStream data has no release $version of $released:" \
    "$(grep '<release ' "$metainfo")"

# The keys listed for software centres are the README's: every key named in
# a list item before its colon ("L, R: ...", "B or Enter: ...").
sed -n '/^<!-- keys -->$/,/^<!-- \/keys -->$/p' "$source/README.md" |
  sed -n '3,$s/^| \([^|]*[^ |]\) *|.*/\1/p' | LC_ALL=C sort -u >"$work/readme.keys"
[ -s "$work/readme.keys" ] || fail "no key table in README.md"
sed -n 's/^ *<li>\([^:<]*\):.*/\1/p' "$metainfo" | sed 's/, /\n/g; s/ or /\n/g' |
  LC_ALL=C sort -u >"$work/metainfo.keys"
diff "$work/readme.keys" "$work/metainfo.keys" >"$work/keys.diff" ||
  fail "the AppStream keys differ from the README's key table (< README, > AppStream):" \
    "$(cat "$work/keys.diff")"
say "dated $released, version $version; keys as in the README"

# The package, and Debian's checker on it. Errors and warnings fail; what it
# still says at level info is explained in docs/install.md.
make_deb "$cpack" "$build"
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
  fail "lintian on $(basename "$deb"): $(cat "$work/lintian.log" "$work/lintian.err")"
grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian: $(cat "$work/lintian.log")"
say "lintian: $(basename "$deb") has no errors or warnings" \
  "($(grep -c '^I: ' "$work/lintian.log") remarks at level info)"

# The package's copyright file is the LICENSE of the source tree.
root=$work/debroot
dpkg-deb -x "$deb" "$root"
copyright=$root/usr/share/doc/zarngolf/copyright
[ "$(head -n1 "$copyright")" = \
  'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  fail "the copyright file is not in the machine-readable format: $(head -n1 "$copyright")"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qx "Copyright: $holder" "$copyright" ||
  fail "the copyright file does not name '$holder' as LICENSE does"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" >"$work/license.txt"
sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' |
  sed -n '/^Permission is hereby granted/,$p' >"$work/copyright.txt"
[ -s "$work/license.txt" ] && cmp -s "$work/license.txt" "$work/copyright.txt" ||
  fail "the package's licence text is not LICENSE's:" \
    "$(diff "$work/license.txt" "$work/copyright.txt")"
cmp -s <(zcat "$root/usr/share/doc/zarngolf/changelog.gz") "$source/dist/changelog" ||
  fail "the package's changelog.gz is not dist/changelog"
say "copyright and changelog are the source tree's"

# Replay files: the type for shared-mime-info's trigger to take in, the
# desktop entry opening it, the AppStream data naming it.
type=application/x-zarngolf-replay
cmp -s "$root/usr/share/mime/packages/zarngolf.xml" "$source/dist/zarngolf-replay.xml" ||
  fail "the package has no usr/share/mime/packages/zarngolf.xml as dist/zarngolf-replay.xml"
grep -qx "MimeType=$type;" "$root/usr/share/applications/zarngolf.desktop" ||
  fail "the package's desktop entry does not open $type"
grep -q "<mediatype>$type</mediatype>" "$root/usr/share/metainfo/$appstream_id.metainfo.xml" ||
  fail "the package's AppStream data does not name $type"
say "the package knows replay files: $type"
