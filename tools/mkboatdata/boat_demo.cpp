// boat_demo.cpp -- the demo track and its content, computed.
#include "tools/mkboatdata/boat_demo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>

#include "tools/mkboatdata/boat_content.h"

namespace boatdemo
{
namespace
{
using r2build::Entry;
using r2build::Mesh;
using r2build::MeshGroup;
using r2build::MeshPart;
using Vec = std::array<float, 3>;

constexpr double TWO_PI = 6.283185307179586;

// ---- textures ---------------------------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// 0..1 value noise on a grid of cell pixels, wrapping at the texture's width and height.
float Noise(uint32_t x, uint32_t y, uint32_t cell, uint32_t w, uint32_t h, uint32_t seed)
{
  const uint32_t cw = std::max(1u, w / cell), ch = std::max(1u, h / cell);
  const float fx = static_cast<float>(x % cell) / static_cast<float>(cell);
  const float fy = static_cast<float>(y % cell) / static_cast<float>(cell);
  const uint32_t x0 = (x / cell) % cw, y0 = (y / cell) % ch;
  const uint32_t x1 = (x0 + 1) % cw, y1 = (y0 + 1) % ch;
  auto v = [&](uint32_t a, uint32_t b)
  { return static_cast<float>(Hash(a, b, seed) & 0xFFFF) / 65535.0f; };
  const float top = v(x0, y0) + (v(x1, y0) - v(x0, y0)) * fx;
  const float bottom = v(x0, y1) + (v(x1, y1) - v(x0, y1)) * fx;
  return top + (bottom - top) * fy;
}

uint8_t Byte(float v)
{
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Pixels as 0xAABBGGRR words (red first in memory), made by a function of x and y giving
// red, green, blue and alpha.
Entry TextureEntry(const std::string& name, uint32_t w, uint32_t h,
                   const std::function<std::array<float, 4>(uint32_t, uint32_t)>& pixel)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = w;
  t.height = h;
  t.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
    {
      const std::array<float, 4> c = pixel(x, y);
      uint8_t* p = &t.pixels[(static_cast<size_t>(y) * w + x) * 4];
      for (int k = 0; k < 4; ++k)
        p[k] = Byte(c[static_cast<size_t>(k)]);
    }
  Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

std::vector<Entry> Textures()
{
  std::vector<Entry> v;
  v.push_back(TextureEntry("TDEMROCKA00", 64, 64,
                           [](uint32_t x, uint32_t y)
                           {
                             const float n = 0.6f * Noise(x, y, 8, 64, 64, 1) +
                                             0.4f * Noise(x, y, 2, 64, 64, 2);
                             const float strata = (y % 16) < 2 ? 0.75f : 1.0f;
                             return std::array<float, 4>{(0.35f + 0.35f * n) * strata,
                                                         (0.30f + 0.30f * n) * strata,
                                                         (0.25f + 0.25f * n) * strata, 1};
                           }));
  v.push_back(TextureEntry(
      "TDEMGRASA00", 64, 64,
      [](uint32_t x, uint32_t y)
      {
        const float n = 0.5f * Noise(x, y, 16, 64, 64, 3) + 0.5f * Noise(x, y, 4, 64, 64, 4);
        return std::array<float, 4>{0.15f + 0.2f * n, 0.40f + 0.35f * n, 0.10f + 0.1f * n, 1};
      }));
  v.push_back(TextureEntry("TDEMBUOYA00", 32, 32,
                           [](uint32_t, uint32_t y)
                           {
                             const bool red = (y / 8) % 2 == 0;
                             return red ? std::array<float, 4>{0.9f, 0.1f, 0.1f, 1}
                                        : std::array<float, 4>{0.95f, 0.95f, 0.95f, 1};
                           }));
  v.push_back(TextureEntry("TDEMCRATA00", 32, 32,
                           [](uint32_t x, uint32_t y)
                           {
                             const bool border =
                                 x < 2 || y < 2 || x > 29 || y > 29 || x == y || x + y == 31;
                             const float n = Noise(x, y, 4, 32, 32, 5);
                             const float plank = (x % 8) == 0 ? 0.7f : 1.0f;
                             return border ? std::array<float, 4>{0.25f, 0.15f, 0.05f, 1}
                                           : std::array<float, 4>{(0.55f + 0.15f * n) * plank,
                                                                  (0.38f + 0.1f * n) * plank,
                                                                  (0.18f + 0.05f * n) * plank, 1};
                           }));
  // A chevron pointing right on yellow: which way the sign turns shows on screen.
  v.push_back(TextureEntry("TDEMSIGNA00", 64, 32,
                           [](uint32_t x, uint32_t y)
                           {
                             const int dy = std::abs(static_cast<int>(y) - 16);
                             const int cx = static_cast<int>(x) - 16;
                             const bool chevron = cx >= dy && cx <= dy + 12;
                             const bool frame = x < 2 || y < 2 || x > 61 || y > 29;
                             return chevron || frame ? std::array<float, 4>{0.05f, 0.05f, 0.05f, 1}
                                                     : std::array<float, 4>{1.0f, 0.85f, 0.1f, 1};
                           }));
  v.push_back(TextureEntry("TDEMFLAGA00", 32, 64,
                           [](uint32_t x, uint32_t y)
                           {
                             const bool white = ((x / 8) + (y / 8)) % 2 == 0;
                             return white ? std::array<float, 4>{1, 1, 1, 1}
                                          : std::array<float, 4>{0.05f, 0.05f, 0.2f, 1};
                           }));
  // Water frames: ripples that move a little each frame, in the track's water letters.
  const std::vector<std::string> water = WaterTextureNames();
  for (int k = 0; k < 32; ++k)
    v.push_back(TextureEntry(
        water[static_cast<size_t>(k)], 32, 32,
        [k](uint32_t x, uint32_t y)
        {
          const double a = TWO_PI * (x / 32.0 + k / 32.0);
          const double b = TWO_PI * (y / 32.0 * 2 + k / 16.0);
          const float r = static_cast<float>(0.5 + 0.25 * std::sin(a) + 0.25 * std::sin(b));
          return std::array<float, 4>{0.05f + 0.1f * r, 0.25f + 0.2f * r, 0.45f + 0.25f * r, 0.75f};
        }));
  for (int j = 0; j < 4; ++j)
    v.push_back(TextureEntry(water[static_cast<size_t>(32 + j)], 32, 32,
                             [j](uint32_t x, uint32_t y)
                             {
                               const float foam = Noise(x, y + 8 * static_cast<uint32_t>(j), 4, 32,
                                                        32, 10 + static_cast<uint32_t>(j));
                               const float f = foam > 0.6f ? 1.0f : 0.4f;
                               return std::array<float, 4>{f, f, f, foam};
                             }));
  // Spray, splash and steam: soft white discs.
  for (const char* name : {"T_FSPLA_A20", "T_FSPLA_B20", "T_XSTEA_A01"})
    v.push_back(TextureEntry(name, 32, 32,
                             [](uint32_t x, uint32_t y)
                             {
                               const float dx = (static_cast<float>(x) - 15.5f) / 16.0f,
                                           dy = (static_cast<float>(y) - 15.5f) / 16.0f;
                               const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                               return std::array<float, 4>{1, 1, 1, a};
                             }));
  return v;
}

// ---- meshes -----------------------------------------------------------------------------------

// Bounds of the points: a sphere round the box's middle and the box's eight corners.
void Bounds(const std::vector<Vec>& points, float sphere[4], std::vector<Vec>* corners)
{
  Vec lo = points.front(), hi = points.front();
  for (const Vec& p : points)
    for (size_t k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  float r2 = 0;
  for (int k = 0; k < 3; ++k)
    sphere[k] = 0.5f * (lo[static_cast<size_t>(k)] + hi[static_cast<size_t>(k)]);
  for (const Vec& p : points)
  {
    const float dx = p[0] - sphere[0], dy = p[1] - sphere[1], dz = p[2] - sphere[2];
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  sphere[3] = std::sqrt(r2) + 0.01f;
  corners->clear();
  for (int c = 0; c < 8; ++c)
    corners->push_back({c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]});
}

Vec Normalise(Vec v)
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0)
    for (float& x : v)
      x /= l;
  return v;
}

// Builds one mesh object a part at a time. Each group gets its own copies of the vertices it
// uses, each with its own colour record, normal and texture pair, so that a group's material
// names exactly its own pairs (the set-up scales a material's pairs once).
class MeshMaker
{
public:
  explicit MeshMaker(uint32_t flags = 0) { mesh_.flags = flags; }

  uint16_t Vertex(const Vec& p, const Vec& n, float u, float v)
  {
    pending_.push_back({p, Normalise(n), {u, v}});
    return static_cast<uint16_t>(pending_.size() - 1);
  }
  void Triangle(MeshGroup& g, uint16_t a, uint16_t b, uint16_t c)
  {
    g.triangles.push_back({a, a, a, b, b, b, c, c, c});
  }
  // Closes the part made of the groups given, from the vertices since the last part.
  void EndPart(std::vector<MeshGroup> groups)
  {
    MeshPart part;
    std::vector<Vec> points;
    for (MeshGroup& g : groups)
    {
      std::vector<int> copy(pending_.size(), -1);
      g.firstPair = static_cast<int32_t>(mesh_.pairs.size());
      for (auto& t : g.triangles)
        for (int k = 0; k < 3; ++k)
        {
          const uint16_t from = t[static_cast<size_t>(3 * k)];
          if (copy[from] < 0)
          {
            copy[from] = static_cast<int>(mesh_.positions.size());
            const Pending& v = pending_[from];
            const auto i = static_cast<uint16_t>(mesh_.positions.size());
            mesh_.positions.push_back(v.p);
            mesh_.normals.push_back(v.n);
            mesh_.colorNormals.push_back(i);
            mesh_.colorWeights.push_back({0, 0, 0, 0});
            mesh_.pairs.push_back(v.uv);
            points.push_back(v.p);
          }
          const auto to = static_cast<uint16_t>(copy[from]);
          for (int c = 0; c < 3; ++c)
            t[static_cast<size_t>(3 * k + c)] = to;
        }
      g.pairCount = static_cast<int32_t>(mesh_.pairs.size()) - g.firstPair;
    }
    part.groups = std::move(groups);
    Bounds(points, part.sphere, &part.corners);
    mesh_.parts.push_back(part);
    pending_.clear();
  }
  Mesh Finish()
  {
    Bounds(mesh_.positions, mesh_.sphere, &mesh_.corners);
    return mesh_;
  }

private:
  struct Pending
  {
    Vec p, n;
    std::array<float, 2> uv;
  };
  Mesh mesh_;
  std::vector<Pending> pending_;
};

MeshGroup Group(const std::string& texture, uint16_t flags = 0)
{
  MeshGroup g;
  g.texture = texture;
  g.flags = flags;
  return g;
}

MeshGroup Colour(float red, float green, float blue, uint16_t flags = 0)
{
  MeshGroup g;
  g.color[0] = blue;
  g.color[1] = green;
  g.color[2] = red;
  g.color[3] = 1;
  g.flags = flags;
  return g;
}

// A closed n-sided prism from y0 to y1 of radius r round the Y axis, its sides in one group.
void Prism(MeshMaker& mm, MeshGroup& g, int n, float r, float y0, float y1, float x = 0,
           float z = 0)
{
  for (int i = 0; i < n; ++i)
  {
    const double a0 = TWO_PI * i / n, a1 = TWO_PI * (i + 1) / n;
    const Vec n0{static_cast<float>(std::cos(a0)), 0, static_cast<float>(std::sin(a0))};
    const Vec n1{static_cast<float>(std::cos(a1)), 0, static_cast<float>(std::sin(a1))};
    const float u0 = static_cast<float>(i) / static_cast<float>(n),
                u1 = static_cast<float>(i + 1) / static_cast<float>(n);
    const uint16_t a = mm.Vertex({x + r * n0[0], y0, z + r * n0[2]}, n0, u0, 1);
    const uint16_t b = mm.Vertex({x + r * n1[0], y0, z + r * n1[2]}, n1, u1, 1);
    const uint16_t c = mm.Vertex({x + r * n1[0], y1, z + r * n1[2]}, n1, u1, 0);
    const uint16_t d = mm.Vertex({x + r * n0[0], y1, z + r * n0[2]}, n0, u0, 0);
    mm.Triangle(g, a, c, b);
    mm.Triangle(g, a, d, c);
  }
}

// An axis-aligned box with its faces in one group, each face showing the whole texture.
void Box(MeshMaker& mm, MeshGroup& g, const Vec& lo, const Vec& hi)
{
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side)
    {
      Vec n{0, 0, 0};
      n[static_cast<size_t>(axis)] = side ? 1.0f : -1.0f;
      const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      uint16_t q[4];
      for (int k = 0; k < 4; ++k)
      {
        Vec p;
        p[static_cast<size_t>(axis)] =
            side ? hi[static_cast<size_t>(axis)] : lo[static_cast<size_t>(axis)];
        const bool uh = k == 1 || k == 2, vh = k >= 2;
        p[static_cast<size_t>(ua)] = uh ? hi[static_cast<size_t>(ua)] : lo[static_cast<size_t>(ua)];
        p[static_cast<size_t>(va)] = vh ? hi[static_cast<size_t>(va)] : lo[static_cast<size_t>(va)];
        q[k] = mm.Vertex(p, n, uh ? 1.0f : 0.0f, vh ? 0.0f : 1.0f);
      }
      if (side)
      {
        mm.Triangle(g, q[0], q[1], q[2]);
        mm.Triangle(g, q[0], q[2], q[3]);
      }
      else
      {
        mm.Triangle(g, q[0], q[2], q[1]);
        mm.Triangle(g, q[0], q[3], q[2]);
      }
    }
}

// A quad in the X-Y plane facing +Z, two-sided.
void Panel(MeshMaker& mm, MeshGroup& g, float w, float y0, float y1)
{
  const Vec n{0, 0, 1};
  const uint16_t a = mm.Vertex({-w / 2, y0, 0}, n, 0, 1);
  const uint16_t b = mm.Vertex({w / 2, y0, 0}, n, 1, 1);
  const uint16_t c = mm.Vertex({w / 2, y1, 0}, n, 1, 0);
  const uint16_t d = mm.Vertex({-w / 2, y1, 0}, n, 0, 0);
  mm.Triangle(g, a, b, c);
  mm.Triangle(g, a, c, d);
}

Entry Buoy(const std::string& name, int sides, const std::string& next, float switch2)
{
  MeshMaker mm;
  MeshGroup body = Group("TDEMBUOYA00");
  Prism(mm, body, sides, 6, -4, 14);
  MeshGroup cap = Colour(0.9f, 0.1f, 0.1f);
  const uint16_t top = mm.Vertex({0, 17, 0}, {0, 1, 0}, 0.5f, 0.5f);
  for (int i = 0; i < sides; ++i)
  {
    const double a0 = TWO_PI * i / sides, a1 = TWO_PI * (i + 1) / sides;
    const uint16_t p =
        mm.Vertex({6 * static_cast<float>(std::cos(a0)), 14, 6 * static_cast<float>(std::sin(a0))},
                  {static_cast<float>(std::cos(a0)), 1, static_cast<float>(std::sin(a0))}, 0, 0);
    const uint16_t q =
        mm.Vertex({6 * static_cast<float>(std::cos(a1)), 14, 6 * static_cast<float>(std::sin(a1))},
                  {static_cast<float>(std::cos(a1)), 1, static_cast<float>(std::sin(a1))}, 1, 0);
    mm.Triangle(cap, p, top, q);
  }
  mm.EndPart({body, cap});
  Mesh m = mm.Finish();
  m.points = {{8, 0, 5, 0}};
  m.next = next;
  m.lodDistance2 = switch2;
  return r2build::MeshEntry(name, m);
}

std::vector<Entry> ObjectMeshes()
{
  std::vector<Entry> v;
  // The coarser level's switch distance grows fourfold per buoy record that shares it.
  v.push_back(Buoy("GBUOY______", 8, "GBUOYLOD1__", 0));
  v.push_back(Buoy("GBUOYLOD1__", 4, "", 400.0f * 400.0f));
  {
    MeshMaker mm;
    MeshGroup g = Group("TDEMCRATA00");
    Box(mm, g, {-6, -3, -6}, {6, 5, 6});
    mm.EndPart({g});
    Mesh m = mm.Finish();
    m.points = {{8, 0, 1, 0}};
    v.push_back(r2build::MeshEntry("GJUNKCRATE_", m));
  }
  {
    MeshMaker mm;
    MeshGroup g = Group("TDEMCRATA00");
    Prism(mm, g, 6, 5, -2, 2);
    mm.EndPart({g});
    Mesh m = mm.Finish();
    m.points = {{6, 0, 0, 0}};
    v.push_back(r2build::MeshEntry("GJUNKDRUM__", m));
  }
  {
    // A lamp post whose head carries a point light.
    MeshMaker mm;
    MeshGroup pole = Colour(0.35f, 0.35f, 0.4f);
    Prism(mm, pole, 4, 1.2f, 0, 40);
    mm.EndPart({pole});
    MeshGroup head = Colour(1.0f, 0.9f, 0.5f, 0x8);
    Box(mm, head, {-3, 40, -3}, {3, 45, 3});
    mm.EndPart({head});
    Mesh m = mm.Finish();
    r2build::MeshLight light;
    light.position[1] = 42;
    light.range = 260;
    light.falloff = 1;
    light.color[0] = 0.45f; // blue, green, red
    light.color[1] = 0.8f;
    light.color[2] = 1.0f;
    light.intensity = 1.5f;
    light.type = 0;
    m.lights = {light};
    m.points = {{3, 0, 20, 0}};
    v.push_back(r2build::MeshEntry("GLAMPPOST__", m));
  }
  {
    // The sign turns to the camera: a panel on a post.
    MeshMaker mm;
    MeshGroup post = Colour(0.3f, 0.3f, 0.3f);
    Prism(mm, post, 4, 0.8f, 0, 12);
    MeshGroup face = Group("TDEMSIGNA00", 0x2);
    Panel(mm, face, 28, 12, 26);
    mm.EndPart({post, face});
    Mesh m = mm.Finish();
    m.points = {{4, 0, 10, 0}};
    v.push_back(r2build::MeshEntry("GSIGNARROW_", m));
  }
  {
    // Banners drawn in the sorted pass.
    MeshMaker mm;
    MeshGroup face = Group("TDEMFLAGA00", 0x2);
    Panel(mm, face, 18, 6, 42);
    mm.EndPart({face});
    Mesh m = mm.Finish();
    m.points = {{4, 0, 20, 0}};
    v.push_back(r2build::MeshEntry("GBANNER____", m));
  }
  return v;
}

// ---- the track ----------------------------------------------------------------------------------

float InnerRadius(double a)
{
  return CentreRadius(a) - HalfWidth(a);
}
float OuterRadius(double a)
{
  return CentreRadius(a) + HalfWidth(a);
}
Vec At(double a, float r, float y)
{
  return {r * static_cast<float>(std::cos(a)), y, r * static_cast<float>(std::sin(a))};
}

// The bank's rows: offset from the water's edge outwards, height. A rock slope from under the
// water's edge, then a grass hill.
constexpr int BANK_ROW_COUNT = 4;
constexpr float BANK_ROWS[BANK_ROW_COUNT][2] = {{-10, -6}, {50, 32}, {170, 58}, {420, 130}};

// The bank's height at an offset beyond the water's edge.
float BankHeight(float offset)
{
  if (offset <= BANK_ROWS[0][0])
    return BANK_ROWS[0][1];
  for (int r = 0; r + 1 < BANK_ROW_COUNT; ++r)
    if (offset <= BANK_ROWS[r + 1][0])
    {
      const float f = (offset - BANK_ROWS[r][0]) / (BANK_ROWS[r + 1][0] - BANK_ROWS[r][0]);
      return BANK_ROWS[r][1] + f * (BANK_ROWS[r + 1][1] - BANK_ROWS[r][1]);
    }
  return BANK_ROWS[BANK_ROW_COUNT - 1][1];
}

// One bank of sector k: side -1 inner, +1 outer. Rows from under the water's edge up the slope
// and the hill behind it, three columns along the sector.
void Bank(MeshMaker& mm, int k, int side)
{
  const double a0 = EdgeAngle(k), a1 = EdgeAngle(k + 1);
  const float s = static_cast<float>(side);
  constexpr float V[BANK_ROW_COUNT] = {0, 1, 2, 4};
  uint16_t idx[3][BANK_ROW_COUNT];
  for (int c = 0; c < 3; ++c)
  {
    const double a = a0 + (a1 - a0) * c / 2.0;
    const float edge = side < 0 ? InnerRadius(a) : OuterRadius(a);
    const Vec radial{static_cast<float>(std::cos(a)), 0, static_cast<float>(std::sin(a))};
    for (int r = 0; r < BANK_ROW_COUNT; ++r)
    {
      const Vec p = At(a, edge + s * BANK_ROWS[r][0], BANK_ROWS[r][1]);
      // The normal of the stretch above the row (the last row: the one below it), leaning
      // towards the water.
      const int lo = r + 1 < BANK_ROW_COUNT ? r : r - 1;
      const float run = BANK_ROWS[lo + 1][0] - BANK_ROWS[lo][0];
      const float rise = BANK_ROWS[lo + 1][1] - BANK_ROWS[lo][1];
      const Vec n{-s * rise * radial[0], run, -s * rise * radial[2]};
      // Tiled along the track, one tile a column; a sector's pairs stay inside the ranges the
      // bake keeps as they are.
      idx[c][r] = mm.Vertex(p, n, static_cast<float>(c), V[r]);
    }
  }
  MeshGroup rock = Group("TDEMROCKA00", 0x2);
  MeshGroup grass = Group("TDEMGRASA00", 0x2);
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r + 1 < BANK_ROW_COUNT; ++r)
    {
      MeshGroup& g = r < 2 ? rock : grass;
      mm.Triangle(g, idx[c][r], idx[c + 1][r], idx[c + 1][r + 1]);
      mm.Triangle(g, idx[c][r], idx[c + 1][r + 1], idx[c][r + 1]);
    }
  mm.EndPart({rock, grass});
}

// An object at the sector's middle: across -1 the inner water edge .. +1 the outer one, on the
// water; or with bank set, that far beyond the edge of side across (-1 or 1), on the bank (near
// enough that its sphere still touches the sector, or it would be filed in none).
r2build::TrackObject Object(int sector, float across, const char* mesh, const char* id,
                            uint16_t flags, float bank = 0)
{
  const double a = 0.5 * (EdgeAngle(sector) + EdgeAngle(sector + 1));
  const float r = CentreRadius(a) + across * HalfWidth(a) + (across < 0 ? -bank : bank);
  r2build::TrackObject o;
  const Vec p = At(a, r, bank > 0 ? BankHeight(bank) : 0);
  o.position[0] = p[0];
  o.position[1] = p[1];
  o.position[2] = p[2];
  o.angles[0] = static_cast<uint16_t>(static_cast<uint32_t>(a / TWO_PI * 65536.0) & 0xFFFF);
  o.flags = flags;
  o.mesh = mesh;
  o.identifier = id;
  o.mass = 5;
  o.rigParameter = 0.5f;
  return o;
}
} // namespace

float CentreRadius(double a)
{
  return static_cast<float>(2400.0 + 300.0 * std::sin(2 * a));
}

float HalfWidth(double a)
{
  return static_cast<float>(200.0 + 40.0 * std::cos(3 * a));
}

double EdgeAngle(int edge)
{
  return TWO_PI * (edge % SECTORS) / SECTORS;
}

std::vector<std::string> WaterTextureNames()
{
  const auto& t = "L9"; // track 9's water letters
  std::vector<std::string> v;
  for (int k = 0; k < 32; ++k)
  {
    std::string n = "T.TWAT1...0";
    n[1] = t[0];
    n[7] = static_cast<char>('0' + k / 10);
    n[8] = static_cast<char>('0' + k % 10);
    n[9] = t[1];
    v.push_back(n);
  }
  for (int j = 0; j < 4; ++j)
  {
    std::string n = "T.TWATR_W..";
    n[1] = t[0];
    n[9] = "2220"[j];
    n[10] = static_cast<char>('0' + j);
    v.push_back(n);
  }
  return v;
}

r2build::Track Track()
{
  r2build::Track t;
  constexpr int N = SECTORS;
  for (int k = 0; k < N; ++k)
  {
    r2build::TrackEdge e;
    e.dx = static_cast<float>(std::cos(EdgeAngle(k)));
    e.dz = static_cast<float>(std::sin(EdgeAngle(k)));
    e.height = 0;
    e.fog = k >= FOG_FIRST && k <= FOG_LAST ? 0 : -1;
    t.edges.push_back(e);
  }
  r2build::TrackFog fog;
  fog.red = 0.55f;
  fog.green = 0.6f;
  fog.blue = 0.7f;
  for (size_t i = 0; i < fog.table.size(); ++i)
    fog.table[i] = static_cast<uint8_t>(std::min<size_t>(255, i * 6));
  t.fogs.push_back(fog);
  // Light definitions: a high warm sun, a low red evening light, a cool blue one.
  t.lights.push_back({{-0.4f, -0.8f, 0.45f}, {0.7f, 0.9f, 1.0f}, 0.8f, 0, 1});
  t.lights.push_back({{0.8f, -0.3f, 0.5f}, {0.3f, 0.5f, 1.0f}, 0.9f, 0, 1});
  t.lights.push_back({{0.2f, -0.9f, -0.4f}, {1.0f, 0.7f, 0.5f}, 0.7f, 0, 1});
  for (int k = 0; k < N; ++k)
  {
    r2build::TrackSector s;
    s.nearEdge = k;
    s.farEdge = (k + 1) % N;
    const double a0 = EdgeAngle(k), a1 = EdgeAngle(k + 1);
    const float outline[4] = {InnerRadius(a0), OuterRadius(a0), InnerRadius(a1), OuterRadius(a1)};
    const float outer[4] = {outline[0] - 80, outline[1] + 80, outline[2] - 80, outline[3] + 80};
    std::memcpy(s.outline, outline, sizeof outline);
    std::memcpy(s.outer, outer, sizeof outer);
    for (int d = -2; d <= 6; ++d)
      s.visible.push_back((k + d + N) % N);
    // Colours drift round the loop (blue, green, red).
    const double a = TWO_PI * k / N;
    s.color[0] = static_cast<float>(0.75 + 0.25 * std::cos(a));
    s.color[1] = static_cast<float>(0.8 + 0.2 * std::sin(2 * a));
    s.color[2] = static_cast<float>(0.75 - 0.25 * std::cos(a));
    s.colorIntensity = 1;
    s.light = k >= 55 ? -1 : (k / 20) % 3;
    s.mirror = k >= MIRROR_FIRST && k <= MIRROR_LAST ? 1.0f : 0.0f;
    s.meshFirst = MESHES_PER_SECTOR * k;
    s.meshCount = MESHES_PER_SECTOR;
    t.sectors.push_back(s);
  }
  // Checkpoints 1-5 every tenth link, the finish and lap line where the loop closes.
  for (int k = 0; k < N; ++k)
  {
    std::array<uint32_t, 4> wires{};
    if (k == N - 1)
      wires = {6, 9, 0, 0};
    else if (k % 10 == 9)
      wires[0] = static_cast<uint32_t>((k + 1) / 10);
    t.links.push_back({k, (k + 1) % N, wires});
  }
  // Walls along both water edges.
  for (int k = 0; k < N; ++k)
    for (int rim = 0; rim < 2; ++rim)
      for (float y : {-20.0f, 40.0f})
      {
        const double a = EdgeAngle(k);
        t.vertices.push_back(At(a, rim ? OuterRadius(a) : InnerRadius(a), y));
      }
  auto vertex = [](int edge, int rim, int top)
  { return static_cast<uint16_t>(4 * (edge % N) + 2 * rim + top); };
  for (int k = 0; k < N; ++k)
  {
    const int j = k + 1;
    const auto p = static_cast<uint16_t>(t.polys.size());
    t.polys.push_back({{vertex(k, 0, 0), vertex(k, 0, 1), vertex(j, 0, 0)}, 12});
    t.polys.push_back({{vertex(j, 0, 0), vertex(k, 0, 1), vertex(j, 0, 1)}, 12});
    t.polys.push_back({{vertex(k, 1, 0), vertex(j, 1, 0), vertex(k, 1, 1)}, 12});
    t.polys.push_back({{vertex(j, 1, 0), vertex(j, 1, 1), vertex(k, 1, 1)}, 12});
    t.sectors[static_cast<size_t>(k)].polys = {p, static_cast<uint16_t>(p + 1),
                                               static_cast<uint16_t>(p + 2),
                                               static_cast<uint16_t>(p + 3)};
  }
  // Terrain lights: warm points over three stretches of the outer bank.
  for (int k : {5, 25, 45})
  {
    r2build::TrackLightTemplate l;
    const double a = 0.5 * (EdgeAngle(k) + EdgeAngle(k + 1));
    const Vec p = At(a, OuterRadius(a) + 30, 40);
    std::memcpy(l.position, p.data(), sizeof l.position);
    l.range = 420;
    l.color[0] = 0.3f;
    l.color[1] = 0.6f;
    l.color[2] = 1.0f;
    l.intensity = 1.2f;
    l.type = 0;
    t.templates.push_back(l);
  }
  // Three starts across the water of sector 1, heading along the loop.
  for (int i = 0; i < STARTS; ++i)
  {
    const double a = 0.5 * (EdgeAngle(1) + EdgeAngle(2));
    const Vec p = At(a, CentreRadius(a) + (static_cast<float>(i) - 1) * 80.0f, 0);
    t.starts.push_back(
        {p[0], 0, p[2], static_cast<uint32_t>((a / TWO_PI + 0.25) * 65536.0) & 0xFFFF});
  }
  // Objects: buoy pairs every fourth sector (mirrored where the water mirrors), floating junk,
  // lamp posts with their light, signs that turn to the camera, banners in the sorted pass.
  for (int k = 2; k < N; k += 4)
  {
    const auto mirror =
        static_cast<uint16_t>(0x0008 | (k >= MIRROR_FIRST && k <= MIRROR_LAST ? 0x0020 : 0));
    t.objects.push_back(Object(k, -0.8f, "GBUOY______", "BUOYMEDI", mirror));
    t.objects.push_back(
        Object(k, 0.8f, "GBUOY______", k % 8 == 2 ? "buoylarg" : "BUOYMEDI", mirror));
  }
  for (int k : {6, 13, 22, 34, 41, 52})
    t.objects.push_back(Object(k, k % 2 ? 0.3f : -0.3f, k % 3 ? "GJUNKCRATE_" : "GJUNKDRUM__",
                               k % 3 ? "JUNKTRAS" : "JUNKTIRE", 0x0008));
  for (int k : {4, 24, 44})
    t.objects.push_back(Object(k, 1, "GLAMPPOST__", "LITEPOLM", 0, 15));
  for (int k : {8, 18, 38, 48})
    t.objects.push_back(Object(k, -1, "GSIGNARROW_", "SIGNARRO", 0x0002, 12));
  for (int k : {0, 15, 30, 45})
    t.objects.push_back(Object(k, 1, "GBANNER____", "SIGNFINI", 0x1000, 12));
  // One waterfall record made, one skipped; two steam plumes and a line of smoke.
  {
    std::array<uint32_t, 11> w{};
    const double a = EdgeAngle(40);
    const Vec s = At(a, OuterRadius(a) + 40, 30), e = At(a, OuterRadius(a) - 5, 0);
    auto f = [](float x)
    {
      uint32_t u;
      std::memcpy(&u, &x, 4);
      return u;
    };
    w = {0, 0, f(s[0]), f(s[1]), f(s[2]), f(60), f(30), f(e[0]), f(e[1]), f(e[2]), 1};
    t.waterfalls.push_back(w);
    w[0] = 1;
    t.waterfalls.push_back(w);
    // An effect record: group, type and flags, then position, extent, direction (up), the
    // particle size, rate, brightness range, scale, alpha and velocity factors and the spin.
    auto effect = [&](uint32_t group, uint32_t type, uint32_t flags, const Vec& p,
                      const Vec& extent, float size, float rate, float low, float high, float alpha,
                      uint32_t spin)
    {
      t.effects.push_back({group | type << 8 | flags << 16, f(p[0]), f(p[1]), f(p[2]), f(extent[0]),
                           f(extent[1]), f(extent[2]), f(0), f(1), f(0), f(size), f(size), f(rate),
                           f(low), f(high), f(1.01f), f(alpha), f(0.99f), spin});
    };
    // Two rings of steam (type 1) over the water by the inner bank.
    for (int k : {5, 47})
    {
      const double b = 0.5 * (EdgeAngle(k) + EdgeAngle(k + 1));
      effect(k == 5 ? 0 : 1, 1, 2, At(b, InnerRadius(b) + 50, 2), {20, 0, 20}, 12, 0.8f, 0.6f, 0.9f,
             0.97f, 3);
    }
    // A line of smoke (type 7) rising off the water ahead of the starts, across the water.
    const double b = 0.5 * (EdgeAngle(3) + EdgeAngle(4));
    effect(2, 7, 1, At(b, CentreRadius(b) - 60, 0),
           {static_cast<float>(std::cos(b)) * 40.0f, 0, static_cast<float>(std::sin(b)) * 40.0f},
           10, 0.6f, 0.4f, 0.7f, 0.96f, 2);
  }
  // The terrain: two banks a sector, in sector order.
  MeshMaker mm(1);
  for (int k = 0; k < N; ++k)
  {
    Bank(mm, k, -1);
    Bank(mm, k, 1);
  }
  t.terrain = mm.Finish();
  return t;
}

std::vector<Entry> Entries()
{
  std::vector<Entry> v;
  v.push_back(r2build::TrackEntry(TRACK_NAME, Track()));
  for (Entry& e : ObjectMeshes())
    v.push_back(std::move(e));
  for (Entry& e : Textures())
    v.push_back(std::move(e));
  for (Entry& e : EffectTextures())
    v.push_back(std::move(e));
  std::string error;
  for (Entry& e : FontTextures(BOAT_DEMO_FONT_REGULAR, BOAT_DEMO_FONT_BOLD, &error))
    v.push_back(std::move(e));
  if (!error.empty())
    std::fprintf(stderr, "boat demo: no font textures: %s\n", error.c_str());
  return v;
}
} // namespace boatdemo
