// wav_left.h -- the left channel of a 16-bit stereo WAV the headless backend wrote, and its
// loudness, for the tests that listen to what a program played.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavleft
{
// Empty when it cannot be read.
inline std::vector<int16_t> Read(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= bytes.size();)
  {
    uint32_t size = 0;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (!std::memcmp(&bytes[at], "data", 4))
    {
      std::vector<int16_t> left;
      for (size_t i = at + 8; i + 4 <= bytes.size() && i < at + 8 + size; i += 4)
      {
        int16_t v;
        std::memcpy(&v, &bytes[i], 2);
        left.push_back(v);
      }
      return left;
    }
    at += 8 + size;
  }
  return {};
}

// The mean magnitude of samples [from, to) (clamped to the recording).
inline double Loudness(const std::vector<int16_t>& s, size_t from, size_t to)
{
  from = std::min(from, s.size());
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; i++)
    sum += std::abs(int(s[i]));
  return to > from ? sum / double(to - from) : 0;
}
} // namespace wavleft
