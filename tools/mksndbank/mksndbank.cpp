// mksndbank.cpp -- builds a sound bank from WAV files:
//   mksndbank --bank N [--effect] SOUND.wav ... [--stream STREAM.wav] OUTBASE
// writes OUTBASE.sh, OUTBASE.sb and (with a stream) OUTBASE.ss. --effect marks the sounds
// after it as effect sounds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mksndbank/sndbank_builder.h"

namespace
{
bool Load(const char* path, mksndbank::Pcm* pcm)
{
  std::ifstream in(path, std::ios::binary);
  const mksndbank::Bytes bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::string error;
  if (!in.good() && !in.eof())
    error = "cannot read";
  else if (mksndbank::ReadWav(bytes, pcm, &error))
    return true;
  std::fprintf(stderr, "mksndbank: %s: %s\n", path, error.c_str());
  return false;
}

bool Save(const std::string& path, const mksndbank::Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}
} // namespace

int main(int argc, char** argv)
{
  int bank = -1;
  uint32_t flags = 0;
  std::vector<mksndbank::SoundInput> sounds;
  mksndbank::Pcm stream;
  std::string outBase;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--bank") == 0 && i + 1 < argc)
      bank = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--effect") == 0)
      flags |= 0x100;
    else if (std::strcmp(argv[i], "--stream") == 0 && i + 1 < argc)
    {
      if (!Load(argv[++i], &stream))
        return 1;
    }
    else if (i == argc - 1)
      outBase = argv[i];
    else
    {
      mksndbank::SoundInput s;
      if (!Load(argv[i], &s.pcm))
        return 1;
      s.flags = flags;
      sounds.push_back(s);
    }
  }
  if (bank < 0 || outBase.empty())
  {
    std::fprintf(stderr,
                 "usage: mksndbank --bank N [--effect] SOUND.wav ... [--stream S.wav] OUTBASE\n");
    return 2;
  }
  const mksndbank::Bank b = mksndbank::BuildBank(bank, sounds, stream);
  if (!Save(outBase + ".sh", b.sh) || !Save(outBase + ".sb", b.sb) ||
      (!b.ss.empty() && !Save(outBase + ".ss", b.ss)))
  {
    std::fprintf(stderr, "mksndbank: cannot write %s.*\n", outBase.c_str());
    return 1;
  }
  return 0;
}
