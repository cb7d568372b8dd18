// mkbgs.cpp -- builds a ".bgs" bank from 16-bit PCM WAV files.
//
//   mkbgs [--stream] BANK WAV...
//
// A sample bank holds each file as one sample (all in the first part); --stream makes a
// streamed bank. Prints each sample's byte size, rate and channels: the figures the client
// passes when it creates the sample or registers the stream.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/mkbgs/bgs_builder.h"

int main(int argc, char** argv)
{
  bool stream = false;
  int i = 1;
  if (i < argc && std::string(argv[i]) == "--stream")
  {
    stream = true;
    ++i;
  }
  if (argc - i < 2)
  {
    std::fprintf(stderr, "usage: mkbgs [--stream] BANK WAV...\n");
    return 2;
  }
  const std::string bank = argv[i++];
  std::vector<mkbgs::Bytes> items;
  for (; i < argc; ++i)
  {
    std::vector<int16_t> pcm;
    int channels = 0, rate = 0;
    if (!mkbgs::ReadWav(argv[i], &pcm, &channels, &rate))
    {
      std::fprintf(stderr, "mkbgs: %s is not a 16-bit PCM WAV file\n", argv[i]);
      return 1;
    }
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    items.push_back(stream ? mkbgs::EncodeStream(pcm.data(), frames, channels)
                           : mkbgs::EncodeSample(pcm.data(), frames, channels));
    std::printf("%s: %zu bytes, %d Hz, %d channel(s)\n", argv[i], items.back().size(), rate,
                channels);
  }
  const mkbgs::Bytes out = stream ? mkbgs::BuildStreamBank(items) : mkbgs::BuildSampleBank(items);
  std::ofstream f(bank, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return f ? 0 : 1;
}
