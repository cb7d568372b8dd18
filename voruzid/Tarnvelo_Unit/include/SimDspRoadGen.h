// SimDspRoadGen.h -- a road table of our own for the simulation DSP: a flat loop of linked
// rectangles (8 feet long, 40 wide, counter-clockwise), some twisted and some blending into a
// neighbour, a wall beside every 24th record, stretches of surface codes 1 and 7. Used to make
// the table the ROM uploads and by the model's tests and benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace tarn_road
{
constexpr int32_t LENGTH = 320; // 1/40 foot
constexpr int32_t WIDTH = 1600;
constexpr int32_t WALL_WIDTH = 200;
constexpr int WALL_EVERY = 24;

inline uint32_t Flags(int inside, int outside)
{
  return static_cast<uint32_t>(inside << 11 | outside << 8);
}

// records = the whole table, header included (at least 3).
inline std::vector<SimDspRoadRecord> Records(int records)
{
  const int n = records - 1;
  const int walls = (n + WALL_EVERY) / (WALL_EVERY + 1);
  const int k = n - walls; // loop records 1..k, walls k+1..n
  std::vector<SimDspRoadRecord> t(static_cast<size_t>(records));
  std::memset(t.data(), 0, t.size() * sizeof t[0]);
  t[0].origin[0] = n;
  t[0].origin[2] = 1;
  const double radius = k * LENGTH / (2.0 * M_PI);
  for (int i = 1; i <= k; i++)
  {
    SimDspRoadRecord& r = t[static_cast<size_t>(i)];
    const double phi = 2.0 * M_PI * (i - 1) / k;
    const double tx = -std::sin(phi), ty = std::cos(phi);  // along the road
    const double nx = -std::cos(phi), ny = -std::sin(phi); // to the left, toward the middle
    r.origin[0] = static_cast<int32_t>(std::lround(radius * std::cos(phi)));
    r.origin[1] = static_cast<int32_t>(std::lround(radius * std::sin(phi)));
    r.origin[2] = 0;
    const int16_t m[9] = {static_cast<int16_t>(std::lround(16384 * tx)),
                          static_cast<int16_t>(std::lround(16384 * nx)),
                          0,
                          static_cast<int16_t>(std::lround(16384 * ty)),
                          static_cast<int16_t>(std::lround(16384 * ny)),
                          0,
                          0,
                          0,
                          16384};
    std::memcpy(r.m, m, sizeof m);
    const int stretch = (i - 1) % 60;
    const int inside = stretch >= 40 && stretch < 48 ? 1 : stretch == 55 ? 7 : 2;
    r.flags = Flags(inside, 4);
    if (i % 7 == 0)
      r.twist = static_cast<int16_t>(i % 2 ? 48 : -48);
    if (i % 5 == 0)
      r.flags |= 0x8000;
    if (i % 5 == 1)
      r.flags |= 0x4000;
    r.link[0] = i == k ? 1 : i + 1;
    r.link[1] = i == 1 ? k : i - 1;
    r.link[2] = r.link[3] = -1;
    r.xMax = LENGTH / 2 + 2;
    r.xMin = -LENGTH / 2 - 2;
    r.yMax = WIDTH / 2;
    r.yMin = -WIDTH / 2;
  }
  for (int w = 0; w < walls; w++)
  {
    const int beside = 1 + w * WALL_EVERY;
    SimDspRoadRecord& r = t[static_cast<size_t>(k + 1 + w)];
    const SimDspRoadRecord& b = t[static_cast<size_t>(beside)];
    r = b;
    const int32_t shift = WIDTH / 2 + WALL_WIDTH / 2;
    for (int a = 0; a < 2; a++)
      r.origin[a] =
          b.origin[a] + static_cast<int32_t>(std::lround(shift * b.m[3 * a + 1] / 16384.0));
    r.flags = Flags(5, 5);
    r.twist = 0;
    r.link[0] = r.link[1] = r.link[2] = -1;
    r.link[3] = beside;
    r.yMax = WALL_WIDTH / 2;
    r.yMin = -WALL_WIDTH / 2;
    t[static_cast<size_t>(beside)].link[2] = k + 1 + w;
  }
  return t;
}

// The table as DSP RAM words, in order (32-bit fields low word first).
inline std::vector<uint16_t> Words(int records)
{
  const std::vector<SimDspRoadRecord> t = Records(records);
  std::vector<uint16_t> w(t.size() * 32);
  std::memcpy(w.data(), t.data(), w.size() * 2);
  return w;
}
} // namespace tarn_road
