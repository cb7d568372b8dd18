#!/bin/sh
# make_movie.sh -- a test movie: ffmpeg's test pattern as MPEG-2 video, a tone as 48 kHz stereo
# PCM, packed by mkpss. The video is coded at a constant 6 Mbit/s, as movies on the disc are:
# at a low rate the audio packets between two pictures would overflow the audio ring.
#  make_movie.sh MKPSS OUT.pss [WIDTHxHEIGHT] [SECONDS]
set -e
mkpss=$1 out=$2 size=${3:-640x448} seconds=${4:-2}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
ffmpeg -loglevel error -f lavfi -i "testsrc=size=$size:rate=30000/1001" -t "$seconds" \
  -c:v mpeg2video -b:v 6M -minrate 6M -maxrate 6M -bufsize 1835k -g 15 -bf 2 \
  -f mpeg2video "$tmp/v.m2v"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$seconds" \
  -ac 2 -c:a pcm_s16le "$tmp/a.wav"
"$mkpss" "$tmp/v.m2v" "$tmp/a.wav" "$out"
