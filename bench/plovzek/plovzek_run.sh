#!/usr/bin/env bash
# plovzek_run.sh -- the tube racer as a player runs it: the plovzek disc on the real clock, START
# on the front end's title, CROSS for a race, LEFT and RIGHT in turn (the camera crossing the
# tube), for N fields; the figures bench/classic_run.sh prints.
#  bench/plovzek/plovzek_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
script='[plovzek]\n300 0 press START\n304 0 release START\n420 0 press START\n424 0 release START\n460 0 press CROSS\n464 0 release CROSS\n'
for f in $(seq 480 240 3000); do
  script+="$f 0 press LEFT\n$((f + 80)) 0 release LEFT\n$((f + 120)) 0 press RIGHT\n$((f + 200)) 0 release RIGHT\n"
done
exec "$(dirname "$0")/../classic_run.sh" plovzek "$script" "" "$@"
