#!/usr/bin/env bash
# trucksim_run.sh -- the truck race as a player runs it from the demo disc's truck entry: the
# trucksim disc booted headless on the real clock with no options of its own (four trucks, the
# player's on the pad with UP, its throttle, held) for N fields; the figures bench/classic_run.sh prints
# (host CPU per emulated second for the process and its threads, new pictures per emulated
# second, and with perf the GS stand-in's share of the samples). The race means to draw a frame
# every second field.
#  bench/truck/trucksim_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
exec "$(dirname "$0")/../classic_run.sh" trucksim '60 0 press up\n' "" "$@"
