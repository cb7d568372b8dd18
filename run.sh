#!/usr/bin/env bash
# Builds the system, lays out the demo disc and boots it: in an SDL window when a display
# exists, else headless for a few seconds with PNG frames written to out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
build=build/release
# The build lays the demo disc out (target disc_demo, cmake/Disc.cmake).
disc=$build/discs/demo
if [ ! -d "$disc" ]; then
  echo "run: no demo disc at $disc: nothing was put on it (console_disc_file(DISC demo ...))" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${CONSOLE_VIDEO:-}" = headless ]; then
  mkdir -p out
  export CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless
  export CONSOLE_SCREENSHOTS=${CONSOLE_SCREENSHOTS:-out} CONSOLE_FRAME_LIMIT=${CONSOLE_FRAME_LIMIT:-300}
  export CONSOLE_CLOCK=${CONSOLE_CLOCK:-virtual}
  echo "run: no display; booting headless for $CONSOLE_FRAME_LIMIT frames, PNG frames go to $CONSOLE_SCREENSHOTS/"
fi
export CONSOLE_MEMCARD_DIR=${CONSOLE_MEMCARD_DIR:-out/memcards}
exec "$build/console/boot/console" boot "$disc" "$@"
