#!/usr/bin/env bash
# Makes the release archive with CPack and checks its listing: every file of FILES_LIST is in
# it, and the headers in it are exactly those of HEADERS_LIST (internal headers stay out).
# release_archive_test.sh BUILD_DIR WORK_DIR FILES_LIST HEADERS_LIST
set -euo pipefail
build=$1 work=$2 files=$3 headers=$4
rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
archives=("$work"/Kestrave-*-win32.zip)
listing=$(cmake -E tar tf "${archives[0]}" | sed 's|^[^/]*/||' | LC_ALL=C sort)
missing=$(LC_ALL=C comm -23 <(LC_ALL=C sort "$files") <(echo "$listing"))
if [[ -n $missing ]]; then
  printf 'missing from %s:\n%s\n' "${archives[0]##*/}" "$missing" >&2
  exit 1
fi
in_archive=$(grep '^include/' <<<"$listing" | grep -v '/$' || true)
if [[ $in_archive != "$(LC_ALL=C sort "$headers")" ]]; then
  echo "headers in the archive differ from the public headers:" >&2
  diff <(LC_ALL=C sort "$headers") <(echo "$in_archive") >&2 || true
  exit 1
fi
echo "${archives[0]##*/}: $(wc -l <<<"$listing") entries, all expected files present"
