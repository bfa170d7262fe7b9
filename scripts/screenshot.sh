#!/usr/bin/env bash
# Draws the sample installation's main window into docs/main-window.png, headless: the UI test
# executable draws it on the offscreen platform (the window's client area, as the program shows it).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/docs"
QT_QPA_PLATFORM=offscreen QUILLMERE_TEST_CHILD=mainWindowScreenshot \
  QUILLMERE_SCREENSHOT="$top/docs/main-window.png" "$top/$build/tests/test_MainFormTest"
echo "Wrote docs/main-window.png"
