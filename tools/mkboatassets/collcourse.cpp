// collcourse.cpp -- the collision course's rims, ramps and objects.
#include "tools/mkboatassets/collcourse.h"

#include <cmath>

#include "tools/mkboatassets/boatassets_builder.h"

namespace boatassets
{
namespace
{
constexpr float PI = 3.14159265f;
constexpr float WIDTH = 240.0f;
constexpr float WALL_LOW = -20.0f, WALL_HIGH = 40.0f;
// Lines: the first straight 0-12 along +z at x 0, the far bend 13-19, the back straight 20-32
// along -z at x 800, the near bend 33-39.
constexpr int FIRST_STRAIGHT_LINES = 13, BEND_LINES = 7;
constexpr int BACK_STRAIGHT_FIRST = FIRST_STRAIGHT_LINES + BEND_LINES;
// Outer-rim sectors of the first straight with the graded classes 1-4, and the silent wall.
constexpr int GRADED_FIRST_SECTOR = 2;
constexpr int SILENT_SECTORS[2] = {7, 8};
constexpr int RAMP_FIRST_SECTOR = BACK_STRAIGHT_FIRST + 1;
constexpr int RAMP_COUNT = 10;
constexpr float RAMP_HALF_WIDTH = 10.0f, RAMP_RUN = 40.0f, RAMP_LOW = -3.0f, RAMP_HIGH = 9.0f;
// The ramps' centres from their rim: out of the racing band (the inner 80 % of the width).
constexpr float RAMP_FROM_RIM = 14.0f;

using Vec = std::array<float, 3>;

Vec Sub(const Vec& a, const Vec& b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Cross(const Vec& u, const Vec& v)
{
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
float Dot(const Vec& a, const Vec& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Unit(const Vec& v)
{
  const float l = std::sqrt(Dot(v, v));
  return l > 0 ? Vec{v[0] / l, v[1] / l, v[2] / l} : Vec{0, 0, 0};
}

// The course's direction at line i (as the track builder takes it) and the across direction.
void Across(const boattrack::Course& c, int i, float* ax, float* az)
{
  const int n = static_cast<int>(c.lines.size());
  const auto& a = c.lines[static_cast<size_t>((i + n - 1) % n)];
  const auto& b = c.lines[static_cast<size_t>((i + 1) % n)];
  const Vec d = Unit({b.x - a.x, 0, b.z - a.z});
  *ax = d[2];
  *az = -d[0];
}

// Line i's rim end: side 0 the outer rim, 1 the inner one.
Vec RimEnd(const boattrack::Course& c, int i, int side, float y)
{
  float ax, az;
  Across(c, i, &ax, &az);
  const auto& l = c.lines[static_cast<size_t>(i)];
  const float s = side == 0 ? -0.5f : 0.5f;
  return {l.x + s * ax * l.width, y, l.z + s * az * l.width};
}

struct Builder
{
  boattrack::Course& c;
  std::vector<CourseSpot>* spots;

  // The quad p0 p1 p2 p3 (in order round it) as two triangles whose front faces `facing`.
  Vec Quad(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, int cls, int sector,
           const Vec& facing)
  {
    const auto base = static_cast<uint16_t>(c.vertices.size());
    for (const Vec& p : {p0, p1, p2, p3})
      c.vertices.push_back(p);
    const Vec n = Unit(Cross(Sub(p1, p0), Sub(p2, p0)));
    const bool flip = Dot(n, facing) < 0;
    const auto v = [&](int k) { return static_cast<uint16_t>(base + k); };
    const auto surface = static_cast<uint8_t>(cls);
    if (!flip)
    {
      c.polys.push_back({{v(0), v(1), v(2)}, surface});
      c.polys.push_back({{v(0), v(2), v(3)}, surface});
    }
    else
    {
      c.polys.push_back({{v(0), v(2), v(1)}, surface});
      c.polys.push_back({{v(0), v(3), v(2)}, surface});
    }
    c.polySector.push_back(sector);
    c.polySector.push_back(sector);
    return flip ? Vec{-n[0], -n[1], -n[2]} : n;
  }

  void Spot(int cls, const Vec& p, const Vec& n, int sector)
  {
    if (!spots)
      return;
    for (const CourseSpot& s : *spots)
      if (s.collisionClass == cls)
        return;
    spots->push_back({cls, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, sector});
  }
};

int WallClass(int sector, int side)
{
  if (side != 0)
    return 12;
  if (sector >= GRADED_FIRST_SECTOR && sector < GRADED_FIRST_SECTOR + 4)
    return 1 + sector - GRADED_FIRST_SECTOR;
  if (sector == SILENT_SECTORS[0] || sector == SILENT_SECTORS[1])
    return 99;
  return 12;
}

r2build::TrackObject Object(float x, float y, float z, const char* mesh, const char* identifier)
{
  r2build::TrackObject o;
  o.position[0] = x;
  o.position[1] = y;
  o.position[2] = z;
  o.mesh = mesh;
  o.identifier = identifier;
  return o;
}

boattrack::Course Build(std::vector<CourseSpot>* spots)
{
  boattrack::Course c;
  c.name = COLLISION_COURSE;
  c.loop = true;
  c.amplitude = 0.015625f;
  auto add = [&c](float x, float z)
  {
    boattrack::CrossLine l;
    l.x = x;
    l.z = z;
    l.width = WIDTH;
    c.lines.push_back(l);
  };
  for (int i = 0; i < FIRST_STRAIGHT_LINES; ++i)
    add(0, 100.0f * static_cast<float>(i));
  for (int j = 1; j <= BEND_LINES; ++j)
  {
    const float a = PI - PI * static_cast<float>(j) / 8.0f;
    add(400.0f + 400.0f * std::cos(a), 1200.0f + 400.0f * std::sin(a));
  }
  for (int i = 0; i < FIRST_STRAIGHT_LINES; ++i)
    add(800, 1200.0f - 100.0f * static_cast<float>(i));
  for (int j = 1; j <= BEND_LINES; ++j)
  {
    const float a = -PI * static_cast<float>(j) / 8.0f;
    add(400.0f + 400.0f * std::cos(a), 400.0f * std::sin(a));
  }
  const int n = static_cast<int>(c.lines.size());
  Builder b{c, spots};

  // Rim walls, their front towards the water.
  for (int k = 0; k < n; ++k)
  {
    const int j = (k + 1) % n;
    for (int side = 0; side < 2; ++side)
    {
      const Vec p0 = RimEnd(c, k, side, WALL_LOW), p1 = RimEnd(c, j, side, WALL_LOW);
      const Vec p2 = RimEnd(c, j, side, WALL_HIGH), p3 = RimEnd(c, k, side, WALL_HIGH);
      const Vec mid = RimEnd(c, k, 1 - side, 0);
      const Vec at = {(p0[0] + p1[0]) / 2, 0.0f, (p0[2] + p1[2]) / 2};
      const Vec normal = b.Quad(p0, p1, p2, p3, WallClass(k, side), k, Sub(mid, at));
      b.Spot(WallClass(k, side), at, normal, k);
    }
  }

  // Ramps along the back straight, alternately by its outer and inner rim, rising ahead.
  for (int r = 0; r < RAMP_COUNT; ++r)
  {
    const int k = RAMP_FIRST_SECTOR + r;
    const auto& from = c.lines[static_cast<size_t>(k)];
    const auto& to = c.lines[static_cast<size_t>(k + 1)];
    const Vec ahead = Unit({to.x - from.x, 0, to.z - from.z});
    float ax, az;
    Across(c, k, &ax, &az);
    const float off = (r % 2 == 0 ? -1.0f : 1.0f) * (WIDTH / 2 - RAMP_FROM_RIM);
    const Vec centre = {(from.x + to.x) / 2 + off * ax, 0, (from.z + to.z) / 2 + off * az};
    auto corner = [&](float across, float along, float y) -> Vec
    {
      return {centre[0] + across * ax + along * ahead[0], y,
              centre[2] + across * az + along * ahead[2]};
    };
    const float h = RAMP_RUN / 2;
    const Vec p0 = corner(-RAMP_HALF_WIDTH, -h, RAMP_LOW),
              p1 = corner(RAMP_HALF_WIDTH, -h, RAMP_LOW);
    const Vec p2 = corner(RAMP_HALF_WIDTH, h, RAMP_HIGH),
              p3 = corner(-RAMP_HALF_WIDTH, h, RAMP_HIGH);
    const Vec facing = {-ahead[0], 1.0f, -ahead[2]};
    const Vec normal = b.Quad(p0, p1, p2, p3, 20 + r, k, facing);
    b.Spot(20 + r, {centre[0], (RAMP_LOW + RAMP_HIGH) / 2, centre[2]}, normal, k);
  }

  // The pickups: subtypes 1-16 in four rows of four from z 300, the swinging ones' swing (along
  // their own x axis) kept inside the rims.
  for (int s = 1; s <= 16; ++s)
  {
    const int row = (s - 1) / 4, col = (s - 1) % 4;
    const bool wide = s == 9 || s == 10 || s == 15 || s == 16; // a swing of 100
    const float x = (static_cast<float>(col) - 1.5f) * (wide ? 4.0f : 30.0f);
    const bool floats = s <= 2 || (s >= 5 && s <= 10);
    r2build::TrackObject o =
        Object(x, 17.0f, 300.0f + 100.0f * static_cast<float>(row),
               s % 2 == 0 ? "GHWPICKLGH0" : "GHWPICKSMH0", floats ? "ZELVOREG" : "ZELVOHOV");
    o.obClass = 1;
    o.obSubtype = static_cast<uint16_t>(s);
    // Weight 2 over the identifier's 1, so that computer racers (weight 4) touch them too and
    // take them in the attract demo.
    o.weight = 2;
    c.objects.push_back(o);
  }
  // Buoys: a plain one, one that launches a fast human (instance flag 2), one that launches a
  // fast computer boat (4).
  for (int i = 0; i < 3; ++i)
  {
    r2build::TrackObject o =
        Object(-60.0f + 60.0f * static_cast<float>(i), 0, 850.0f, COURSE_BUOY_MESH, "BUOYMEDI");
    o.flags = 0x8;
    o.mass = 50;
    o.instanceFlags = i == 0 ? 0u : (i == 1 ? 2u : 4u);
    c.objects.push_back(o);
  }
  // Junk rafts: one loose, one held fast (instance flag 8).
  for (int i = 0; i < 2; ++i)
  {
    r2build::TrackObject o =
        Object(i == 0 ? -30.0f : 30.0f, 0, 1000.0f, COURSE_RAFT_MESH, "BOATJUNK");
    o.flags = 0x8;
    o.mass = 20;
    o.instanceFlags = i == 0 ? 0u : 8u;
    c.objects.push_back(o);
  }
  c.objects.push_back(Object(0, 0, 1100.0f, COURSE_PILING_MESH, "PILINGCO"));
  return c;
}

r2build::Entry ShapeEntry(const char* name, float length, float beam, float keel, float deck,
                          float radius, float b, float g, float r)
{
  HullShape s;
  s.length = length;
  s.beam = beam;
  s.keelY = keel;
  s.chineY = keel / 2;
  s.deckY = deck;
  s.color[0] = b;
  s.color[1] = g;
  s.color[2] = r;
  r2build::Mesh m = HullMesh(s, false);
  m.points = {{radius, 0.0f, 0.0f, 0.0f}}; // radius, centre
  return r2build::MeshEntry(name, m);
}
} // namespace

boattrack::Course CollisionCourse()
{
  return Build(nullptr);
}

std::vector<CourseSpot> CollisionCourseSpots()
{
  std::vector<CourseSpot> spots;
  Build(&spots);
  return spots;
}

std::vector<r2build::Entry> CollisionCourseEntries()
{
  std::vector<r2build::Entry> out;
  out.push_back(ShapeEntry(COURSE_BUOY_MESH, 6, 6, -3, 5, 4, 0.1f, 0.4f, 1.0f));
  out.push_back(ShapeEntry(COURSE_RAFT_MESH, 12, 8, -1, 1.5f, 6, 0.2f, 0.4f, 0.5f));
  out.push_back(ShapeEntry(COURSE_PILING_MESH, 4, 4, -6, 12, 3, 0.3f, 0.3f, 0.35f));
  out.push_back(boattrack::TrackEntry(CollisionCourse()));
  return out;
}
} // namespace boatassets
