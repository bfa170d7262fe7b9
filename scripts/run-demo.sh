#!/usr/bin/env bash
# Lays out the players' folder with the sample collection under the build folder (the install
# step, as `cmake --install` gives it to players) and starts the program there with the sample
# Wine prefix. What was installed into the prefix stays for the next run.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
folder="$top/$build/sample-folder"
cmake --install "$top/$build" --prefix "$folder" >/dev/null
cmake --install "$top/$build" --prefix "$folder" --component sample >/dev/null
export WINEPREFIX="$top/demo/wineprefix"
cd "$folder"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; starting on a virtual one (xvfb-run)."
  exec xvfb-run -a "$folder/quillmere"
fi
exec "$folder/quillmere"
