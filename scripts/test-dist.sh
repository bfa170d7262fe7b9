#!/usr/bin/env bash
# The players' archive (`make dist`) unpacked in a fresh folder and started there as a player
# starts it, with no Qt variables set but the platform: on a virtual X server with the xcb
# platform, on a headless Wayland compositor (weston) with the wayland platform, and with the
# wayland platform asked for where no compositor answers (the program then shows its window
# through X11 and says so in one line). Each time every Qt library and every Qt plugin that the
# running program has mapped must lie inside the unpacked folder.
#
#   scripts/test-dist.sh [BUILD_FOLDER]      (default build-dist)
set -euo pipefail
build=${1:-build-dist}
top=$(cd "$(dirname "$0")/.." && pwd)
archive=$(ls "$top/$build"/quillmere-*-Linux.tar.gz 2>/dev/null | head -n 1)
[ -n "$archive" ] || { echo "test-dist: no archive in $build (run make dist)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid="" weston_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
tar xzf "$archive" -C "$work"
folder=$(cd "$work"/quillmere-*-Linux && pwd)
runtime="$work/runtime"
mkdir -m 700 "$runtime"

# A virtual X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "test-dist: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
display=":$(head -n 1 "$work/display")"

# A Wayland compositor without any output device, on a socket of its own.
socket="quillmere-test-dist-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
  --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
[ -S "$runtime/$socket" ] || { echo "test-dist: weston did not start" >&2; cat "$work/weston.log" >&2; exit 2; }

passed=0 failed=0
# start NAME PLUGIN NOTE VARIABLE=VALUE...: starts the unpacked program with those variables,
# waits (at most a minute) until the platform plugin PLUGIN is mapped and the mapped files have
# stopped changing for a second (the main window is then up), and checks where the Qt files came
# from; NOTE, when not empty, must be what the program said on standard error.
start() {
  local name=$1 plugin=$2 note=$3
  shift 3
  local log="$work/$name.log"
  (cd "$work" && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH \
    -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$runtime" WINEPREFIX="$work/no-prefix" "$@" \
    "$folder/quillmere" >"$log" 2>&1) &
  program_pid=$!
  local maps last="" now steady=0
  for _ in $(seq 600); do
    # The program is the subshell's child.
    local pid
    pid=$(pgrep -P "$program_pid" -x quillmere 2>/dev/null || true)
    [ -n "$pid" ] || { kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; continue; }
    maps=/proc/$pid/maps
    now=$(awk '$6 ~ /\.so/ {print $6}' "$maps" 2>/dev/null | sort -u || true)
    if grep -q "/platforms/$plugin\$" <<<"$now" && [ "$now" = "$last" ]; then
      steady=$((steady + 1))
      [ "$steady" -ge 10 ] && break
    else
      steady=0
    fi
    last=$now
    sleep 0.1
  done
  local ok=1
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "test-dist: $name: the unpacked program ended on its own:" >&2
    cat "$log" >&2
    ok=0
  elif ! grep -q "/platforms/$plugin\$" <<<"$last"; then
    echo "test-dist: $name: the platform plugin $plugin was never loaded:" >&2
    cat "$log" >&2
    ok=0
  fi
  if [ "$ok" = 1 ]; then
    local qt outside
    qt=$(grep -E '/libQt6[^/]*\.so|/plugins/|/qt6/' <<<"$last" || true)
    outside=$(grep -v "^$folder/" <<<"$qt" || true)
    echo "test-dist: $name: $(wc -l <<<"$qt") Qt libraries and plugins mapped by the unpacked program:"
    sed 's/^/  /' <<<"$qt"
    if [ -n "$outside" ]; then
      echo "test-dist: $name: FAILED, loaded from outside $folder:" >&2
      sed 's/^/  /' <<<"$outside" >&2
      ok=0
    fi
  fi
  if [ "$ok" = 1 ] && [ -n "$note" ] && [ "$(cat "$log")" != "$note" ]; then
    echo "test-dist: $name: FAILED, it said other than its one line:" >&2
    cat "$log" >&2
    ok=0
  fi
  pkill -P "$program_pid" 2>/dev/null || true
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  if [ "$ok" = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

start xcb libqxcb.so "" DISPLAY="$display" QT_QPA_PLATFORM=xcb
start wayland libqwayland-generic.so "" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
start wayland-fallback libqxcb.so \
  "quillmere: the Wayland platform could not be started here; the window is shown through X11 (DISPLAY) instead" \
  DISPLAY="$display" WAYLAND_DISPLAY="no-compositor-$$" QT_QPA_PLATFORM=wayland
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
