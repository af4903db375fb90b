#!/bin/sh
# expect_exit.sh CODE TEXT... -- COMMAND...: runs COMMAND and shows its output; succeeds only
# when COMMAND exits with CODE and its output holds every TEXT. The output goes through a
# file, so that programs the command leaves running (Wine's server) cannot hold a pipe open.
code=$1
shift
texts=
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  texts="$texts$1
"
  shift
done
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
if [ "$status" -ne "$code" ]; then
  echo "expect_exit: exit code $status, expected $code" >&2
  exit 1
fi
printf '%s' "$texts" | while IFS= read -r text; do
  if ! grep -qF -- "$text" "$log"; then
    echo "expect_exit: the output lacks: $text" >&2
    exit 1
  fi
done
