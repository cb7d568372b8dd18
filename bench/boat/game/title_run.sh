#!/usr/bin/env bash
# title_run.sh -- the boat racer booted from its own disc (zelvo_game) to its first title-prompt
# frame (bench/title_run.sh says how it is timed).
#  bench/boat/game/title_run.sh [BUILD_DIR] [RUNS]    (default: build/release, 5)
exec "$(dirname "$0")/../../title_run.sh" zelvo_game zelvo "$@"
