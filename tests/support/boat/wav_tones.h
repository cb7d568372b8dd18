// wav_tones.h -- tones heard in a booted run's WAV (48,000 Hz, 16-bit stereo after a 44-byte
// header): the left channel and the level of one tone over a span of fields.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace wavtones
{
constexpr size_t FIELD = 800; // WAV frames a field (48,000 Hz, 60 fields a second)

inline std::vector<int16_t> LeftChannel(const std::filesystem::path& wav)
{
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> left;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
  {
    int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    left.push_back(v);
  }
  return left;
}

// The amplitude of the tone hz in fields [from, to) (Goertzel's filter).
inline double ToneAmplitude(const std::vector<int16_t>& s, size_t from, size_t to, double hz)
{
  const double c = 2 * std::cos(2 * 3.14159265358979323846 * hz / 48000.0);
  double s1 = 0, s2 = 0;
  for (size_t i = from * FIELD; i < to * FIELD && i < s.size(); ++i)
  {
    const double s0 = s[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2);
  return 2 * std::sqrt(power) / static_cast<double>((to - from) * FIELD);
}
// The loudest tone within `span` Hz of hz in fields [from, to): the pitch of a sound whose
// partials or noise cross zero more often than its pitch does.
inline double LoudestNear(const std::vector<int16_t>& s, size_t from, size_t to, double hz,
                          double span = 40)
{
  double best = 0, level = -1;
  for (double f = hz - span; f <= hz + span; f += 0.25)
    if (const double l = ToneAmplitude(s, from, to, f); l > level)
      best = f, level = l;
  return best;
}
} // namespace wavtones
