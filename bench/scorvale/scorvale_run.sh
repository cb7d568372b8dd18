#!/usr/bin/env bash
# scorvale_run.sh -- the top-down racer as a player runs it: the scorvale disc on the real clock,
# START pressed at field 30 and the pedal held (a race, its tones, a score into the table, the
# attract again), for N fields; the figures bench/classic_run.sh prints.
#  bench/scorvale/scorvale_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
exec "$(dirname "$0")/../classic_run.sh" scorvale \
  '[scorvale]\n30 0 press START\n34 0 release START\n40 0 press R1\n' "" "$@"
