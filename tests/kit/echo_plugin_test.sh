#!/usr/bin/env bash
# The kit as an author uses it: installed into a fresh prefix, the example copied out of it and
# built in a clean folder with the kit's toolchain file, the DLL's export and import tables
# checked, its scenario run in the kit's host simulator under Wine, and every installed header
# compiled on its own against the package of the project's version.
# echo_plugin_test.sh BUILD_DIR WORK_DIR OBJDUMP WINE_RUN WINE_PREFIX VERSION
set -euo pipefail
build=$1 work=$2 objdump=$3 wine_run=$4 wine_prefix=$5 version=$6
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
kit=$work/kit
cmake --install "$build" --prefix "$kit" --component kit >/dev/null
kit_args=(-G Ninja -DCMAKE_PREFIX_PATH="$kit"
          -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Kestrave/toolchain-mingw-i686.cmake")

cp -r "$kit/examples/echo-plugin" "$work/echo-plugin"
cmake -S "$work/echo-plugin" -B "$work/echo-build" "${kit_args[@]}" >/dev/null
cmake --build "$work/echo-build" >/dev/null
dll=$work/echo-build/EchoPlugin.dll

exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' |
          iconv -f GBK -t UTF-8 | LC_ALL=C sort | tr '\n' ' ')
if [[ $exports != "_OnGroup _OnPrivate 初始化 " ]]; then
  echo "EchoPlugin.dll exports: $exports" >&2
  exit 1
fi
cmake -DOBJDUMP="$objdump" -DDLL="$dll" -P "$kit/lib/cmake/Kestrave/CheckImports.cmake" >/dev/null

# hostsim exits non-zero when an expectation of the scenario is not met.
(cd "$work/echo-build" && "$wine_run" "$wine_prefix" "$kit/bin/hostsim.exe" \
  --plugin EchoPlugin.dll ../echo-plugin/scenario.json) >"$work/hostsim.log" 2>&1 || {
  cat "$work/hostsim.log" >&2
  exit 1
}

cmake -S "$here/headers" -B "$work/headers-build" "${kit_args[@]}" \
      -DKIT_INCLUDE="$kit/include/kestrave" -DKIT_VERSION="$version" >/dev/null
cmake --build "$work/headers-build" >/dev/null
echo "EchoPlugin.dll built from the installed kit; exports and imports as expected;"
tail -n 1 "$work/hostsim.log"
