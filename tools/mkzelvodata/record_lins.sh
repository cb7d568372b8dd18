#!/bin/sh
# record_lins.sh -- records the boat racer's two start-up loading phases as a host run does:
# ZELVO.ELF booted with "-hdd -sle" from the recording disc (the program alone), headless on the
# virtual clock, its modules and its data image taken from a host folder, START pressed at the
# title prompt so that the pause overlay's phase runs too, then CROSS into the main menu, RIGHT
# twice to the options (the two-player item is skipped with one pad) and CROSS into the volume
# screen. The phases write "booting.lin", "pausmen.lin", "wkj_opti.lin" and "wkj_vol.lin" into
# the host folder; they are copied to OUTDIR. The menus' streams may be empty (their scenes load
# before the stream opens).
#  record_lins.sh CONSOLE DISC ZELVO_R.IRX BASE.IMG OUTDIR
set -eu
console=$1 disc=$2 server=$3 image=$4 out=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/modules2" "$work/cards" "$out"
cp "$image" "$work/root/zelvo.img"
cp "$server" "$work/root/modules2/zelvo_r.irx"
for f in ioprp280.img sio2man.irx mtapman.irx padman.irx libsd.irx sdrdrv.irx mcman.irx mcserv.irx; do
  printf 'CONSOLE STAND-IN MODULE\n' > "$work/root/modules2/$f"
done
printf '60 0 press START\n64 0 release START\n200 0 press CROSS\n204 0 release CROSS\n260 0 press RIGHT\n264 0 release RIGHT\n270 0 press RIGHT\n274 0 release RIGHT\n300 0 press CROSS\n304 0 release CROSS\n' > "$work/script.txt"
env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV \
  -u CONSOLE_SCREENSHOTS CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
  CONSOLE_FRAME_LIMIT=560 CONSOLE_INPUT_SCRIPT="$work/script.txt" \
  CONSOLE_MEMCARD_DIR="$work/cards" CONSOLE_HOST_ROOT="$work/root" \
  "$console" boot "$disc" -hdd -sle > "$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; exit 1; }
for lin in booting.lin pausmen.lin wkj_opti.lin wkj_vol.lin; do
  case $lin in wkj_*) test=-f ;; *) test=-s ;; esac
  [ $test "$work/root/$lin" ] || { cat "$work/out.txt" >&2; echo "record_lins: no $lin" >&2; exit 1; }
  cp "$work/root/$lin" "$out/$lin"
done
