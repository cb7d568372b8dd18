// mkmtt.cpp -- builds a streamed music file from a WAV file:
//   mkmtt [--block BYTES] MUSIC.wav OUT.mtt
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mkmtt/mtt_builder.h"

int main(int argc, char** argv)
{
  int block = mkmtt::DEFAULT_BLOCK;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--block") == 0)
  {
    block = std::atoi(argv[2]);
    first = 3;
  }
  if (argc - first != 2 || block <= 0 || block % 16 != 0 || block > 0xFFF0)
  {
    std::fprintf(stderr, "usage: mkmtt [--block BYTES (multiple of 16)] MUSIC.wav OUT.mtt\n");
    return 2;
  }
  std::ifstream in(argv[first], std::ios::binary);
  const mksndbank::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mksndbank::Pcm pcm;
  std::string error;
  if (!mksndbank::ReadWav(bytes, &pcm, &error))
  {
    std::fprintf(stderr, "mkmtt: %s: %s\n", argv[first], error.c_str());
    return 1;
  }
  const mksndbank::Bytes music = mkmtt::BuildMusic(pcm, static_cast<uint16_t>(block));
  std::ofstream out(argv[first + 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(music.data()), static_cast<std::streamsize>(music.size()));
  if (!out.good())
  {
    std::fprintf(stderr, "mkmtt: cannot write %s\n", argv[first + 1]);
    return 1;
  }
  return 0;
}
