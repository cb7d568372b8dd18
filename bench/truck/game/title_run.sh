#!/usr/bin/env bash
# title_run.sh -- the truck racer booted from its own disc (klvrn_game) to its first title-screen
# frame (bench/title_run.sh says how it is timed).
#  bench/truck/game/title_run.sh [BUILD_DIR] [RUNS]    (default: build/release, 5)
exec "$(dirname "$0")/../../title_run.sh" klvrn_game klvrn_vx "$@"
