// mksndbank.cpp -- builds a sound bank from WAV files:
//   mksndbank --bank N [--effect] SOUND.wav | --parts P,P,... | --alias S ... [--stream S.wav]
//             OUTBASE
// writes OUTBASE.sh, OUTBASE.sb and (with a stream) OUTBASE.ss. --effect marks the sounds
// after it as effect sounds. --parts adds a multi-part sound of up to five parts played in turn,
// --alias one that plays another's entry; each sound is a number in this bank or BANK:NUMBER,
// and a part of -1 is none.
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

// "S" (sound S of this bank) or "B:S" as a sound id; -1 for "-1".
bool SoundId(const std::string& text, int bank, uint32_t* id)
{
  if (text == "-1")
  {
    *id = mksndbank::kNoPart;
    return true;
  }
  const size_t colon = text.find(':');
  char* end = nullptr;
  const unsigned long first = std::strtoul(text.c_str(), &end, 10);
  if (end == text.c_str())
    return false;
  unsigned long b = static_cast<unsigned long>(bank), s = first;
  if (colon != std::string::npos)
  {
    if (end != text.c_str() + colon)
      return false;
    b = first;
    const char* rest = text.c_str() + colon + 1;
    s = std::strtoul(rest, &end, 10);
    if (end == rest)
      return false;
  }
  if (*end != '\0' || b > 0xFFFF || s > 0xFFFF)
    return false;
  *id = static_cast<uint32_t>(b << 16 | s);
  return true;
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
  // Multi-part and alias sounds name ids of the bank given before them.
  auto naming = [&](const char* option, const char* list) -> bool
  {
    mksndbank::Parts parts;
    parts.fill(mksndbank::kNoPart);
    const std::string text = list;
    size_t k = 0, at = 0;
    const size_t most = std::strcmp(option, "--alias") == 0 ? 1 : mksndbank::kParts;
    for (;;)
    {
      const size_t comma = text.find(',', at);
      const std::string item =
          text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (bank < 0 || k >= most || !SoundId(item, bank, &parts[k++]))
      {
        std::fprintf(stderr,
                     "mksndbank: %s %s: give the bank first, then at most %zu sounds "
                     "(N or BANK:N, -1 none)\n",
                     option, list, most);
        return false;
      }
      if (comma == std::string::npos)
        break;
      at = comma + 1;
    }
    mksndbank::SoundInput s = most == 1 ? mksndbank::Alias(parts[0]) : mksndbank::MultiPart(parts);
    if (most == 1 && parts[0] == mksndbank::kNoPart)
    {
      std::fprintf(stderr, "mksndbank: --alias needs a sound\n");
      return false;
    }
    s.flags = flags;
    sounds.push_back(s);
    return true;
  };
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--bank") == 0 && i + 1 < argc)
      bank = std::atoi(argv[++i]);
    else if ((std::strcmp(argv[i], "--parts") == 0 || std::strcmp(argv[i], "--alias") == 0) &&
             i + 1 < argc)
    {
      if (!naming(argv[i], argv[i + 1]))
        return 2;
      ++i;
    }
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
                 "usage: mksndbank --bank N [--effect] SOUND.wav | --parts P,P,... | --alias S ... "
                 "[--stream S.wav] OUTBASE\n");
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
