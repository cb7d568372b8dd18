#!/bin/sh
# make_loader_data.sh -- the launcher's data image: mkloaderdata draws the sources, the
# converters make the real formats in WORK/image, mkimg packs that folder into IMAGE.
#  make_loader_data.sh MKLOADERDATA MKTPS MKPSS MKSNDBANK MKMTT MKIMG REGULAR.ttf BOLD.ttf WORK IMAGE
# Movies are coded by ffmpeg at a constant rate (so that the audio between two pictures stays
# inside the player's audio ring), single-threaded and bit-exact, so that the image is the same
# on every build.
set -e
gen=$1 mktps=$2 mkpss=$3 mksndbank=$4 mkmtt=$5 mkimg=$6 regular=$7 bold=$8 work=$9 image=${10}
rm -rf "$work"
mkdir -p "$work"
"$gen" sources "$regular" "$bold" "$work"
out=$work/image
tex=$out/ps2data/textures
mkdir -p "$out/loader" "$tex/optionback"

while read -r name options; do
  # shellcheck disable=SC2086 # the options are words
  "$mktps" $options "$work/png/$name.png" "$tex/$name.tps"
done < "$work/textures.list"

"$mksndbank" --bank 0 "$work/wav/bnk_00_0.wav" "$work/wav/bnk_00_1.wav" \
  "$work/wav/bnk_00_2.wav" "$work/wav/bnk_00_3.wav" "$work/wav/bnk_00_4.wav" "$out/loader/bnk_00"
"$mkmtt" "$work/noon.raw" "$out/loader/noon.mtt"

while read -r name width height out_width out_height rate; do
  scale=
  [ "$width" = "$out_width" ] || scale="-vf scale=$out_width:$out_height:flags=bilinear"
  # shellcheck disable=SC2086
  "$gen" frames "$regular" "$bold" "$name" > "$work/$name.rgb"
  ffmpeg -nostdin -loglevel error -threads 1 -f rawvideo -pix_fmt rgb24 -s "${width}x$height" \
    -r 30000/1001 -i "$work/$name.rgb" $scale -threads 1 -c:v mpeg2video -b:v $rate -minrate $rate \
    -maxrate $rate -bufsize 1835k -g 15 -bf 2 -flags +bitexact -fflags +bitexact -y \
    -f mpeg2video "$work/$name.m2v"
  "$mkpss" "$work/$name.m2v" "$work/wav/$name.wav" "$out/loader/$name.pss"
  rm -f "$work/$name.m2v" "$work/$name.rgb"
done < "$work/movies.list"

"$mkimg" "$out" "$image.tmp"
mv "$image.tmp" "$image"
