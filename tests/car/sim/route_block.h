// route_block.h -- route blocks for the tests, laid out in the file's order (big-endian) from
// gates, main points and side paths; every line runs over the main points at one speed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "car/sim/route.h"

namespace route_block
{
using Bytes = std::vector<uint8_t>;

struct Gate
{
  float x, z, dx, dz;
  int32_t capture;
  uint16_t flags;
};
struct Side
{
  uint8_t type;
  std::vector<RoutePoint> points;
};

inline void Put16(Bytes& b, int v)
{
  b.push_back(uint8_t(uint16_t(v) >> 8));
  b.push_back(uint8_t(v));
}
inline void Put32(Bytes& b, uint32_t v)
{
  for (int s = 24; s >= 0; s -= 8)
    b.push_back(uint8_t(v >> s));
}
inline void PutF(Bytes& b, float f)
{
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

// A block in the file's order; every line runs over the main points at speed.
inline Bytes Block(const std::vector<Gate>& gates, const std::vector<RoutePoint>& main,
                   const std::vector<Side>& sides = {}, uint8_t speed = 30)
{
  Bytes b;
  for (int v : {0, 0, 0, 0, int(gates.size()), 0})
    Put16(b, v);
  for (int r = 0; r < 10; r++)
  {
    const size_t start = b.size();
    if (r < int(gates.size()))
    {
      const Gate& g = gates[size_t(r)];
      for (float v : {g.x, 0.0f, g.z, g.dx, 0.0f, g.dz})
        PutF(b, v);
      Put32(b, uint32_t(g.capture));
      Put16(b, g.flags);
    }
    b.resize(start + 80, 0);
  }
  size_t total = main.size();
  for (const Side& s : sides)
    total += s.points.size();
  Put16(b, int(main.size()));
  b.resize(b.size() + 6, 0);
  b.push_back(uint8_t(sides.size()));
  b.resize(b.size() + 7, 0);
  for (const Side& s : sides)
  {
    b.push_back(s.type);
    b.resize(b.size() + 9, 0);
    Put16(b, int(s.points.size()));
    Put32(b, 0);
  }
  Put16(b, int(total));
  const auto put = [&](const RoutePoint& p)
  {
    Put16(b, p.x);
    Put16(b, p.y);
    Put16(b, p.z);
  };
  for (const RoutePoint& p : main)
    put(p);
  for (const Side& s : sides)
    for (const RoutePoint& p : s.points)
      put(p);
  for (int l = 0; l < 4; l++)
  {
    Put16(b, int(main.size()));
    b.resize(b.size() + 6, 0);
    for (const RoutePoint& p : main)
    {
      put(p);
      b.push_back(speed);
      b.push_back(0);
    }
  }
  return b;
}

} // namespace route_block
