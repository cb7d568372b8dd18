// mkpss.cpp -- packs an MPEG-2 video stream (made with ffmpeg, see tools/mkpss/make_movie.sh)
// and an optional 16-bit PCM WAV into a PSS movie.
//   mkpss video.m2v [audio.wav] out.pss
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mkpss/pss_muxer.h"

int main(int argc, char** argv)
{
  if (argc != 3 && argc != 4)
  {
    std::fprintf(stderr, "usage: mkpss video.m2v [audio.wav] out.pss\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> video((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (video.empty())
  {
    std::fprintf(stderr, "mkpss: %s: no video\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> audio;
  if (argc == 4)
  {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    std::string error;
    if (!psstools::ReadWav(argv[2], &samples, &rate, &error))
    {
      std::fprintf(stderr, "mkpss: %s\n", error.c_str());
      return 1;
    }
    const std::vector<uint8_t> data = psstools::InterleavePcm(samples);
    audio = psstools::AudioHeader(static_cast<uint32_t>(data.size()), rate);
    audio.insert(audio.end(), data.begin(), data.end());
  }
  const std::vector<uint8_t> pss = psstools::MuxPss(video, audio);
  std::ofstream out(argv[argc - 1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pss.data()), static_cast<std::streamsize>(pss.size()));
  return out ? 0 : 1;
}
