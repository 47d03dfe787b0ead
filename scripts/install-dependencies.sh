#!/usr/bin/env bash
# Installs the Debian 12 packages LOFTMERE needs to build, test and render (run as root).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    dpkg-dev file
    juce-modules-source
    libfftw3-dev libsoxr-dev
    # The sound benchmark compares libsoxr with libsamplerate.
    libsamplerate0-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libgtest-dev
    clang libclang-rt-14-dev llvm
    libzita-convolver-dev
    lv2-dev lilv-utils
    xvfb xauth twm x11-utils fonts-dejavu-core
    # twm cannot start without the X core fonts.
    xfonts-base xfonts-75dpi
    sox
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
