#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, each on a copy of its seed corpus, and
# prints the executions reached per target. A crash leaves its input in fuzz/findings/.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/fuzz/findings"
status=0
for target in "$top/$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  [ -d "$top/fuzz/corpus/$name" ] && cp -r "$top/fuzz/corpus/$name/." "$work/"
  log="$top/$build/$name.log"
  QT_QPA_PLATFORM=offscreen "$target" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$top/fuzz/findings/$name-" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  printf '%-28s exit %-3s executions %s\n' "$name" "$rc" "${execs:-?}"
  [ $rc -ne 0 ] && status=1
  rm -rf "$work"
done
exit $status
