#!/usr/bin/env bash
# probe_run.sh -- the boat racer's engine probe (ZELVO.ELF) as a player runs it: the zelvo disc
# booted headless on the real clock, flying round the demo loop (forwards, a short turn every 20
# fields, a splash every 60), for N fields; the figures bench/classic_run.sh prints (host CPU per
# emulated second for the process and its threads, new pictures per emulated second, and with
# perf the GS stand-in's share of the samples). The probe means to draw a frame every second
# field; it prints its own count of frames drawn and late every 100 frames (the last is shown).
#  bench/boat/probe_run.sh [BUILD_DIR] [FIELDS]    (default: build/release, 1200)
script='[zelvo]\n20 0 press UP\n'
for ((f = 30; f < 4000; f += 20)); do
  script+="$f 0 press LEFT\n$((f + 2)) 0 release LEFT\n"
  if ((f % 60 == 0)); then
    script+="$((f + 4)) 0 press CROSS\n$((f + 8)) 0 release CROSS\n"
  fi
done
RUN_SHOW='^zelvo: [0-9]* frames in' exec "$(dirname "$0")/../classic_run.sh" zelvo "$script" "" "$@"
