// mkmtt.cpp -- writes a streamed music file from raw interleaved 16-bit stereo PCM.
//
//   mkmtt in.raw out.mtt [block]    block: bytes per side of each record (default 2,048)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/mkmtt/mtt_builder.h"

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: mkmtt in.raw out.mtt [block]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof())
  {
    std::fprintf(stderr, "mkmtt: cannot read %s\n", argv[1]);
    return 1;
  }
  const uint32_t block = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)) : 2048;
  const size_t frames = raw.size() / 4;
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames * 2; ++i)
    pcm[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                  static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  const mkmtt::Bytes out = mkmtt::BuildMttFromPcm(pcm.data(), frames, block);
  if (out.empty())
  {
    std::fprintf(stderr, "mkmtt: block must be a positive multiple of 16 below 65,536\n");
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return file.good() ? 0 : 1;
}
