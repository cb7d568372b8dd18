// pss_muxer.cpp -- PSS program-stream packing and audio interleaving.
#include "tools/mkpss/pss_muxer.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace psstools
{
namespace
{
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An MPEG-2 pack header with zero clock references and a nominal mux rate.
void PackHeader(std::vector<uint8_t>& out)
{
  const uint8_t header[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                              0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  out.insert(out.end(), header, header + 14);
}

void PesHeader(std::vector<uint8_t>& out, uint8_t id, int payload)
{
  const int length = payload + 3;
  const uint8_t header[9] = {
      0x00, 0x00, 0x01, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
      0x81, 0x00, 0x00};
  out.insert(out.end(), header, header + 9);
}

void Padding(std::vector<uint8_t>& out, int bytes)
{
  const int length = bytes - 6;
  const uint8_t header[6] = {
      0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  out.insert(out.end(), header, header + 6);
  out.insert(out.end(), static_cast<size_t>(length), 0xFF);
}

// One pack carrying up to one packet's worth of `data` from `pos`; returns the bytes carried.
size_t Pack(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& data, size_t pos)
{
  const bool audio = id == 0xBD;
  const int room = PACK_SIZE - 14 - 9 - (audio ? 4 : 0);
  size_t n = data.size() - pos;
  if (n > static_cast<size_t>(room))
    n = static_cast<size_t>(room);
  int spare = room - static_cast<int>(n);
  if (spare > 0 && spare < 6) // too little for a padding packet: carry less
  {
    n -= static_cast<size_t>(6 - spare);
    spare = 6;
  }
  PackHeader(out);
  PesHeader(out, id, static_cast<int>(n) + (audio ? 4 : 0));
  if (audio)
  {
    const uint8_t prefix[4] = {0xA0, 0x00, 0x00, 0x00};
    out.insert(out.end(), prefix, prefix + 4);
  }
  out.insert(out.end(), data.begin() + static_cast<long>(pos),
             data.begin() + static_cast<long>(pos + n));
  if (spare > 0)
    Padding(out, spare);
  return n;
}
} // namespace

std::vector<uint8_t> InterleavePcm(const std::vector<int16_t>& stereo)
{
  constexpr size_t SAMPLES = AUDIO_INTERLEAVE / 2;
  std::vector<uint8_t> out;
  const size_t frames = stereo.size() / 2;
  for (size_t block = 0; block < frames; block += SAMPLES)
    for (int channel = 0; channel < 2; channel++)
      for (size_t i = 0; i < SAMPLES; i++)
      {
        const size_t f = block + i;
        const int16_t s = f < frames ? stereo[f * 2 + static_cast<size_t>(channel)] : 0;
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
      }
  return out;
}

std::vector<uint8_t> AudioHeader(uint32_t data_bytes, uint32_t rate)
{
  std::vector<uint8_t> h;
  h.reserve(40);
  for (char c : {'S', 'S', 'h', 'd'})
    h.push_back(static_cast<uint8_t>(c));
  Put32(h, 24);
  Put32(h, 1); // PCM, little-endian
  Put32(h, rate);
  Put32(h, 2);
  Put32(h, AUDIO_INTERLEAVE);
  Put32(h, 0xFFFFFFFF);
  Put32(h, 0xFFFFFFFF);
  for (char c : {'S', 'S', 'b', 'd'})
    h.push_back(static_cast<uint8_t>(c));
  Put32(h, data_bytes);
  return h;
}

std::vector<uint8_t> MuxPss(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio)
{
  std::vector<uint8_t> out;
  size_t v = 0, a = 0;
  while (v < video.size() || a < audio.size())
  {
    // Audio keeps pace with the video by share of its stream: ahead of the pictures it would
    // fill the audio ring before the first picture is whole, and the stream would stall.
    const double vf =
        video.empty() ? 1.0 : static_cast<double>(v) / static_cast<double>(video.size());
    const double af =
        audio.empty() ? 1.0 : static_cast<double>(a) / static_cast<double>(audio.size());
    if (a < audio.size() && (af <= vf || v >= video.size()))
      a += Pack(out, 0xBD, audio, a);
    else
      v += Pack(out, 0xE0, video, v);
  }
  PackHeader(out);
  const uint8_t end[4] = {0x00, 0x00, 0x01, 0xB9};
  out.insert(out.end(), end, end + 4);
  Padding(out, PACK_SIZE - 14 - 4);
  return out;
}

bool ReadWav(const std::string& path, std::vector<int16_t>* stereo, uint32_t* rate,
             std::string* error)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at)
  {
    uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); };
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) || std::memcmp(f.data() + 8, "WAVE", 4))
  {
    *error = path + ": not a WAV file";
    return false;
  }
  int channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= f.size();)
  {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (body + size > f.size())
      break;
    if (!std::memcmp(f.data() + at, "fmt ", 4) && size >= 16)
    {
      channels = u16(body + 2);
      *rate = u32(body + 4);
      bits = u16(body + 14);
    }
    else if (!std::memcmp(f.data() + at, "data", 4))
    {
      if (bits != 16 || (channels != 1 && channels != 2))
      {
        *error = path + ": only 16-bit mono or stereo PCM";
        return false;
      }
      for (size_t i = 0; i + 2 <= size; i += 2)
      {
        const auto s = static_cast<int16_t>(u16(body + i));
        stereo->push_back(s);
        if (channels == 1)
          stereo->push_back(s);
      }
      return true;
    }
    at = body + size + (size & 1);
  }
  *error = path + ": no data chunk";
  return false;
}
} // namespace psstools
