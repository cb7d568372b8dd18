// numbered_tracks.cpp -- tracks 1 and 3. Every figure is fixed: two runs write the same bytes.
#include "tools/mkboattrack/numbered_tracks.h"

#include <cmath>

namespace numbered
{
namespace
{
using boattrack::Object;
// A corner of the centreline: the water arriving at it (h) and leaving it (out, lower at a
// fall), the course's width there.
struct Way
{
  float x, z, width, h, out;
};

// Lines about `step` apart along the ways, the last way closing onto the first: widths and
// heights run linearly from one way's leaving values to the next way's arriving ones.
void Lay(boattrack::Course* c, const std::vector<Way>& ways, float step)
{
  const size_t n = ways.size();
  for (size_t i = 0; i < n; ++i)
  {
    const Way& a = ways[i];
    const Way& b = ways[(i + 1) % n];
    const float len = std::hypot(b.x - a.x, b.z - a.z);
    const int parts = std::max(1, static_cast<int>(std::lround(len / step)));
    for (int k = 0; k < parts; ++k)
    {
      const float t = static_cast<float>(k) / static_cast<float>(parts);
      boattrack::CrossLine l;
      l.x = a.x + (b.x - a.x) * t;
      l.z = a.z + (b.z - a.z) * t;
      l.width = a.width + (b.width - a.width) * t;
      l.heightIn = k == 0 ? a.h : a.out + (b.h - a.out) * t;
      l.heightOut = k == 0 ? a.out : l.heightIn;
      c->lines.push_back(l);
    }
  }
}

// The nearest line to (x, z).
size_t NearestLine(const boattrack::Course& c, float x, float z)
{
  size_t best = 0;
  float d = 1e30f;
  for (size_t i = 0; i < c.lines.size(); ++i)
  {
    const float e = std::hypot(c.lines[i].x - x, c.lines[i].z - z);
    if (e < d)
      d = e, best = i;
  }
  return best;
}

boattrack::Course TrackOne()
{
  boattrack::Course c;
  c.name = TRACK1_NAME;
  c.loop = true;
  c.amplitude = 0.25f;
  // North up the basin (the two shallow schools), down the long reach (a flume with one small
  // fall) to the channel 235 below (the third school), west across the lake (the last two),
  // south up the long rise and on past the basin's latitude, round a wide southern loop and north
  // up the home straight, which the grid faces along.
  Lay(&c, {{0, -1300, 400, 0, 0},          {0, 500, 400, 0, 0},
           {300, 1200, 320, 0, 0},         {900, 3800, 320, -120, -120},
           {1330, 5800, 320, -230, -230},  {1330, 7600, 450, -235, -235},
           {1330, 8100, 450, -235, -235},  {1000, 8450, 650, -235, -235},
           {-2000, 8450, 700, -235, -235}, {-2900, 8450, 700, -235, -235},
           {-3400, 7800, 420, -235, -235}, {-3400, 5800, 420, -235, -235},
           {-3400, -700, 420, 0, 0},       {-3400, -4400, 420, 0, 0},
           {-2900, -5900, 420, 0, 0},      {-1500, -6700, 420, 0, 0},
           {600, -6700, 420, 0, 0},        {1800, -5800, 420, 0, 0},
           {2100, -4000, 400, 0, 0},       {1100, -3300, 400, 0, 0},
           {200, -2900, 400, 0, 0},        {0, -2500, 400, 0, 0}},
      330.0f);
  // Too long a course for every sector to see every other (a view draws at most 100): about
  // 10,000 ahead and a quarter of that behind.
  c.visibleAhead = 30;
  c.visibleBehind = 8;
  // The storm comes on past the start and goes off again at the last bend.
  c.lines[1].tripwires[0] = 60;
  c.lines[NearestLine(c, 200, -2900)].tripwires[0] = 61;
  // A low sun straight ahead of the start.
  c.objects.push_back(Object(5, 30, "GSUNMARKH00", 200, 2200, 30000));
  // Lightning along both sides of the basin (two arcs on the flashes' own slot, 19), lanterns
  // hung along them: inside the water's sectors, as an object outside every sector leaves the
  // world.
  const uint16_t arcs[5] = {42, 41, 43, 41, 44};
  for (int k = 0; k < 5; ++k)
    c.objects.push_back(Object(5, arcs[k], "GSTORMBOLH0", (k & 1) ? 180.0f : -180.0f, 0.0f,
                               -400.0f + 300.0f * static_cast<float>(k)));
  const uint16_t lanterns[6] = {60, 63, 66, 69, 72, 64};
  for (int k = 0; k < 6; ++k)
    c.objects.push_back(Object(5, lanterns[k], "GLANTERNH00", (k & 1) ? 190.0f : -190.0f, 22.0f,
                               -900.0f + 250.0f * static_cast<float>(k)));
  AddBanks(&c, 12);
  return c;
}

boattrack::Course TrackThree()
{
  boattrack::Course c;
  c.name = TRACK3_NAME;
  c.loop = true;
  c.amplitude = 0.25f;
  // North up the wide straight over both schools, round the top, south down the far side and
  // round the bottom.
  Lay(&c,
      {{-2750, 3800, 800, -180, -180},
       {-2750, 4400, 1000, -180, -180},
       {-2750, 6200, 1000, -180, -180},
       {-2650, 6800, 800, -180, -180},
       {-2300, 7200, 600, -180, -180},
       {-1700, 7300, 500, -180, -180},
       {-1200, 7000, 500, -180, -180},
       {-1000, 6400, 500, -180, -180},
       {-1000, 4400, 500, -180, -180},
       {-1200, 3700, 500, -180, -180},
       {-1700, 3300, 500, -180, -180},
       {-2300, 3300, 600, -180, -180}},
      250.0f);
  // The ambient craft of every kind beside the racing line round the top bend, heading down the
  // course, the escorting subtypes in turn: more than 4000 along the course from the start, so that
  // they wake (their physics runs) while the racers are still far behind, before their escort
  // starts.
  static const char* const kHulls[8] = {"GPXCOPBHUH0", "GVXCOPBHUH0", "GGXCOPBHUH0", "GRXCOPBHUH0",
                                        "GCXCOPBHUH0", "GYXRESCHUH0", "GAXCHASHUH0", "GJXJUCRHUH0"};
  std::vector<float> along = {0.0f};
  for (size_t i = 1; i < c.lines.size(); ++i)
    along.push_back(along.back() +
                    std::hypot(c.lines[i].x - c.lines[i - 1].x, c.lines[i].z - c.lines[i - 1].z));
  for (int k = 0; k < 8; ++k)
  {
    // The point that far along the centreline, and beside it.
    const float d = 5450.0f + 150.0f * static_cast<float>(k);
    size_t i = 1;
    while (i + 1 < c.lines.size() && along[i] < d)
      ++i;
    const boattrack::CrossLine& a = c.lines[i - 1];
    const boattrack::CrossLine& b = c.lines[i];
    const float t = (d - along[i - 1]) / (along[i] - along[i - 1]);
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len = std::hypot(dx, dz), side = (k & 1) ? 80.0f : -80.0f;
    // Heading down the course, as the starts are turned.
    const auto yaw =
        static_cast<uint16_t>(std::lround(std::atan2(dx, dz) / 6.2831853f * 65536.0f) & 0xFFFF);
    c.objects.push_back(Object(14, static_cast<uint16_t>(2 + k % 5), kHulls[k],
                               a.x + t * dx + side * dz / len, -180.0f,
                               a.z + t * dz - side * dx / len, yaw));
  }
  // A circling craft on the far side's two circler loops.
  c.circlers = {{0, 150, 150, -1000, 5600, 0}, {1, 120, 200, -1000, 4900, 16384}};
  c.objects.push_back(Object(13, 3, "GPXCOPBHUH0", -1000, -180, 5450));
  AddBanks(&c, 12);
  return c;
}

// A closed box w x h x d about its base's centre, one colour, lit.
r2build::Mesh Box(float w, float h, float d, const float* bgr)
{
  r2build::Mesh m;
  const float x = 0.5f * w, z = 0.5f * d;
  m.positions = {{-x, 0, -z}, {x, 0, -z}, {x, h, -z}, {-x, h, -z},
                 {-x, 0, z},  {x, 0, z},  {x, h, z},  {-x, h, z}};
  m.normals = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  m.colorNormals = {0, 1, 2, 3, 4, 5};
  m.colorWeights.assign(6, {1, 1, 1, 1});
  m.pairs = {{0, 0}};
  const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                           {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  r2build::MeshGroup g;
  for (int k = 0; k < 3; ++k)
    g.color[k] = bgr[k];
  g.color[3] = 1.0f;
  for (int f = 0; f < 6; ++f)
  {
    const auto c = static_cast<uint16_t>(f);
    const auto* q = faces[f];
    g.triangles.push_back({uint16_t(q[0]), c, 0, uint16_t(q[1]), c, 0, uint16_t(q[2]), c, 0});
    g.triangles.push_back({uint16_t(q[0]), c, 0, uint16_t(q[2]), c, 0, uint16_t(q[3]), c, 0});
  }
  r2build::MeshPart part;
  part.groups = {g};
  for (int k = 0; k < 8; ++k)
    part.corners.push_back({(k & 1) ? x : -x, (k & 2) ? h : 0.0f, (k & 4) ? z : -z});
  m.corners = part.corners;
  part.sphere[1] = m.sphere[1] = 0.5f * h;
  part.sphere[3] = m.sphere[3] = 0.5f * std::sqrt(w * w + h * h + d * d);
  m.parts = {part};
  return m;
}

// The bolt: two pieces, each a jagged flat strip from 0 up to 40, two-sided and full bright.
r2build::Mesh Bolt()
{
  r2build::Mesh m;
  m.normals = {{0, 0, 1}};
  m.colorNormals = {0};
  m.colorWeights = {{1, 1, 1, 1}};
  m.pairs = {{0, 0}};
  static const float kJag[2][5] = {{0, 3, -2, 4, 0}, {0, -4, 2, -3, 1}};
  for (int p = 0; p < 2; ++p)
  {
    r2build::MeshGroup g;
    g.color[0] = 1.0f, g.color[1] = 0.9f, g.color[2] = 0.8f, g.color[3] = 1.0f;
    g.flags = 0x2 | 0x8;
    const auto base = static_cast<uint16_t>(m.positions.size());
    for (int k = 0; k < 5; ++k)
    {
      const float y = 10.0f * static_cast<float>(k);
      m.positions.push_back({kJag[p][k] - 0.6f, y, 0.0f});
      m.positions.push_back({kJag[p][k] + 0.6f, y, 0.0f});
    }
    for (int k = 0; k < 4; ++k)
    {
      const auto a = static_cast<uint16_t>(base + 2 * k);
      g.triangles.push_back({a, 0, 0, uint16_t(a + 1), 0, 0, uint16_t(a + 3), 0, 0});
      g.triangles.push_back({a, 0, 0, uint16_t(a + 3), 0, 0, uint16_t(a + 2), 0, 0});
    }
    r2build::MeshPart part;
    part.groups = {g};
    for (int k = 0; k < 8; ++k)
      part.corners.push_back(
          {(k & 1) ? 5.0f : -5.0f, (k & 2) ? 40.0f : 0.0f, (k & 4) ? 1.0f : -1.0f});
    part.sphere[1] = 20.0f;
    part.sphere[3] = 21.0f;
    m.parts.push_back(part);
  }
  m.corners = m.parts[0].corners;
  m.sphere[1] = 20.0f;
  m.sphere[3] = 21.0f;
  return m;
}
} // namespace

boattrack::Course Track(int number)
{
  return number == 3 ? TrackThree() : TrackOne();
}

std::vector<r2build::Entry> Entries(int number)
{
  std::vector<r2build::Entry> out = {boattrack::TrackEntry(Track(number))};
  if (number == 1)
  {
    static const float kIron[3] = {0.2f, 0.22f, 0.25f};
    out.push_back(r2build::MeshEntry("GSTORMBOLH0", Bolt()));
    out.push_back(r2build::MeshEntry("GLANTERNH00", Box(6.0f, 10.0f, 6.0f, kIron)));
  }
  return out;
}
} // namespace numbered
