// bgs_builder.cpp -- sample and streamed banks built in memory.
#include "tools/mkbgs/bgs_builder.h"

#include <cstring>
#include <fstream>

#include "tools/spu2adpcm/adpcm_encode.h"

namespace mkbgs
{
namespace
{
std::vector<int16_t> Channel(const int16_t* pcm, size_t frames, int channels, int c)
{
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i)
    out[i] = pcm[i * channels + c];
  return out;
}

void Pad(Bytes& b, size_t unit)
{
  b.resize((b.size() + unit - 1) / unit * unit, 0);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}
} // namespace

Bytes EncodeSample(const int16_t* pcm, size_t frames, int channels)
{
  Bytes out;
  for (int c = 0; c < channels; ++c)
  {
    const auto ch = Channel(pcm, frames, channels, c);
    const Bytes enc = tools::adpcm::Encode(ch.data(), ch.size(), false);
    out.insert(out.end(), enc.begin(), enc.end());
  }
  return out;
}

Bytes EncodeStream(const int16_t* pcm, size_t frames, int channels)
{
  if (channels == 1)
  {
    Bytes out = tools::adpcm::Encode(pcm, frames, false);
    Pad(out, STREAM_PIECE);
    return out;
  }
  Bytes left = tools::adpcm::Encode(Channel(pcm, frames, 2, 0).data(), frames, false);
  Bytes right = tools::adpcm::Encode(Channel(pcm, frames, 2, 1).data(), frames, false);
  const size_t half = STREAM_PIECE / 2;
  Pad(left, half);
  Pad(right, half);
  Bytes out;
  for (size_t at = 0; at < left.size(); at += half)
  {
    out.insert(out.end(), left.begin() + static_cast<long>(at),
               left.begin() + static_cast<long>(at + half));
    out.insert(out.end(), right.begin() + static_cast<long>(at),
               right.begin() + static_cast<long>(at + half));
  }
  return out;
}

Bytes BuildSampleBank(const std::vector<Bytes>& part0, const std::vector<Bytes>& part1)
{
  Bytes out;
  uint32_t sizes[2] = {0, 0};
  for (int p = 0; p < 2; ++p)
    for (const Bytes& s : p == 0 ? part0 : part1)
    {
      out.insert(out.end(), s.begin(), s.end());
      sizes[p] += static_cast<uint32_t>(s.size());
    }
  // Two 16-byte records ending at byte 120 of the table; word 3 of each is a part's size.
  const size_t table = out.size();
  out.resize(table + TABLE_SIZE, 0);
  const uint32_t records = 2;
  const size_t first = table + 120 - 16 * records;
  Put32(out, first + 12, sizes[0]);
  Put32(out, first + 16 + 12, sizes[1]);
  Put32(out, table + 120, records);
  return out;
}

Bytes BuildStreamBank(const std::vector<Bytes>& streams)
{
  Bytes out;
  for (const Bytes& s : streams)
    out.insert(out.end(), s.begin(), s.end());
  return out;
}

bool ReadWav(const std::string& path, std::vector<int16_t>* pcm, int* channels, int* rate)
{
  std::ifstream f(path, std::ios::binary);
  const Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    return false;
  bool format = false;
  for (size_t at = 12; at + 8 <= b.size();)
  {
    uint32_t size;
    std::memcpy(&size, b.data() + at + 4, 4);
    const uint8_t* body = b.data() + at + 8;
    if (size > b.size() - at - 8)
      return false;
    if (!std::memcmp(b.data() + at, "fmt ", 4) && size >= 16)
    {
      uint16_t tag, ch, bits;
      uint32_t hz;
      std::memcpy(&tag, body, 2);
      std::memcpy(&ch, body + 2, 2);
      std::memcpy(&hz, body + 4, 4);
      std::memcpy(&bits, body + 14, 2);
      if (tag != 1 || bits != 16 || ch < 1 || ch > 2)
        return false;
      *channels = ch;
      *rate = static_cast<int>(hz);
      format = true;
    }
    else if (!std::memcmp(b.data() + at, "data", 4) && format)
    {
      pcm->resize(size / 2);
      std::memcpy(pcm->data(), body, pcm->size() * 2);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}
} // namespace mkbgs
