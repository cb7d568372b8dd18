// sndbank_builder.cpp -- sound bank and WAV files.
#include "tools/mksndbank/sndbank_builder.h"

#include <cstring>

#include "tools/spu2adpcm/adpcm_encode.h"

namespace mksndbank
{
namespace
{
void Put32(Bytes& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(Bytes& out, uint16_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

uint32_t Get32(const uint8_t* p)
{
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::vector<int16_t> Channel(const Pcm& pcm, int c)
{
  std::vector<int16_t> out;
  for (size_t i = static_cast<size_t>(c); i < pcm.samples.size();
       i += static_cast<size_t>(pcm.channels))
    out.push_back(pcm.samples[i]);
  return out;
}

// One single-sound entry: kind 0, flags, rate, duration ms, two unused words, sample offset.
void Entry(Bytes& sh, uint32_t flags, uint32_t rate, size_t frames, uint32_t offset)
{
  const uint32_t words[10] = {
      kSample, flags, rate, static_cast<uint32_t>(frames * 1000 / rate), 0, 0, offset, 0, 0, 0};
  for (uint32_t w : words)
    Put32(sh, w);
}

// A multi-part entry {2, flags, -, -, five part ids, -} or an alias {4, flags, -, -, target, ...}:
// their lengths are their sounds'.
void NamingEntry(Bytes& sh, const SoundInput& s)
{
  Put32(sh, s.kind);
  Put32(sh, s.flags);
  Put32(sh, 0);
  Put32(sh, 0);
  for (int k = 0; k < kParts; ++k)
    Put32(sh, s.kind == kMultiPart || k == 0 ? s.parts[static_cast<size_t>(k)] : 0);
  Put32(sh, 0);
}
} // namespace

SoundInput MultiPart(const Parts& parts)
{
  SoundInput s;
  s.kind = kMultiPart;
  s.parts = parts;
  return s;
}

SoundInput Alias(uint32_t target)
{
  SoundInput s;
  s.kind = kAlias;
  s.parts[0] = target;
  return s;
}

Bank BuildBank(int bank, const std::vector<SoundInput>& sounds, const Pcm& stream)
{
  Bank b;
  Bytes entries;
  uint32_t count = 0;
  for (const SoundInput& s : sounds)
  {
    if (s.kind == kMultiPart || s.kind == kAlias)
    {
      NamingEntry(entries, s);
      ++count;
      continue;
    }
    const size_t frames = s.pcm.samples.size() / static_cast<size_t>(s.pcm.channels);
    const uint32_t first = count;
    for (int c = 0; c < s.pcm.channels && c < 2; ++c)
    {
      const std::vector<int16_t> mono = Channel(s.pcm, c);
      const Bytes adpcm = tools::adpcm::Encode(mono.data(), mono.size(), (s.flags & kLoops) != 0);
      Entry(entries, s.flags, s.pcm.rate, frames, static_cast<uint32_t>(b.sb.size()));
      b.sb.insert(b.sb.end(), adpcm.begin(), adpcm.end());
      ++count;
    }
    if (s.pcm.channels == 2)
    {
      const uint32_t base = static_cast<uint32_t>(bank) << 16;
      const uint32_t words[10] = {kPair, 0, base | first, base | (first + 1), 0, 0, 0, 0, 0, 0};
      for (uint32_t w : words)
        Put32(entries, w);
      ++count;
    }
  }
  Put32(b.sh, 0);
  Put32(b.sh, static_cast<uint32_t>(bank));
  Put32(b.sh, count);
  b.sh.insert(b.sh.end(), entries.begin(), entries.end());
  Put32(b.sh, 0); // no 8-byte records
  if (!stream.samples.empty())
  {
    const std::vector<int16_t> mono = Channel(stream, 0);
    b.ss = tools::adpcm::Encode(mono.data(), mono.size(), false);
  }
  Put32(b.sh, static_cast<uint32_t>(b.sb.size()));
  Put32(b.sh, static_cast<uint32_t>(b.ss.size()));
  return b;
}

bool ReadWav(const Bytes& file, Pcm* out, std::string* error)
{
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0)
  {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= file.size();)
  {
    const uint32_t size = Get32(file.data() + at + 4);
    const uint8_t* body = file.data() + at + 8;
    if (size > file.size() - at - 8)
    {
      *error = "chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16)
    {
      if (Get16(body) != 1 || Get16(body + 14) != 16 || Get16(body + 2) < 1 || Get16(body + 2) > 2)
      {
        *error = "only 16-bit PCM, mono or stereo";
        return false;
      }
      out->channels = Get16(body + 2);
      out->rate = Get32(body + 4);
      haveFormat = out->rate > 0;
    }
    else if (std::memcmp(file.data() + at, "data", 4) == 0 && haveFormat)
    {
      out->samples.resize(size / 2);
      for (size_t i = 0; i < out->samples.size(); ++i)
        out->samples[i] = static_cast<int16_t>(Get16(body + 2 * i));
      return true;
    }
    at += 8 + size + (size & 1);
  }
  *error = haveFormat ? "no data chunk" : "no fmt chunk";
  return false;
}

Bytes WriteWav(const Pcm& pcm)
{
  Bytes out;
  const auto data = static_cast<uint32_t>(pcm.samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + data);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(pcm.channels));
  Put32(out, pcm.rate);
  Put32(out, pcm.rate * 2 * static_cast<uint32_t>(pcm.channels));
  Put16(out, static_cast<uint16_t>(2 * pcm.channels));
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, data);
  for (int16_t s : pcm.samples)
    Put16(out, static_cast<uint16_t>(s));
  return out;
}
} // namespace mksndbank
