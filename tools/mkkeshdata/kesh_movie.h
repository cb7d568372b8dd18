// kesh_movie.h -- the intro movie's pictures and sound, drawn here and coded by
// make_kesh_movies.sh (ffmpeg's MPEG-2 video, then mkpss).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesh_movie
{
// The two cuts: the NTSC one at the game's 640 x 448 and 30 pictures a second, the PAL one at
// the PAL screen's 512 x 512 and 25.
struct Cut
{
  const char* name; // the file under "ps2movie"
  int width, height;
  int fpsNum, fpsDen;
  int pictures;
};
const std::vector<Cut>& Cuts();
const Cut* FindCut(const std::string& name);
// Picture n of a cut as packed RGB rows.
std::vector<uint8_t> Picture(const Cut& cut, int n);
// The cut's sound: 48 kHz stereo 16-bit PCM as a WAV file, as long as its pictures.
std::vector<uint8_t> SoundWav(const Cut& cut);
} // namespace kesh_movie
