#!/usr/bin/env bash
# kelvrin_run.sh -- the off-road program as a player runs it: the kelvrin disc on the real clock
# with each game's name, START pressed at field 30 (a race, its sounds), for N fields; the
# figures bench/classic_run.sh prints.
#  bench/kelvrin/kelvrin_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
exec "$(dirname "$0")/../classic_run.sh" kelvrin '[kelvrin]\n30 0 press START\n34 0 release START\n' \
  "kelvrin kelvrint" "$@"
