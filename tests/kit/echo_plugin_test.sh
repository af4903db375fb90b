#!/usr/bin/env bash
# The kit as an author meets it: the release archive is made and put in a fresh folder, and the
# steps of docs/plugin-authors.md as the archive carries it run there as written: every
# command block after a "<!-- kit test" line, in order, in one shell, with KIT the unpacked
# folder and <version> the project's version (the first plug-in, its exploration, its events
# on many threads and its bounded costs). HOME is a folder of the test's, so the Wine
# prefix the guide names is made fresh. Then the DLL's exports are checked, hostsim's
# temporary folder must be gone, and every installed header compiles on its own against the
# package of the project's version.
# echo_plugin_test.sh BUILD_DIR WORK_DIR OBJDUMP VERSION
set -euo pipefail
build=$1 work=$2 objdump=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/author" "$work/home"
cpack --config "$build/CPackConfig.cmake" -B "$work/release" >/dev/null
archive=Kestrave-$version-win32.zip
cp "$work/release/$archive" "$work/author/"
kit=$work/author/Kestrave-$version-win32
export HOME=$work/home

# The marked blocks: indented lines right after the marker, their common indent removed.
unzip -p "$work/author/$archive" "Kestrave-$version-win32/docs/plugin-authors.md" |
  awk -v kit="$kit" -v version="$version" '
    /<!-- kit test/ { take = 1; indent = -1; next }
    take && /^    +[^ ]/ {
      if (indent < 0) { match($0, /^ +/); indent = RLENGTH }
      line = substr($0, indent + 1)
      gsub(/<version>/, version, line)
      gsub(/KIT/, kit, line)
      print line
      next
    }
    take { take = 0; print "" }
  ' >"$work/steps.sh"
if [[ $(grep -c . "$work/steps.sh") -lt 5 ]]; then
  echo "the guide's marked steps are missing:" >&2
  cat "$work/steps.sh" >&2
  exit 1
fi
(cd "$work/author" && bash -euo pipefail "$work/steps.sh") >"$work/steps.log" 2>&1 || {
  echo "a step of the guide failed:" >&2
  cat "$work/steps.sh" "$work/steps.log" >&2
  exit 1
}
# The example's scenario, the exploration, the threaded scenario and the bounded costs, as
# the guide shows them.
for line in 'hostsim: PASS, all 5 expectations met' \
    'hostsim: explored 1000 events in .* s (seed 1), 2 operations called: no fault' \
    '  ok: 发送群消息 called 400 times' \
    "  ok: the plug-in's heap grew by 0 bytes over 320 events, .*" \
    'hostsim: PASS, all 2 expectations met'; do
  grep -qx -- "$line" "$work/steps.log" || {
    echo "hostsim did not print as the guide says: $line" >&2
    cat "$work/steps.log" >&2
    exit 1
  }
done

dll=$work/author/my-plugin/build/EchoPlugin.dll
exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' |
          iconv -f GBK -t UTF-8 | LC_ALL=C sort | tr '\n' ' ')
if [[ $exports != "_OnGroup _OnPrivate 初始化 " ]]; then
  echo "EchoPlugin.dll exports: $exports" >&2
  exit 1
fi
left=$(find "$HOME/.kestrave-wine/drive_c/users" -ipath '*/temp/hostsim*' 2>/dev/null || true)
if [[ -n $left ]]; then
  printf 'hostsim left its temporary folder behind:\n%s\n' "$left" >&2
  exit 1
fi

cmake -S "$here/headers" -B "$work/headers-build" -G Ninja -DCMAKE_PREFIX_PATH="$kit" \
      -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Kestrave/toolchain-mingw-i686.cmake" \
      -DKIT_INCLUDE="$kit/include/kestrave" -DKIT_VERSION="$version" >/dev/null
cmake --build "$work/headers-build" >/dev/null
echo "EchoPlugin.dll built from the unpacked $archive by the guide's steps; exports as expected;"
tail -n 1 "$work/steps.log"
