#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing the editor need, if any are missing.
set -euo pipefail

packages=(
    g++ clang libclang-rt-dev make cmake pkg-config
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    qt6-base-dev qt6-svg-dev libgl-dev
    xvfb xauth xdotool x11-apps x11-utils openbox imagemagick strace time
    weston qt6-wayland
    fonts-dejavu-core fonts-dejavu-extra
    desktop-file-utils appstream dpkg-dev file lintian debootstrap
)
# Qt's SVG image plugin, which reads the about box's picture, is a package of its own from Debian 13
# on (qt6-svg-plugins); on Debian 12 it lies in libqt6svg6, which qt6-svg-dev brings.
if [ "$(. /etc/os-release && echo "${ID:-} ${VERSION_ID:-}")" != "debian 12" ]; then
    packages+=(qt6-svg-plugins)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
