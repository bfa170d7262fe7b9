#!/usr/bin/env bash
# The players' archive (`make dist`) unpacked in a fresh folder and started there as a player
# starts it, on a virtual X server with the xcb platform and no Qt variables set: every Qt library
# and every Qt plugin that the running program has mapped must lie inside the unpacked folder.
#
#   scripts/test-dist.sh [BUILD_FOLDER]      (default build-dist)
set -euo pipefail
build=${1:-build-dist}
top=$(cd "$(dirname "$0")/.." && pwd)
archive=$(ls "$top/$build"/quillmere-*-Linux.tar.gz 2>/dev/null | head -n 1)
[ -n "$archive" ] || { echo "test-dist: no archive in $build (run make dist)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
tar xzf "$archive" -C "$work"
folder=$(cd "$work"/quillmere-*-Linux && pwd)

# A virtual X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "test-dist: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }

cd "$work"
env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH -u WAYLAND_DISPLAY \
  DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb WINEPREFIX="$work/no-prefix" \
  "$folder/quillmere" >"$work/program.log" 2>&1 &
program_pid=$!

# Wait (at most a minute) until the platform plugin is mapped and the mapped files have stopped
# changing for a second: the main window is then up.
maps=/proc/$program_pid/maps
last="" steady=0
for _ in $(seq 600); do
  kill -0 "$program_pid" 2>/dev/null || break
  now=$(awk '$6 ~ /\.so/ {print $6}' "$maps" 2>/dev/null | sort -u || true)
  if grep -q '/platforms/libqxcb\.so$' <<<"$now" && [ "$now" = "$last" ]; then
    steady=$((steady + 1))
    [ "$steady" -ge 10 ] && break
  else
    steady=0
  fi
  last=$now
  sleep 0.1
done
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "test-dist: the unpacked program ended on its own:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
grep -q '/platforms/libqxcb\.so$' <<<"$last" || {
  echo "test-dist: the xcb platform plugin was never loaded" >&2; exit 1; }

qt=$(grep -E '/libQt6[^/]*\.so|/plugins/|/qt6/' <<<"$last" || true)
outside=$(grep -v "^$folder/" <<<"$qt" || true)
echo "test-dist: $(wc -l <<<"$qt") Qt libraries and plugins mapped by the unpacked program:"
sed 's/^/  /' <<<"$qt"
if [ -n "$outside" ]; then
  echo "test-dist: FAILED, loaded from outside $folder:" >&2
  sed 's/^/  /' <<<"$outside" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
