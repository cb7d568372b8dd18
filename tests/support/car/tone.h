// tone.h -- how strongly one frequency sounds in a stretch of a recording (a single-bin DFT),
// for the tests that listen for the car racer's cues, each a tone of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tone
{
constexpr double RATE = 48000.0;
constexpr double FRAMES_PER_FIELD = 48000.0 * 1001.0 / 60000.0;

// The amplitude of a sine at hz in fields [from, to) of the left channel (0 when outside).
inline double Amplitude(const std::vector<int16_t>& left, double hz, int from, int to)
{
  const auto a = static_cast<size_t>(from * FRAMES_PER_FIELD);
  const auto b = std::min(left.size(), static_cast<size_t>(to * FRAMES_PER_FIELD));
  if (b <= a)
    return 0.0;
  double re = 0.0, im = 0.0;
  const double w = 2.0 * 3.14159265358979323846 * hz / RATE;
  for (size_t i = a; i < b; ++i)
  {
    re += left[i] * std::cos(w * static_cast<double>(i));
    im -= left[i] * std::sin(w * static_cast<double>(i));
  }
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(b - a);
}

// The loudest of the amplitudes over windows of `span` fields starting in [from, to).
inline double Peak(const std::vector<int16_t>& left, double hz, int from, int to, int span = 6)
{
  double best = 0.0;
  for (int f = from; f < to; ++f)
    best = std::max(best, Amplitude(left, hz, f, f + span));
  return best;
}
} // namespace tone
