#!/bin/sh
# record_lins.sh -- records the boat racer's loading phases as a host run does: ZELVO.ELF booted
# with "-hdd -sle" from the recording disc (the program alone), headless on the virtual clock,
# its modules and its data image taken from a host folder, through one play-through by input
# script:
#   - START at the title prompt (the pause overlay's phase runs then); attract mode's title still,
#     then its first demo race loads, and CROSS in the demo race starts a game: the main menu
#   - LEFT to the high scores and CROSS; TRIANGLE back to the main menu
#   - RIGHT to the options (the two-player item is skipped with one pad), CROSS into the volume
#     screen, TRIANGLE back
#   - LEFT twice and RIGHT (one player, from wherever the highlight was) and CROSS
#   - RIGHT twice to track 4 and CROSS, LEFT to boat 4 and CROSS
#   - the race to its finish, race over, and the high-score stage
# and, beside it, a second play-through left in attract mode past its first demo race and the
# title still to the second demo race, where CROSS starts a game: one player, track 10 and the
# highlighted boat 8, up to the race's start; a third left alone through the whole attract
# cycle (the four demo races, each after its title still) to the credits roll's start; and a
# fourth, one player, track 1 and boat 3, up to the race's start: with those, every track and
# boat a fresh card opens (tracks 1, 4 and 10; the middle class's boats 4, 8 and 3) has its
# streams. Then ten more, each up to a race's start on a card with every track group open: the
# game's own save of a fresh card (the pause overlay's EXIT GAME with autosave on), opened by
# OPEN_CARD. Between them they load every other track on the track screen and every other boat.
# Track 9 has no entry on the track screen, and a linked group races it only when every unit
# chose it: no player reaches it, so nothing loads its two streams and none is recorded.
# Every phase bracketed by its stream writes "NAME.lin" into the host folder; each one written is
# copied to OUTDIR (the first run's where more than one wrote it), and their names, one a line
# in name order, to OUTDIR/recorded.txt. The two start-up phases, the main menu's and the volume
# screen's, and the high-score scene's two (from the menu, after the race) must hold their
# loads; a phase the runs did not reach is reported and left out, so that the program reads its
# files there.
#  record_lins.sh CONSOLE DISC ZELVO_R.IRX BASE.IMG OUTDIR OPEN_CARD
set -eu
console=$1 disc=$2 server=$3 image=$4 out=$5 opencard=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A stopped build must not leave its copies behind: a signal exits through the trap above.
trap 'exit 1' HUP INT TERM
mkdir -p "$out"
rm -f "$out"/*.lin "$out/recorded.txt"
# The open card's runs: name, the track screen's direction and presses from track 10, the boat
# screen's from boat 8, with the track and the boat they reach.
opened='open0 RIGHT 3 RIGHT 3 00 02
open1 RIGHT 4 RIGHT 4 02 06
open2 RIGHT 5 RIGHT 5 06 09
open3 RIGHT 6 RIGHT 6 05 11
open4 RIGHT 7 RIGHT 7 11 10
open5 LEFT 4 LEFT 4 12 07
open6 LEFT 1 RIGHT 2 07 05
open7 LEFT 2 LEFT 2 03 00
open8 LEFT 3 LEFT 3 08 01
open9 RIGHT 0 RIGHT 8 10 12'
runs="root root2 root3 root4 save $(echo "$opened" | cut -d' ' -f1)"
for run in $runs; do
  mkdir -p "$work/$run/modules2" "$work/$run-cards"
  # The program only reads the image: the runs share one copy.
  [ -f "$work/zelvo.img" ] || cp "$image" "$work/zelvo.img"
  ln "$work/zelvo.img" "$work/$run/zelvo.img"
  cp "$server" "$work/$run/modules2/zelvo_r.irx"
  for f in ioprp280.img sio2man.irx mtapman.irx padman.irx libsd.irx sdrdrv.irx mcman.irx mcserv.irx; do
    printf 'CONSOLE STAND-IN MODULE\n' > "$work/$run/modules2/$f"
  done
done
# press FIELD BUTTON: pressed for four fields.
press() { printf '%d 0 press %s\n%d 0 release %s\n' "$1" "$2" $(($1 + 4)) "$2"; }
# The title still lasts 1800 ticks and the demo race begins near field 1,870: the start comes
# well after its load (a start during the load would abort it). The menus' presses follow the
# start as they did the title's.
start=2300
at=$((start - 200))
{
  press 60 START; press $start CROSS
  press $((at + 260)) LEFT; press $((at + 280)) CROSS; press $((at + 500)) TRIANGLE
  press $((at + 620)) RIGHT; press $((at + 700)) CROSS; press $((at + 900)) TRIANGLE
  press $((at + 1000)) LEFT; press $((at + 1020)) LEFT; press $((at + 1040)) RIGHT
  press $((at + 1100)) CROSS
  press $((at + 1400)) RIGHT; press $((at + 1410)) RIGHT; press $((at + 1500)) CROSS
  press $((at + 1800)) LEFT; press $((at + 1900)) CROSS
} > "$work/script.txt"
# The second demo race (stage 6) begins near field 6,820, after the first (stage 5) and the
# title still again; CROSS well into it starts a game, and the menus' presses go as the loop
# race's boot test goes from the title's: one player, RIGHT six times and LEFT twice to track 10,
# the boat screen's highlighted boat 8. The race starts some 700 fields after the boat.
demo=7400
{
  press 60 START; press $demo CROSS
  press $((demo + 200)) LEFT; press $((demo + 220)) LEFT; press $((demo + 240)) RIGHT
  press $((demo + 300)) CROSS
  for k in 0 1 2 3 4 5; do press $((demo + 480 + 10 * k)) RIGHT; done
  press $((demo + 540)) LEFT; press $((demo + 550)) LEFT; press $((demo + 600)) CROSS
  press $((demo + 900)) CROSS
} > "$work/script2.txt"
# The credits roll (stage 9) begins near field 19,910, after the fourth demo race; its load is
# done well inside 600 fields.
press 60 START > "$work/script3.txt"
# The fourth: one player, RIGHT once from the highlighted track 10 to track 1, and once from the
# highlighted boat 8 to boat 3 (the ring stops there at the first locked boat).
{
  press 60 START; press 200 CROSS; press 300 CROSS; press 480 RIGHT; press 600 CROSS
  press 900 RIGHT; press 1050 CROSS
} > "$work/script4.txt"
# The save: START at the title prompt and on the title for the pause overlay, EXIT GAME (three
# down) and YES.
{
  press 60 START; press 120 START; press 150 DOWN; press 160 DOWN; press 170 DOWN
  press 190 CROSS; press 210 UP; press 230 CROSS
} > "$work/script_save.txt"
# presses FIELD BUTTON COUNT: COUNT presses ten fields apart.
presses() {
  k=0
  while [ $k -lt $3 ]; do press $(($1 + 10 * k)) $2; k=$((k + 1)); done
}
# As the fourth: the track screen's presses, CROSS, the boat screen's, CROSS.
echo "$opened" | while read -r name tdir tn bdir bn track boat; do
  {
    press 60 START; press 200 CROSS; press 300 CROSS; presses 480 $tdir $tn; press 600 CROSS
    presses 900 $bdir $bn; press 1050 CROSS
  } > "$work/script_$name.txt"
done
# run ROOT SCRIPT FIELDS: one headless play-through on the virtual clock over host folder ROOT.
run() {
  env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV \
    -u CONSOLE_SCREENSHOTS CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
    CONSOLE_FRAME_LIMIT=$3 CONSOLE_INPUT_SCRIPT="$2" \
    CONSOLE_MEMCARD_DIR="$work/$1-cards" CONSOLE_HOST_ROOT="$work/$1" \
    "$console" boot "$disc" -hdd -sle > "$work/$1.txt" 2>&1
}
# The race is over near field at + 10,500 (the human finishes on the centred stick's part
# throttle); the high-score stage's stream opens at once. The runs go side by side.
# The save run writes the card, then asks for the launcher, which this disc does not hold: its
# end is not looked at, only the save it left.
mkdir -p "$work/save-cards/slot1"
run save "$work/script_save.txt" 420 || true
game="$work/save-cards/slot1/BASLUS-37580"
[ -s "$game/zelvo.sav" ] || { cat "$work/save.txt" >&2; echo "record_lins: no save" >&2; exit 1; }
"$opencard" "$game/zelvo.sav" "$work/open.sav"
others=
for name in $(echo "$opened" | cut -d' ' -f1); do
  mkdir -p "$work/$name-cards/slot1/BASLUS-37580"
  cp "$game"/* "$work/$name-cards/slot1/BASLUS-37580/"
  cp "$work/open.sav" "$work/$name-cards/slot1/BASLUS-37580/zelvo.sav"
  run $name "$work/script_$name.txt" 1900 &
  others="$others $!:$name"
done
run root2 "$work/script2.txt" $((demo + 1500)) &
second=$!
run root3 "$work/script3.txt" 20500 &
third=$!
run root4 "$work/script4.txt" 1800 &
fourth=$!
run root "$work/script.txt" $((at + 12700)) || { cat "$work/root.txt" >&2; exit 1; }
wait $second || { cat "$work/root2.txt" >&2; exit 1; }
wait $third || { cat "$work/root3.txt" >&2; exit 1; }
wait $fourth || { cat "$work/root4.txt" >&2; exit 1; }
for other in $others; do
  wait ${other%%:*} || { cat "$work/${other#*:}.txt" >&2; exit 1; }
done
for lin in booting.lin pausmen.lin wkj_opti.lin wkj_vol.lin menu_hiscore.lin end_race_hiscore.lin; do
  [ -s "$work/root/$lin" ] || { cat "$work/root.txt" >&2; echo "record_lins: no $lin" >&2; exit 1; }
done
for lin in begin_trackdemo_5.lin wkj_opti.lin menu_hiscore.lin wkj_vol.lin menu_tracks.lin \
    menu_boats.lin track_04.lin boat_04.lin track_04_post.lin end_race.lin end_race_hiscore.lin; do
  [ -f "$work/root/$lin" ] || echo "record_lins: $lin not recorded: that phase reads its files" >&2
done
for lin in begin_trackdemo_6.lin track_10.lin boat_08.lin track_10_post.lin; do
  [ -f "$work/root2/$lin" ] || echo "record_lins: $lin not recorded: that phase reads its files" >&2
done
for lin in begin_trackdemo_7.lin begin_trackdemo_8.lin end_active_2.lin end_active_3.lin \
    end_active_4.lin begin_credits_9.lin; do
  [ -f "$work/root3/$lin" ] || echo "record_lins: $lin not recorded: that phase reads its files" >&2
done
for lin in track_01.lin boat_03.lin track_01_post.lin; do
  [ -f "$work/root4/$lin" ] || echo "record_lins: $lin not recorded: that phase reads its files" >&2
done
echo "$opened" | while read -r name tdir tn bdir bn track boat; do
  for lin in track_$track.lin boat_$boat.lin track_${track}_post.lin; do
    [ -f "$work/$name/$lin" ] || echo "record_lins: $lin not recorded: that phase reads its files" >&2
  done
done
for f in "$work"/root2/*.lin "$work"/root3/*.lin "$work"/root4/*.lin "$work"/open?/*.lin; do
  [ -f "$f" ] || continue
  [ -f "$work/root/${f##*/}" ] || cp "$f" "$work/root/"
done
(cd "$work/root" && ls -1 | grep '\.lin$' | LC_ALL=C sort) > "$work/recorded.txt"
while read -r lin; do
  cp "$work/root/$lin" "$out/$lin"
done < "$work/recorded.txt"
cp "$work/recorded.txt" "$out/recorded.txt"
