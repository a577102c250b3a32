#!/usr/bin/env bash
# Installs the Debian packages that building and running need, when missing; with
# --test also those of the tests, the benchmarks and the fuzzing.
set -euo pipefail
packages=(cmake g++ make pkg-config libgif-dev libsdl2-dev hershey-fonts-data)
if [ "${1:-}" = "--test" ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick
               clang libclang-rt-14-dev desktop-file-utils man-db nsxiv gifsicle python3-pil
               feh libxtst-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
