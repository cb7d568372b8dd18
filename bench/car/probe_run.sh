#!/usr/bin/env bash
# probe_run.sh -- the car racer's race as a player sees it: the carsim disc booted headless on the
# real clock, one human driven by the harness's road script and five computer cars on track 0,
# each view's camera following its car, for N fields (the loading page and the countdown's fly-in
# included); the figures bench/classic_run.sh prints (host CPU per emulated second for the
# process and its threads, new pictures per emulated second, and with perf the GS stand-in's
# share of the samples). The race means to draw every field.
#  bench/car/probe_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
RUN_ARGS="--frames 100000 --script road" exec "$(dirname "$0")/../classic_run.sh" carsim "" "" "$@"
