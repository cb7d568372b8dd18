#!/bin/sh
# record_boot_liner.sh -- records KLVRN_VX.ELF's boot batch as a host run does: the program booted
# with "-hdd -sle" from its recording disc (the archive without recorded batches), headless on
# the virtual clock, its modules from a host folder, START pressed at the title so that the
# batch is closed. The boot's reads go to "l0_logo.lin" in the host folder, which is copied to
# OUTDIR and added to OUTDIR/recorded.txt (after trucksim's recording, which writes it anew).
#  record_boot_liner.sh CONSOLE DISC FIELDS OUTDIR STAMP
set -eu
console=$1 disc=$2 fields=$3 out=$4 stamp=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir -p "$out" "$work/root/modules2" "$work/cards"
for f in "$disc"/MODULES2/*; do
  name=$(basename "$f" | tr 'A-Z' 'a-z')
  cp "$f" "$work/root/modules2/$name"
done
printf '60 0 press START\n66 0 release START\n' > "$work/script.txt"
env -u CONSOLE_GS_FILE -u CONSOLE_RUN_FIELDS -u CONSOLE_RUN_PROGRAMS -u CONSOLE_WAV \
  -u CONSOLE_SCREENSHOTS CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless CONSOLE_AUDIO=headless \
  CONSOLE_FRAME_LIMIT="$fields" CONSOLE_MEMCARD_DIR="$work/cards" \
  CONSOLE_INPUT_SCRIPT="$work/script.txt" CONSOLE_HOST_ROOT="$work/root" \
  "$console" boot "$disc" -hdd -sle > "$work/run.txt" 2>&1 ||
  { cat "$work/run.txt" >&2; exit 1; }
grep -q "^liner: recorded [1-9][0-9]* bytes into l0_logo.lin" "$work/run.txt" &&
  [ -s "$work/root/l0_logo.lin" ] ||
  { cat "$work/run.txt" >&2; echo "record_boot_liner: no l0_logo.lin recorded" >&2; exit 1; }
# A file the boot does not find is read from the batch in the replay: every file must be there.
if grep -q '^>>> \|Read less data\|cannot load texture\|Game module init failure' "$work/run.txt"; then
  cat "$work/run.txt" >&2
  echo "record_boot_liner: the recorded boot was not clean" >&2
  exit 1
fi
cp "$work/root/l0_logo.lin" "$out/l0_logo.lin"
grep -qx l0_logo.lin "$out/recorded.txt" || echo l0_logo.lin >> "$out/recorded.txt"
touch "$stamp"
