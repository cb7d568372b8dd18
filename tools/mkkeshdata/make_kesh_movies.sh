#!/bin/sh
# make_kesh_movies.sh -- the intro movie's two cuts: mkkeshdata draws the pictures and the
# sound, ffmpeg codes the video as MPEG-2 at a constant 6 Mbit/s (so that the sound between two
# pictures stays inside the player's audio ring), single-threaded and bit-exact, so that every
# build makes the same file, and mkpss packs them.
#  make_kesh_movies.sh MKKESHDATA MKPSS WORK OUT_DIR
set -e
gen=$1 mkpss=$2 work=$3 out=$4
rm -rf "$work"
mkdir -p "$work" "$out"
"$gen" movies > "$work/cuts.list"
while read -r name width height rate; do
  "$gen" movie-pictures "$name" > "$work/$name.rgb"
  "$gen" movie-sound "$name" > "$work/$name.wav"
  ffmpeg -nostdin -loglevel error -threads 1 -f rawvideo -pix_fmt rgb24 -s "${width}x$height" \
    -r "$rate" -i "$work/$name.rgb" -threads 1 -c:v mpeg2video -b:v 6M -minrate 6M -maxrate 6M \
    -bufsize 1835k -g 15 -bf 2 -flags +bitexact -fflags +bitexact -y -f mpeg2video \
    "$work/$name.m2v"
  "$mkpss" "$work/$name.m2v" "$work/$name.wav" "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
  rm -f "$work/$name.rgb" "$work/$name.m2v" "$work/$name.wav"
done < "$work/cuts.list"
