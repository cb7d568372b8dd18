#!/usr/bin/env bash
# Builds what a player runs (the console program, the demo disc's programs and modules, the
# tools that lay it out), lays out the demo disc and boots it: in an SDL window when a display
# exists, else headless for a few seconds with PNG frames written to out/.
#
#   ./run.sh [--iso | --truck] [ARG...]   --iso boots the disc's ISO 9660 image instead of its
#                               folder; --truck boots the truck racer's engine probe on its own
#                               disc (until its game flow lands); ARGs go to the boot program
#   ./run.sh --cabinet          builds the arcade board, its image with the race game linked
#                               and its game disk, and starts it: the power-up wheel check,
#                               then the game from its attract page (a coin, the gas pedal to
#                               start); the test switch held at the start opens the self-test
#   ./run.sh --cabinet-probe    the same with the engine probe as its game, driving a car
#                               round the loop by the wheel and pedals
#   ./run.sh --cabinet --target the race game's image built for the board itself (the mips
#                               preset), booted on the board's processor from its reset vector
#   ./run.sh --cabinet --link N N linked cabinets (2-8) with the race game, each in its own
#                               window (headless: 20 seconds each, logs and frames kept in
#                               out/), through bench/arcade/link_run.sh; what follows N
#                               goes to it (--tourney MASK[:JOIN[:COIN]], --play)
set -euo pipefail
cd "$(dirname "$0")"

# Every run starts from an empty out/ (frames of an earlier run would mix with this one's);
# without a display it runs headless for FRAMES frames.
out_and_video() {
  rm -rf out
  mkdir -p out
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${CONSOLE_VIDEO:-}" = headless ]; then
    export CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless
    export CONSOLE_SCREENSHOTS=${CONSOLE_SCREENSHOTS:-out} CONSOLE_FRAME_LIMIT=${CONSOLE_FRAME_LIMIT:-$1}
    export CONSOLE_CLOCK=${CONSOLE_CLOCK:-virtual}
    echo "run: no display; running headless for $CONSOLE_FRAME_LIMIT frames, PNG frames go to $CONSOLE_SCREENSHOTS/"
  fi
}

if [ "${1:-}" = --cabinet ] && [ "${2:-}" = --link ]; then
  n=${3:-3}
  scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target board cabinet_game cabvol_cabinet_game mkcabbram
  rm -rf out
  mkdir -p out
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${CONSOLE_VIDEO:-}" = headless ]; then
    exec bench/arcade/link_run.sh -n "$n" -s 20 --image game --headless --out out "${@:4}"
  fi
  exec bench/arcade/link_run.sh -n "$n" -s 0 --image game --out out "${@:4}"
fi
if [ "${1:-}" = --cabinet ] && [ "${2:-}" = --target ]; then
  scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target board cabvol_cabinet_game
  cmake --preset mips >/dev/null
  cmake --build --preset mips --target cabinet_game.elf
  out_and_video 1200
  export BOARD_BRAM=${BOARD_BRAM:-cabinet.bram}
  cp --sparse=always build/release/discs/cabinet_game.img out/cabinet.img
  exec build/release/board/board --target build/mips/cabinet/target/cabinet_game.bin out/cabinet.img
fi
if [ "${1:-}" = --cabinet ] || [ "${1:-}" = --cabinet-probe ]; then
  image=cabinet_game volume=cabinet_game
  [ "$1" = --cabinet-probe ] && image=cabinet_probe volume=cabinet
  scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target board "$image" "cabvol_$volume"
  out_and_video 1200
  # The battery RAM lives beside out/, so the operator's settings last from run to run; the
  # drive writes its disk in place, so each run gets a fresh copy of the game disk.
  export BOARD_BRAM=${BOARD_BRAM:-cabinet.bram}
  cp --sparse=always "build/release/discs/$volume.img" out/cabinet.img
  exec build/release/board/board "build/release/cabinet/$image" out/cabinet.img
fi
iso=
name=demo
if [ "${1:-}" = --iso ]; then
  iso=1
  shift
elif [ "${1:-}" = --truck ]; then
  name=klvrn_vx
  shift
fi
scripts/deps.sh
cmake --preset release >/dev/null
# disc_demo builds everything that goes on the disc (cmake/Disc.cmake), and its ISO image.
cmake --build --preset release --target console disc_$name
build=build/release
# The build lays the demo disc out (target disc_demo, cmake/Disc.cmake).
disc=$build/discs/$name
[ -n "$iso" ] && disc=$build/discs/$name.iso
if [ ! -e "$disc" ]; then
  echo "run: no demo disc at $disc: nothing was put on it (console_disc_file(DISC demo ...))" >&2
  exit 1
fi
out_and_video 300
# Memory cards live beside out/, so they keep the saves from run to run.
export CONSOLE_MEMCARD_DIR=${CONSOLE_MEMCARD_DIR:-memcards}
exec "$build/console/boot/console" "$disc" "$@"
