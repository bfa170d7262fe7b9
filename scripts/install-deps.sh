#!/usr/bin/env bash
# Installs the Debian packages that a part of the work needs, and only those missing:
#
#   scripts/install-deps.sh [build] [display] [fuzz] [bench]     (no names: all of them)
#
#   build    compiling, the tests and the screenshot (which draw on the offscreen platform):
#            the compiler, CMake, Qt 6, and the fonts the windows are drawn and measured with
#            (DejaVu Sans, the system's default face; Liberation Sans, the error dialog's
#            stand-in for its design font), libarchive, which reads the packs that are archives,
#            and Qt's Wayland platform, which `make dist` puts in the players' folder; and what the
#            screen-reader test reads the windows through (a private Xvfb, D-Bus, the AT-SPI
#            bus and pyatspi), so that it runs wherever the suite runs
#   display  `make run` on a machine without a display, and `make test-dist`: the virtual X
#            server (Xvfb, xvfb-run) and the Wayland compositor with its headless back end (weston)
#   fuzz     the libFuzzer targets: clang-14 and its sanitizer run-time
#   bench    the benchmarks (Google Benchmark; bsdtar, the archive install's baseline), the
#            en_US.UTF-8 definition the searches are measured under, and the report written
#            from their results
set -euo pipefail
declare -A group=(
  [build]="cmake make g++ qt6-base-dev fonts-dejavu-core fonts-liberation libarchive-dev qt6-wayland xvfb xauth dbus at-spi2-core python3-pyatspi"
  [display]="xvfb xauth weston"
  [fuzz]="clang-14 libclang-rt-14-dev"
  [bench]="libbenchmark-dev python3 locales libarchive-tools"
)
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(build display fuzz bench)
packages=()
for name in "${names[@]}"; do
  [ -n "${group[$name]:-}" ] || { echo "install-deps.sh: no group '$name'" >&2; exit 2; }
  read -r -a more <<<"${group[$name]}"
  packages+=("${more[@]}")
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
