#!/bin/sh
# expect_exit.sh CODE TEXT... -- COMMAND...: runs COMMAND and shows its output; succeeds only
# when COMMAND exits with CODE and its output holds every TEXT.
code=$1
shift
texts=
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  texts="$texts$1
"
  shift
done
shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -ne "$code" ]; then
  echo "expect_exit: exit code $status, expected $code" >&2
  exit 1
fi
printf '%s' "$texts" | while IFS= read -r text; do
  if ! printf '%s\n' "$out" | grep -qF -- "$text"; then
    echo "expect_exit: the output lacks: $text" >&2
    exit 1
  fi
done
