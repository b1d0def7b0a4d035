#!/usr/bin/env bash
# Runs one fuzz target for a fixed time from its seed corpus, growing a copy of
# the corpus in a temporary directory. A crash leaves its input in the current
# directory as crash-*; keep it as a seed (and a unit test) once fixed.
set -euo pipefail
target=$1
seeds=$2
seconds=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "$seeds" 2>&1 | tail -n 12
