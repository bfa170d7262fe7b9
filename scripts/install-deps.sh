#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
set -euo pipefail
packages=(cmake make g++ qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation
          libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev xvfb xauth imagemagick)
packages+=(locales) # the en_US.UTF-8 definition that `make bench` generates its locale from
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
