#!/usr/bin/env bash
# Runs a GoogleTest program under Wine: gtest.sh WINE PROGRAM [ARGS...]
#
# Under load, Wine has been seen to end a test at once (0.00 s) with no
# output at all, not even the program's first line; each passed when run
# again. A run whose output lacks GoogleTest's first line ("Running main()")
# never reached the program: it is reported and run once more. A program that
# ran is never run again, whatever its result.
set -uo pipefail
wine=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  "$wine" "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  grep -q 'Running main()' "$out" && exit "$status"
  echo "wine-gtest: Wine ended with status $status before $1 ran (attempt $attempt)"
done
exit 1
