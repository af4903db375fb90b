#!/bin/sh
# explore_test.sh WORK_DIR FAULT REDUCED HOSTSIM...: explores with HOSTSIM (the program with
# its runner and arguments) from seed 1, expects exit code 4, the fault's text FAULT and the
# reduction's line REDUCED, then runs HOSTSIM on the scenario written and expects the same
# fault again.
work=$1 fault=$2 reduced=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
out=$work/fault.json
rm -f "$out"
sh "$here/expect_exit.sh" 4 "$fault" "$reduced" "hostsim: the scenario written gives: hostsim: FAULT" \
  -- "$@" --explore --seed 1 --out "$out" || exit 1
echo "--- the scenario written:"
head -c 2000 "$out"
echo
sh "$here/expect_exit.sh" 4 "$fault" -- "$@" "$out"
