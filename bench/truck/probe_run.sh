#!/usr/bin/env bash
# probe_run.sh -- the truck racer's engine probe (KLVRN_VX.ELF) as a player runs it: the
# klvrn_vx disc booted headless on the real clock, flying the demo loop from a place (default
# 55.0: past the cards and the animations, over the puddles, the pond and the waterfall) for N
# fields; the figures bench/classic_run.sh prints (host CPU per emulated second for the process
# and its threads, new pictures per emulated second, and with perf the GS stand-in's share of
# the samples). The probe means to draw a frame every second field.
#  bench/truck/probe_run.sh [BUILD_DIR] [FIELDS] [PLACE]    (default: build/release, 1200, 55.0)
place=${3:-55.0}
RUN_ARGS="-at $place" RUN_SHOW='^klvrn: frame [0-9]* waterfalls' \
  exec "$(dirname "$0")/../classic_run.sh" klvrn_vx '' "" "${1:-}" "${2:-}"
