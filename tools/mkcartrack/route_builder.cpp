// route_builder.cpp -- the path sets' route blocks (see route_builder.h).
#include "tools/mkcartrack/route_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/mkcartrack/coll_builder.h"

namespace cartrack
{
namespace
{
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, int v)
{
  b.push_back(uint8_t(uint16_t(v) >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v)
{
  for (int s = 24; s >= 0; s -= 8)
    b.push_back(uint8_t(v >> s));
}
void PutFloat(Bytes& b, float f)
{
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

struct Ring
{
  float radius;
  int segments;
  bool backward;
  // The point at fraction f of the way round (in driving order) at radius r.
  std::array<float, 3> At(float f, float r) const
  {
    const float a = 6.2831853f * (backward ? -f : f);
    return {r * std::cos(a), 0, r * std::sin(a)};
  }
  // The driving direction there.
  std::array<float, 3> Forward(float f) const
  {
    const float a = 6.2831853f * (backward ? -f : f), s = backward ? -1.0f : 1.0f;
    return {-s * std::sin(a), 0, s * std::cos(a)};
  }
};

void PutPoint(Bytes& b, const std::array<float, 3>& p)
{
  for (float v : p)
    Put16(b, int(std::lround(v)));
}

// n points over fractions [f0, f1) at radius r (both ends when closed is false).
std::vector<std::array<float, 3>> Arc(const Ring& ring, float f0, float f1, float r, int n,
                                      bool ends)
{
  std::vector<std::array<float, 3>> points;
  for (int i = 0; i < n; i++)
    points.push_back(ring.At(f0 + (f1 - f0) * float(i) / float(ends ? n - 1 : n), r));
  return points;
}
} // namespace

namespace
{
// The obstacle course's path set has a row of 1,218 bytes: two routes, twelve main points, no
// side paths and lines of eight points.
constexpr int COMPACT_TRACK = 18;
} // namespace

int RouteCount(int track)
{
  return track == COMPACT_TRACK ? 2 : std::min(10, 4 + track % 7);
}

Bytes BuildRoutes(int track, bool backward)
{
  const Ring ring{RingRadius(track), std::max(24, int(6.2831853f * RingRadius(track) / 30.0f)),
                  backward};
  const int routes = RouteCount(track);
  Bytes b;
  // The header: start time, loop, start and second routes (all computed), the route count.
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, routes);
  Put16(b, 0);
  for (int r = 0; r < 10; r++)
  {
    const size_t start = b.size();
    if (r < routes)
    {
      // A gate across the road every 1/routes of the ring; route 0 starts the race and the
      // laps, the middle one is the second marked route.
      const float f = float(r) / float(routes);
      for (float v : ring.At(f, ring.radius))
        PutFloat(b, v);
      for (float v : ring.Forward(f))
        PutFloat(b, v);
      Put32(b, uint32_t((ROAD_HALF_WIDTH + 15) * (ROAD_HALF_WIDTH + 15)));
      Put16(b, r == 0 ? 1 | 4 : r == routes / 2 ? 2 : 0);
      Put16(b, 60); // the allowances and start nodes the load computes
      Put16(b, 60);
      for (int i = 0; i < 20; i++)
        Put16(b, 7);
    }
    b.resize(start + 80, 0);
  }
  const bool compact = track == COMPACT_TRACK;
  // The main path: one point a collision segment, along the road's centre.
  const auto main = Arc(ring, 0, 1, ring.radius, compact ? 12 : ring.segments, false);
  // Side paths: a short cut inside the road between the first and second gates, a lane outside
  // it over the third quarter (type 0), and a free-standing path beside the start.
  const float gate1 = 1.0f / float(routes);
  std::vector<std::vector<std::array<float, 3>>> sides = {
      Arc(ring, 0.02f, gate1 + 0.03f, ring.radius - 12, 8, true),
      Arc(ring, 0.55f, 0.70f, ring.radius + 12, 6, true),
      Arc(ring, 0.04f, 0.08f, ring.radius + 60, 4, true)};
  if (compact)
    sides.clear();
  const uint8_t sideTypes[] = {1, 0, 2};
  size_t total = main.size();
  for (const auto& s : sides)
    total += s.size();
  Put16(b, int(main.size()));
  Put16(b, 0);
  Put32(b, 0);
  b.push_back(uint8_t(sides.size()));
  b.insert(b.end(), 7, 0);
  for (size_t s = 0; s < sides.size(); s++)
  {
    b.push_back(sideTypes[s]);
    b.push_back(0);
    Put16(b, 0);
    b.push_back(0);
    b.push_back(0);
    Put16(b, 0);
    b.push_back(0xFF);
    b.push_back(0);
    Put16(b, int(sides[s].size()));
    Put32(b, 0);
  }
  Put16(b, int(total));
  for (const auto& p : main)
    PutPoint(b, p);
  for (const auto& s : sides)
    for (const auto& p : s)
      PutPoint(b, p);
  // Four lines: line 0 down the centre at 50 to 65 mph with every mode byte of the computer
  // drivers (0-5) in turn, the others either side of it with modes 1, 2 and 3.
  const float offsets[4] = {0, -8, 8, -4};
  for (int l = 0; l < 4; l++)
  {
    const int n = compact ? 8 : ring.segments * 2;
    Put16(b, n);
    Put16(b, 0);
    Put32(b, 0);
    for (int i = 0; i < n; i++)
    {
      PutPoint(b, ring.At(float(i) / float(n), ring.radius + offsets[l]));
      b.push_back(uint8_t(50 + (i * 7 + l * 3) % 16));
      b.push_back(uint8_t(l == 0 ? i % 6 : l));
    }
  }
  return b;
}
} // namespace cartrack
