// route_builder.cpp -- the path sets' route blocks (see route_builder.h).
#include "tools/mkcartrack/route_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/course.h"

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

// The track's course driven one way or the other.
struct Ring
{
  int track;
  int segments;
  bool backward;
  // The point at fraction f of the way round (in driving order), lateral feet right of the
  // centre line as the course runs forward.
  std::array<float, 3> At(float f, float lateral) const
  {
    return CourseAt(track, backward ? 1.0f - f : f, lateral);
  }
  // The driving direction there.
  std::array<float, 3> Forward(float f) const
  {
    const std::array<float, 3> v = CourseForward(track, backward ? 1.0f - f : f);
    return backward ? std::array<float, 3>{-v[0], -v[1], -v[2]} : v;
  }
  // The bend's turn per foot there, to the left as the course runs forward.
  float Curve(float f) const { return CourseCurve(track, backward ? 1.0f - f : f); }
};

void PutPoint(Bytes& b, const std::array<float, 3>& p)
{
  for (float v : p)
    Put16(b, int(std::lround(v)));
}

// n points over fractions [f0, f1), r feet right of the centre line (both ends when ends).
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
constexpr float MPH = 1.4666667f;                      // feet per second
constexpr float LATERAL_GRIP = 24.0f, BRAKING = 12.0f; // ft/s/s a computer car keeps to
constexpr int TOP_MPH = 110, BEND_MPH = 30;

// A line's speeds over n points: what its bend takes at the lateral grip, no more than the car
// can brake from to the bends ahead, between the bend floor and the top speed.
void LineSpeeds(const Ring& ring, float lateral, std::vector<int>* mph)
{
  const int n = int(mph->size());
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; i++)
  {
    // The sharpest turn within 60 ft either side: the car sets up for the whole bend.
    float k = 0;
    for (int d = -2; d <= 2; d++)
      k = std::max(k, std::fabs(ring.Curve(float(i + d) / float(n))));
    const float c = ring.Curve(float(i) / float(n));
    // Inside a bend the line's own radius is the shorter.
    const float r = k > 1e-6f ? std::max(20.0f, 1.0f / k + (c >= 0 ? 1 : -1) * lateral) : 1e9f;
    v[size_t(i)] = std::clamp(std::sqrt(LATERAL_GRIP * r), BEND_MPH * MPH, TOP_MPH * MPH);
  }
  // Braking over the line's own gaps, shorter inside a bend than the centre's.
  std::vector<float> gap(static_cast<size_t>(n));
  for (int i = 0; i < n; i++)
  {
    const auto a = ring.At(float(i) / float(n), lateral);
    const auto b = ring.At(float(i + 1) / float(n), lateral);
    gap[size_t(i)] = std::hypot(b[0] - a[0], b[2] - a[2]);
  }
  for (int pass = 0; pass < 2; pass++)
    for (int i = 2 * n - 1; i >= 0; i--)
    {
      const size_t at = size_t(i % n), next = size_t((i + 1) % n);
      v[at] = std::min(v[at], std::sqrt(v[next] * v[next] + 2 * BRAKING * gap[at]));
    }
  for (int i = 0; i < n; i++)
    (*mph)[size_t(i)] = int(std::lround(v[size_t(i)] / MPH));
}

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
  const int stations = int(TrackCourse(track).size());
  const Ring ring{track, stations, backward};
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
      for (float v : ring.At(f, 0))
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
  // The main path along the road's centre: one point a collision segment on the rings, two on
  // the race tracks' longer courses (more than their attract demo's start nodes).
  const int mainPoints = compact ? 12 : CourseIsRing(track) ? ring.segments : 2 * ring.segments;
  const auto main = Arc(ring, 0, 1, 0, mainPoints, false);
  // Side paths: a short cut inside the road between the first and second gates, a lane outside
  // it over the third quarter (type 0), and a free-standing path beside the start.
  const float gate1 = 1.0f / float(routes);
  std::vector<std::vector<std::array<float, 3>>> sides = {
      Arc(ring, 0.02f, gate1 + 0.03f, -12, 8, true), Arc(ring, 0.55f, 0.70f, 12, 6, true),
      Arc(ring, 0.04f, 0.08f, 60, 4, true)};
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
  // Four lines: line 0 down the centre with every mode byte of the computer drivers (0-5) in
  // turn, the others either side of it with modes 1, 2 and 3. Their speeds (mph) on the rings
  // run 50 to 65 point to point; on the race tracks they are what the bend ahead allows, so
  // that the computer cars brake before a bend and speed up out of it.
  const float offsets[4] = {0, -8, 8, -4};
  for (int l = 0; l < 4; l++)
  {
    const int n = compact ? 8 : CourseIsRing(track) ? ring.segments * 2 : ring.segments;
    Put16(b, n);
    Put16(b, 0);
    Put32(b, 0);
    std::vector<int> mph(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
      mph[size_t(i)] = 50 + (i * 7 + l * 3) % 16;
    if (!CourseIsRing(track))
      LineSpeeds(ring, offsets[l], &mph);
    for (int i = 0; i < n; i++)
    {
      PutPoint(b, ring.At(float(i) / float(n), offsets[l]));
      b.push_back(uint8_t(mph[size_t(i)]));
      b.push_back(uint8_t(l == 0 ? i % 6 : l));
    }
  }
  return b;
}
} // namespace cartrack
