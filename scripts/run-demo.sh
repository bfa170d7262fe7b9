#!/usr/bin/env bash
# Places the built program in the sample installation, as an installation has it, and starts it
# there with the sample Wine prefix. What was installed into the prefix stays for the next run.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
inst="$top/demo/installation"
mkdir -p "$inst"
cp "$top/$build/quillmere" "$inst/Quillmere"
export WINEPREFIX="$top/demo/wineprefix"
cd "$inst"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; starting on a virtual one (xvfb-run)."
  exec xvfb-run -a "$inst/Quillmere"
fi
exec "$inst/Quillmere"
