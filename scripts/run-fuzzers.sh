#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, each on a copy of its seed corpus, and
# prints per target the executions reached, the corpus size at the end and the outcome. A crash
# leaves its input in fuzz/findings/; each target's log is build-fuzz/<target>.log.
#
#   scripts/run-fuzzers.sh [build dir] [seconds] [target names...]
#   FUZZ_PARALLEL=1   runs the targets at the same time (one core each) instead of one by one.
#   FUZZ_KEEP=dir     keeps each target's grown corpus in dir/<target> instead of discarding it.
# fuzz/<target>.options, when present, holds further libFuzzer flags for that target.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/fuzz/findings"
# The fuzzers never free the Qt application, so fontconfig's caches are reported at exit; only
# those system libraries are suppressed, never the program's own code.
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-thirdparty.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$top/$build/fuzz/$name"); done
else
  for target in "$top/$build"/fuzz/*_fuzz; do [ -x "$target" ] && targets+=("$target"); done
fi

run_one() {
  local target=$1 name work log rc
  name=$(basename "$target")
  if [ -n "${FUZZ_KEEP:-}" ]; then work="$FUZZ_KEEP/$name"; else work=$(mktemp -d); fi
  mkdir -p "$work"
  log="$top/$build/$name.log"
  local options=()
  [ -f "$top/fuzz/$name.options" ] && read -r -a options <"$top/fuzz/$name.options"
  "$target" "$work" "$top/fuzz/corpus/$name" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -artifact_prefix="$top/fuzz/findings/$name-" -print_final_stats=1 \
    >"$log" 2>&1
  rc=$?
  echo "$rc" >"$log.rc"
  ls "$work" | wc -l >"$log.corpus"
  [ -z "${FUZZ_KEEP:-}" ] && rm -rf "$work"
  return 0
}

if [ -n "${FUZZ_PARALLEL:-}" ]; then
  for target in "${targets[@]}"; do run_one "$target" & done
  wait
else
  for target in "${targets[@]}"; do run_one "$target"; done
fi

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  log="$top/$build/$name.log"
  rc=$(cat "$log.rc")
  execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  corpus=$(cat "$log.corpus")
  printf '%-22s exit %-3s executions %-10s corpus %s\n' "$name" "$rc" "${execs:-?}" "$corpus"
  [ "$rc" -ne 0 ] && status=1
done
exit $status
