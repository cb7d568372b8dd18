#!/bin/sh
# record_liner.sh -- records the truck racer's loading order as a host run does: the disc's
# program booted with "-hdd -sle" from the recording disc (its archive without recorded loading
# orders), headless on the virtual clock, its modules from a host folder, for the few fields
# its load takes. The load's reads go to "track_00.lin" in the host folder, which is copied to
# OUTDIR with its name in OUTDIR/recorded.txt.
#  record_liner.sh CONSOLE DISC FIELDS OUTDIR
set -eu
console=$1 disc=$2 fields=$3 out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir -p "$out" "$work/root/modules2" "$work/cards"
rm -f "$out"/*.lin "$out/recorded.txt"
for f in "$disc"/MODULES2/*; do
  name=$(basename "$f" | tr 'A-Z' 'a-z')
  cp "$f" "$work/root/modules2/$name"
done
env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV \
  -u CONSOLE_SCREENSHOTS -u CONSOLE_INPUT_SCRIPT CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless \
  CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT="$fields" CONSOLE_MEMCARD_DIR="$work/cards" \
  CONSOLE_HOST_ROOT="$work/root" "$console" boot "$disc" -hdd -sle > "$work/run.txt" 2>&1 ||
  { cat "$work/run.txt" >&2; exit 1; }
grep -q ": the load recorded [1-9][0-9]* bytes into track_00.lin" "$work/run.txt" &&
  [ -s "$work/root/track_00.lin" ] ||
  { cat "$work/run.txt" >&2; echo "record_liner: no track_00.lin recorded" >&2; exit 1; }
# A file the load does not find is read from the liner in the replay: every file must be there.
if grep -q '^>>> \|Read less data\|did not load\|did not start\|cannot load texture' "$work/run.txt"; then
  cat "$work/run.txt" >&2
  echo "record_liner: the recorded load was not clean" >&2
  exit 1
fi
cp "$work/root/track_00.lin" "$out/track_00.lin"
echo track_00.lin > "$out/recorded.txt"
