// content_util.h -- file and sample helpers shared by the classic boards' content tools.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace classic_content
{
constexpr int TONE_RATE = 22050;

inline bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

inline void PutBe16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}

inline void PutBe32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
  PutBe16(v, at, x >> 16);
  PutBe16(v, at + 2, x & 0xFFFF);
}

// A sine tone at TONE_RATE, little-endian 16-bit samples, faded in and out over 5 ms.
inline std::vector<uint8_t> Tone(double hertz, int samples)
{
  std::vector<uint8_t> v(2 * static_cast<size_t>(samples));
  const int fade = TONE_RATE / 200;
  for (int i = 0; i < samples; i++)
  {
    double gain = 1.0;
    if (i < fade)
      gain = double(i) / fade;
    else if (samples - i < fade)
      gain = double(samples - i) / fade;
    const long s = std::lround(8000.0 * gain * std::sin(2.0 * M_PI * hertz * i / TONE_RATE));
    v[2 * i] = static_cast<uint8_t>(s & 0xFF);
    v[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
  return v;
}
} // namespace classic_content
