#!/usr/bin/env bash
# Builds TAVIRON and starts the desktop program (the runner when no display is set).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/src/gui/taviron ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/src/gui/taviron "$@"
fi
echo "No display (or no desktop build): starting the runner instead." >&2
exec build/src/cli/taviron-cli "${@:---help}"
