#!/usr/bin/env bash
# Installs the Debian packages the build needs, when some are missing; with
# --paquet, also those that build and check the .deb (scripts/package.sh).
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-charts-dev qt6-svg-dev qt6-translations-l10n libgl-dev clang-format clang-tidy
          nlohmann-json3-dev parallel
          git man-db groff-base)
if [ "${1:-}" = "--paquet" ]; then
  packages+=(dpkg-dev file gzip lintian desktop-file-utils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
