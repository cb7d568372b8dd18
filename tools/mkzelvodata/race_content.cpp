// race_content.cpp -- the boat racer's race content for its data image.
#include "tools/mkzelvodata/race_content.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "boat/engine/track_defaults.h"
#include "tools/mkboatassets/ambient_builder.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/collcourse.h"
#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboatdata/boat_content.h"
#include "tools/mkboattrack/numbered_tracks.h"
#include "tools/mkboattrack/showcase_track.h"
#include "tools/mkboattrack/temple_track.h"
#include "tools/mkzelvodata/radar_content.h"

// The radar's map origins (map pixels of the world origin) in track order: the game's table (a
// test keeps them equal). The courses are placed by them, so they live with the courses.
const float zelvoradar::ORIGINS[zelvoradar::TRACKS][2] = {
    {327, 1282}, {304, 1406}, {143, 565}, {223, 1004}, {258, 574}, {30, 2384}, {206, 1491},
    {424, 824},  {1551, 746}, {0, 0},     {332, 150},  {234, 116}, {244, 109}};

namespace zelvodata
{
namespace
{
// Tripwire ids of the timing lines.
constexpr uint32_t CHECKPOINT_FIRST = 1; // 1..5
constexpr uint32_t FINISH_LINE = 6;
constexpr uint32_t LAP_LINE = 9;
// The first layouts' lines: the point-to-point course's sixteen lines end at line 15, whose link
// leaves no sector, so the finish is line 13; the loop's checkpoints stay off its fork (lines
// 3-7) and its lap line is the start line 0.
constexpr int SPRINT_CHECKPOINTS[5] = {3, 5, 7, 9, 11};
constexpr int SPRINT_FINISH = 13;
constexpr int LOOP_CHECKPOINTS[5] = {10, 16, 22, 28, 34};
constexpr int LOOP_LAP = 0;
struct Line
{
  int line;
  uint32_t id;
};
constexpr Line SPRINT_LINES[] = {
    {2, kZoneMusicOn}, {4, kRadarStaticZone}, {6, kRadarClearZone}, {8, kRadarBurst}};
constexpr Line LOOP_LINES[] = {{2, kZoneMusicOn},
                               {12, kRadarStaticZone},
                               {14, kRadarClearZone},
                               {20, kZoneMusicBack},
                               {26, kRadarBurst}};

constexpr float PI = 3.14159265f;
using boattrack::Object;

// Puts id into the first free tripwire slot of line i's link.
void AddTripwire(boattrack::Course* c, size_t i, uint32_t id)
{
  for (uint32_t& slot : c->lines[i].tripwires)
    if (slot == 0)
    {
      slot = id;
      return;
    }
  c->lines[i].tripwires[3] = id; // a full link gives up its last id
}

// The first two layouts, kept for the tracks whose races the boot tests replay.
boattrack::Course FirstLayout(const RaceTrack& track)
{
  const bool loop = track.loop;
  boattrack::Course c = loop ? boattrack::LoopCourse() : boattrack::SprintCourse();
  c.name = track.objectName;
  const int* checkpoints = loop ? LOOP_CHECKPOINTS : SPRINT_CHECKPOINTS;
  for (int i = 0; i < 5; ++i)
    c.lines[static_cast<size_t>(checkpoints[i])].tripwires[0] =
        CHECKPOINT_FIRST + static_cast<uint32_t>(i);
  if (loop)
    c.lines[LOOP_LAP].tripwires[0] = LAP_LINE;
  else
    c.lines[SPRINT_FINISH].tripwires[0] = FINISH_LINE;
  for (const Line& l : loop ? std::vector<Line>(std::begin(LOOP_LINES), std::end(LOOP_LINES))
                            : std::vector<Line>(std::begin(SPRINT_LINES), std::end(SPRINT_LINES)))
    c.lines[static_cast<size_t>(l.line)].tripwires[0] = l.id;
  return c;
}

// ---- generated courses ------------------------------------------------------------------------

// What a generated course is made of. A point-to-point course meanders along +z (waves:
// amplitude, wavelength, phase); a loop is a closed curve r(a) = 1 + sum amplitude cos(k a +
// phase) (waves: k, amplitude, phase) drawn `aspect` wide. Either is laid with lines `spacing`
// apart over `length`.
struct Layout
{
  bool loop = false;
  float length = 20000;
  float width = 420;
  float spacing = 320;
  std::vector<std::array<float, 3>> waves;
  float aspect = 1.0f;
  // Waterfall edges at fractions of the course with their drops (point-to-point only), and
  // flumes: from, to, the water's change over them.
  std::vector<std::array<float, 2>> falls;
  std::vector<std::array<float, 3>> flumes;
  float forkAt = -1; // fraction of the course where an island splits it (6 lines)
  // Look: the sun's colour (blue, green, red) and direction, fog colour (red, green, blue)
  // and the fraction of the course it covers, the shore's colour.
  float sun[3] = {0.9f, 0.95f, 1.0f};
  float sunDirection[3] = {0.4f, -0.8f, 0.45f};
  float fog[3] = {0.6f, 0.65f, 0.7f};
  std::array<float, 2> fogSpan = {0.55f, 0.7f};
  std::array<float, 2> darkSpan = {0.3f, 0.38f}; // a stretch under its own darker light
  // A cascade off a bank ahead of the grid: the line it pours at (none below 0), where across
  // its lip stands (as Beside takes it: -1 and 1 the rims), its height and width.
  std::array<float, 4> cascade = {-1, 0, 0, 0};
  uint32_t seed = 1;
};

struct Point
{
  float x, z;
};

// The centreline sampled densely, then laid every `spacing` along it.
std::vector<Point> Centreline(const Layout& l, float* spacing)
{
  std::vector<Point> dense;
  const int samples = 20000;
  if (l.loop)
  {
    for (int i = 0; i < samples; ++i)
    {
      const float a = 2 * PI * static_cast<float>(i) / samples;
      float r = 1;
      for (const auto& w : l.waves)
        r += w[1] * std::cos(w[0] * a + w[2]);
      dense.push_back({l.aspect * r * std::cos(a), r * std::sin(a)});
    }
    dense.push_back(dense.front());
  }
  else
  {
    // Long enough for the meanders' extra length.
    for (int i = 0; i <= samples; ++i)
    {
      const float z = 1.6f * l.length * static_cast<float>(i) / samples;
      float x = 0;
      for (const auto& w : l.waves)
        x += w[0] * std::sin(2 * PI * z / w[1] + w[2]);
      dense.push_back({x, z});
    }
  }
  std::vector<float> along = {0};
  for (size_t i = 1; i < dense.size(); ++i)
    along.push_back(along.back() +
                    std::hypot(dense[i].x - dense[i - 1].x, dense[i].z - dense[i - 1].z));
  float scale = 1, total = l.length;
  if (l.loop)
    scale = l.length / along.back();
  const int lines = std::max(8, static_cast<int>(std::lround(total / l.spacing)));
  *spacing = total / static_cast<float>(lines);
  std::vector<Point> out;
  size_t j = 0;
  for (int k = 0; k < (l.loop ? lines : lines + 1); ++k)
  {
    const float want = *spacing * static_cast<float>(k) / scale;
    while (j + 1 < along.size() && along[j + 1] < want)
      ++j;
    const float span = along[j + 1] - along[j];
    const float t = span > 0 ? (want - along[j]) / span : 0;
    out.push_back({scale * (dense[j].x + t * (dense[j + 1].x - dense[j].x)),
                   scale * (dense[j].z + t * (dense[j + 1].z - dense[j].z))});
  }
  return out;
}

// The shore's textures: two palettised pictures sharing one palette (rock and grass), and the
// foam along the water's edge, an "M" texture.
constexpr const char* SHORE_ROCK = "T_SHOROCKA0";
constexpr const char* SHORE_GRASS = "T_SHOGRASA0";
constexpr const char* SHORE_FOAM = "MSHOFOAM_A0";

std::vector<uint32_t> ShorePalette()
{
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i)
  {
    // 0-127 greys to sand, 128-255 greens.
    const float t = static_cast<float>(i & 127) / 127.0f;
    const uint32_t r =
        i < 128 ? static_cast<uint32_t>(70 + 120 * t) : static_cast<uint32_t>(40 + 60 * t);
    const uint32_t g =
        i < 128 ? static_cast<uint32_t>(65 + 105 * t) : static_cast<uint32_t>(80 + 110 * t);
    const uint32_t b =
        i < 128 ? static_cast<uint32_t>(60 + 70 * t) : static_cast<uint32_t>(30 + 50 * t);
    p[i] = 0xFF000000u | b << 16 | g << 8 | r;
  }
  return p;
}

r2build::Entry ShoreTexture(const char* name, bool grass)
{
  r2build::Texture t;
  t.bytesPerPixel = 1;
  t.format = 5; // palettised 8-bit
  t.width = t.height = 64;
  t.palette = ShorePalette();
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x)
    {
      const uint32_t h = Hash(x * 73856093u ^ y * 19349663u ^ (grass ? 0x5bd1e995u : 0u));
      const float stripe =
          0.5f + 0.5f * std::sin(static_cast<float>(y) * 0.35f + static_cast<float>(h & 7) * 0.2f);
      const uint32_t v = static_cast<uint32_t>(40 + 60 * stripe + (h >> 8) % 28);
      t.pixels.push_back(static_cast<uint8_t>((grass ? 128 : 0) + std::min(v, 127u)));
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

r2build::Entry FoamTexture()
{
  r2build::Texture t;
  t.width = t.height = 32;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x)
    {
      const uint32_t h = Hash(x * 2654435761u + y * 40503u);
      const auto v = static_cast<uint8_t>(200 + (h & 55));
      t.pixels.insert(t.pixels.end(), {v, v, v, static_cast<uint8_t>(90 + (h >> 8) % 100)});
    }
  r2build::Entry e;
  e.name = SHORE_FOAM;
  e.data = r2build::TextureData(t);
  return e;
}

// The plumes' first puff, which the other effect textures leave out: a soft white disc, lumpy
// at its rim.
r2build::Entry SteamTexture()
{
  r2build::Texture t;
  t.width = t.height = 32;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x)
    {
      const float dx = (static_cast<float>(x) - 15.5f) / 16.0f,
                  dy = (static_cast<float>(y) - 15.5f) / 16.0f;
      const float lump = static_cast<float>(Hash(x * 131u + y * 7919u) & 255) / 255.0f;
      const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) - 0.15f * lump, 0.0f, 1.0f);
      t.pixels.insert(t.pixels.end(),
                      {255, 255, 255, static_cast<uint8_t>(230.0f * a * a * (3 - 2 * a))});
    }
  r2build::Entry e;
  e.name = "T_XSTEA_A01";
  e.data = r2build::TextureData(t);
  return e;
}

// One bank of a sector's shore: a strip from under the water's edge up and away from it,
// textured by `texture` (world coordinates, as the terrain mesh is).
void AddShorePart(r2build::Mesh* m, const std::array<float, 3> (&edge)[2],
                  const std::array<float, 3> (&out)[2], const char* texture, float rise,
                  uint32_t material)
{
  const auto base = static_cast<uint16_t>(m->positions.size());
  const auto pairBase = static_cast<uint16_t>(m->pairs.size());
  const auto color = static_cast<uint16_t>(m->colorNormals.size());
  const std::array<float, 3> p[4] = {{edge[0][0], edge[0][1] - 25, edge[0][2]},
                                     {edge[1][0], edge[1][1] - 25, edge[1][2]},
                                     {out[1][0], out[1][1] + rise, out[1][2]},
                                     {out[0][0], out[0][1] + rise, out[0][2]}};
  for (const auto& v : p)
    m->positions.push_back(v);
  m->pairs.insert(m->pairs.end(), {{0, 0}, {0, 4}, {2, 4}, {2, 0}});
  // The strip's normal: up and towards the water.
  const float ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
  const float vx = p[3][0] - p[0][0], vy = p[3][1] - p[0][1], vz = p[3][2] - p[0][2];
  float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  if (ny < 0)
    nx = -nx, ny = -ny, nz = -nz;
  const float nl = std::sqrt(nx * nx + ny * ny + nz * nz) + 1e-6f;
  m->normals.push_back({nx / nl, ny / nl, nz / nl});
  m->colorNormals.push_back(static_cast<uint16_t>(m->normals.size() - 1));
  m->colorWeights.push_back({1, 1, 1, 1});
  r2build::MeshPart part;
  r2build::MeshGroup g;
  g.texture = texture;
  g.color[0] = g.color[1] = g.color[2] = g.color[3] = 1;
  g.flags = 0x2;
  g.id = material;
  g.firstPair = 0;
  auto corner = [&](int v)
  {
    return std::array<uint16_t, 3>{static_cast<uint16_t>(base + v), color,
                                   static_cast<uint16_t>(pairBase + v)};
  };
  for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}})
  {
    std::array<uint16_t, 9> t{};
    for (int k = 0; k < 3; ++k)
    {
      const auto c = corner(tri[static_cast<size_t>(k)]);
      t[static_cast<size_t>(3 * k)] = c[0];
      t[static_cast<size_t>(3 * k + 1)] = c[1];
      t[static_cast<size_t>(3 * k + 2)] = c[2];
    }
    g.triangles.push_back(t);
  }
  part.groups.push_back(g);
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const auto& v : p)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::fmin(lo[k], v[static_cast<size_t>(k)]),
      hi[k] = std::fmax(hi[k], v[static_cast<size_t>(k)]);
  for (int k = 0; k < 3; ++k)
    part.sphere[k] = 0.5f * (lo[k] + hi[k]);
  part.sphere[3] =
      0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                       (hi[2] - lo[2]) * (hi[2] - lo[2]));
  for (int c = 0; c < 8; ++c)
    part.corners.push_back(
        {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]});
  part.sources[0] = 1;
  part.weights[0] = 1;
  part.ownColors[0][0] = part.ownColors[0][1] = part.ownColors[0][2] = 1;
  m->parts.push_back(part);
}

// The sectors the game's bake patches (by track and sector): each has six terrain meshes.
bool Patched(int track, int sector)
{
  static const int kPatched[][2] = {{4, 50},  {8, 139}, {8, 43},  {5, 207}, {5, 204},
                                    {5, 205}, {5, 206}, {6, 113}, {5, 245}};
  for (const auto& p : kPatched)
    if (p[0] == track && p[1] == sector)
      return true;
  return false;
}

// The course's terrain: per sector a shore on either side (a sector that a patch code bakes
// has six: both shores in three bands), the edge's foam on the first.
void AddTerrain(boattrack::Course* c, int track)
{
  r2build::Mesh& m = c->terrain;
  m.flags = 1;
  const int n = static_cast<int>(c->lines.size());
  const int sectors = c->loop ? n : n - 1;
  auto ends = [&](int i, float reach, std::array<float, 3>* left, std::array<float, 3>* right)
  {
    const boattrack::CrossLine& l = c->lines[static_cast<size_t>(i % n)];
    const boattrack::CrossLine& a = c->lines[static_cast<size_t>(std::max(0, i - 1) % n)];
    const boattrack::CrossLine& b =
        c->lines[static_cast<size_t>(std::min(i + 1, c->loop ? i + 1 : n - 1) % n)];
    float dx = b.x - a.x, dz = b.z - a.z;
    const float d = std::hypot(dx, dz) + 1e-6f;
    dx /= d, dz /= d;
    const float half = l.width / 2 + reach;
    const float h = std::fmax(l.heightIn, l.heightOut);
    *left = {l.x - dz * half, h, l.z + dx * half};
    *right = {l.x + dz * half, h, l.z - dx * half};
  };
  for (int k = 0; k < sectors; ++k)
  {
    boattrack::CrossLine& line = c->lines[static_cast<size_t>(k)];
    line.meshFirst = static_cast<int>(m.parts.size());
    const bool patched = Patched(track, k);
    const int bands = patched ? 3 : 1;
    for (int side = 0; side < 2; ++side)
      for (int band = 0; band < bands; ++band)
      {
        std::array<float, 3> e0[2], e1[2], o0[2], o1[2];
        const float inner = 150.0f * static_cast<float>(band),
                    outer = inner + (patched ? 150.0f : 400.0f);
        ends(k, inner, &e0[0], &e0[1]);
        ends(k + 1, inner, &e1[0], &e1[1]);
        ends(k, outer, &o0[0], &o0[1]);
        ends(k + 1, outer, &o1[0], &o1[1]);
        const std::array<float, 3> edge[2] = {e0[side], e1[side]};
        const std::array<float, 3> out[2] = {o0[side], o1[side]};
        const bool grass = ((k / 6) + side) % 2 == 1;
        const char* texture =
            band == 0 && k % 9 == 4 ? SHORE_FOAM : (grass ? SHORE_GRASS : SHORE_ROCK);
        AddShorePart(&m, edge, out, texture, 60.0f + 40.0f * static_cast<float>(band),
                     static_cast<uint32_t>(100 + side));
      }
    line.meshCount = static_cast<int>(m.parts.size()) - line.meshFirst;
  }
  // The whole mesh's box and sphere.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const auto& v : m.positions)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::fmin(lo[k], v[static_cast<size_t>(k)]),
      hi[k] = std::fmax(hi[k], v[static_cast<size_t>(k)]);
  for (int k = 0; k < 3; ++k)
    m.sphere[k] = 0.5f * (lo[k] + hi[k]);
  m.sphere[3] =
      0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                       (hi[2] - lo[2]) * (hi[2] - lo[2]));
  for (int k = 0; k < 8; ++k)
    m.corners.push_back(
        {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
}

// The look of a course: its sun, a darker stretch, fog over a stretch, mirrored shores where the
// water is calm, lamps along the shore.
void AddLook(boattrack::Course* c, const Layout& l)
{
  r2build::TrackLightDef sun;
  for (int k = 0; k < 3; ++k)
  {
    sun.direction[k] = l.sunDirection[k];
    sun.color[k] = l.sun[k];
  }
  c->lights.push_back(sun);
  r2build::TrackLightDef dim = sun;
  for (float& v : dim.color)
    v *= 0.45f;
  dim.intensity = 0.8f;
  c->lights.push_back(dim);
  r2build::TrackFog fog;
  fog.red = l.fog[0];
  fog.green = l.fog[1];
  fog.blue = l.fog[2];
  for (int i = 0; i < 64; ++i)
    fog.table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, i * i / 10));
  c->fogs.push_back(fog);
  const int n = static_cast<int>(c->lines.size());
  for (int i = 0; i < n; ++i)
  {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    boattrack::CrossLine& line = c->lines[static_cast<size_t>(i)];
    line.light = f >= l.darkSpan[0] && f < l.darkSpan[1] ? 1 : 0;
    line.fog = f >= l.fogSpan[0] && f < l.fogSpan[1] ? 0 : -1;
    line.mirror = line.waterType == 0 && i % 4 < 2 ? 1.0f : 0.0f;
    // A lamp on the shore every twelve lines.
    if (i % 12 == 6)
    {
      r2build::TrackLightTemplate lamp;
      const float side = (i / 12) % 2 ? 1.0f : -1.0f;
      lamp.position[0] = line.x + side * (line.width / 2 + 40);
      lamp.position[1] = line.heightIn + 60;
      lamp.position[2] = line.z;
      lamp.range = 500;
      lamp.color[0] = 0.5f, lamp.color[1] = 0.85f, lamp.color[2] = 1.0f;
      lamp.intensity = 1.2f;
      lamp.type = 1;
      c->templates.push_back(lamp);
    }
  }
}

// A point beside line i of the course: `across` from the centre as a fraction of the half
// width (positive to the right), `up` over the water.
std::array<float, 3> Beside(const boattrack::Course& c, size_t i, float across, float up)
{
  const size_t n = c.lines.size();
  const boattrack::CrossLine& l = c.lines[i % n];
  const boattrack::CrossLine& b = c.lines[(i + 1) % n];
  float dx = b.x - l.x, dz = b.z - l.z;
  const float d = std::hypot(dx, dz) + 1e-6f;
  dx /= d, dz /= d;
  const float off = across * l.width / 2;
  return {l.x + dz * off, l.heightOut + up, l.z - dx * off};
}

uint16_t Yaw(const boattrack::Course& c, size_t i)
{
  const size_t n = c.lines.size();
  const boattrack::CrossLine& l = c.lines[i % n];
  const boattrack::CrossLine& b = c.lines[(i + 1) % n];
  return static_cast<uint16_t>(std::lround(std::atan2(b.x - l.x, b.z - l.z) / (2 * PI) * 65536.0f) &
                               0xFFFF);
}

// Where a course's objects on the water may lie. A hand-laid loop that turns right keeps them in
// its left half and off its fork: the boot races ride its inner bank round, and the island
// fills the fork's middle.
struct Placing
{
  bool leftOnly = false;
  int forkFrom = -1, forkTo = -1;
  // Line i, or for a line at the fork one as far past it (a loop's lines wrap round).
  size_t Clear(size_t i) const
  {
    const int k = static_cast<int>(i);
    return forkFrom >= 0 && k + 1 >= forkFrom && k <= forkTo + 1
               ? static_cast<size_t>(k + forkTo - forkFrom + 3)
               : i;
  }
  // A fraction of the half width across: to the left half when asked.
  float Across(float across) const { return leftOnly ? -0.3f - 0.5f * std::fabs(across) : across; }
};

// The objects every generated course carries: booster pickups of each kind on the racing line,
// buoys and junk on the water, camera points over the course, waterfall mist plumes and smoke.
void AddCommonObjects(boattrack::Course* c, uint32_t seed, const Placing& place = {})
{
  const size_t n = c->lines.size();
  const size_t last = c->loop ? n : n - 3;
  for (int s = 1; s <= 16; ++s)
  {
    const size_t i = place.Clear(4 + (static_cast<size_t>(s) * (last - 8)) / 17);
    const float across = place.Across(((s * 37 + static_cast<int>(seed)) % 7 - 3) * 0.12f);
    const std::array<float, 3> p = Beside(*c, i, across, 17);
    const bool floats = s <= 2 || (s >= 5 && s <= 10);
    r2build::TrackObject o =
        Object(1, static_cast<uint16_t>(s), s % 2 == 0 ? "GHWPICKLGH0" : "GHWPICKSMH0", p[0], p[1],
               p[2], static_cast<uint16_t>(Yaw(*c, i) + 16384));
    o.identifier = floats ? "ZELVOREG" : "ZELVOHOV";
    o.weight = 2;
    c->objects.push_back(o);
  }
  for (size_t k = 7; k + 2 < last; k += 11)
  {
    const size_t i = place.Clear(k);
    const std::array<float, 3> p = Beside(*c, i, place.Across(i % 2 ? 0.7f : -0.7f), 0);
    r2build::TrackObject o =
        Object(0, 0, i % 3 ? boatassets::COURSE_BUOY_MESH : boatassets::COURSE_RAFT_MESH, p[0],
               p[1], p[2]);
    o.identifier = i % 3 ? "BUOYMEDI" : "BOATJUNK";
    o.flags = 0x8;
    o.mass = i % 3 ? 50.0f : 20.0f;
    c->objects.push_back(o);
  }
  // Camera points: high beside the course, every so often.
  for (uint16_t k = 1; k <= 8; ++k)
  {
    const size_t i = (static_cast<size_t>(k) * (last - 2)) / 9;
    const std::array<float, 3> p = Beside(*c, i, k % 2 ? 1.6f : -1.6f, 140);
    c->objects.push_back(Object(15, k, "", p[0], p[1], p[2], Yaw(*c, i)));
  }
  // Plumes: mist at every waterfall edge, smoke by the banks.
  auto plume = [c](uint8_t type, const std::array<float, 3>& p, float spread, float rate)
  {
    std::array<uint32_t, 19> w{};
    auto put = [&w](int at, float v) { std::memcpy(&w[static_cast<size_t>(at)], &v, 4); };
    // Group 0, the type, emitted along a line (the extent) and lit: a plume that is neither a
    // line nor a ring has nothing to emit from.
    w[0] = static_cast<uint32_t>(type) << 8 | (0x1u | 0x4u) << 16;
    for (int k = 0; k < 3; ++k)
      put(1 + k, p[static_cast<size_t>(k)]);
    put(4, spread);
    put(6, spread);
    put(8, 1.0f); // up
    put(10, 40);
    put(11, 40);
    put(12, rate);
    put(13, 0.6f);
    put(14, 1.0f);
    put(15, 1.0f);
    // A puff fades to nothing in some 75 frames: one that kept its alpha would rise for the
    // rest of the race and hold its place in the particle pool.
    put(16, 0.95f);
    put(17, 1.0f);
    c->effects.push_back(w);
  };
  for (size_t i = 1; i < n && c->effects.size() < 12; ++i)
    if (c->lines[i].heightIn > c->lines[i].heightOut)
    {
      plume(1, Beside(*c, i, 0, 0), c->lines[i].width / 3, 0.3f);
      // A stream falling 30 into the pool below from the left bank, facing across the course.
      if (c->waterfalls.size() < 4)
      {
        const std::array<float, 3> lip = Beside(*c, i + 1, -1.0f, 30);
        const std::array<float, 3> in = Beside(*c, i + 1, 1.0f, 0);
        const float dx = in[0] - lip[0], dz = in[2] - lip[2], d = std::hypot(dx, dz);
        c->waterfalls.push_back({{lip[0], lip[1], lip[2]}, {dx / d, 0, dz / d}, 80, 30, 0});
      }
    }
  // Smoke rising off the water by the banks: a puff is filed in the sector under it, and one
  // emitted over the shore has none, so the plume would make nothing.
  for (size_t i = 9; i < last && c->effects.size() < 16; i += 23)
    plume(7, Beside(*c, i, i % 2 ? 0.6f : -0.6f, 20), 30, 0.2f);
}

// A tall stream pouring off a bank at line i (across as Beside takes it), turned to face the
// grid: the chase view sees its face from the start on. A bank stream at a fall faces
// across the course and shows the view its edge.
void AddCascade(boattrack::Course* c, size_t i, float across, float height, float width)
{
  const std::array<float, 3> lip = Beside(*c, i, across, height);
  const float dx = c->lines[0].x - lip[0], dz = c->lines[0].z - lip[2], d = std::hypot(dx, dz);
  c->waterfalls.push_back({{lip[0], lip[1], lip[2]}, {dx / d, 0, dz / d}, width, height, 0});
}

// The world objects of the showcase's catalogue a course carries: classes [first, last] of the
// showcase's objects, laid beside the course in pairs.
void AddCatalogueObjects(boattrack::Course* c, const std::vector<uint16_t>& classes,
                         const Placing& place = {})
{
  const size_t n = c->lines.size();
  const size_t last = c->loop ? n : n - 3;
  std::vector<showcase::Placed> picked;
  for (const showcase::Placed& p : showcase::Objects())
    if (std::find(classes.begin(), classes.end(), p.obClass) != classes.end() &&
        !(p.obClass == 3 && p.obSubtype == 99))
      picked.push_back(p);
  for (size_t k = 0; k < picked.size(); ++k)
  {
    const size_t i = place.Clear(3 + (k * (last - 6)) / std::max<size_t>(1, picked.size()));
    const float across = place.leftOnly ? -0.78f : (k % 2 ? 0.78f : -0.78f);
    const std::array<float, 3> p =
        Beside(*c, i, across, picked[k].obClass == 11 || picked[k].obClass == 3 ? 60.0f : 10.0f);
    c->objects.push_back(Object(picked[k].obClass, picked[k].obSubtype, picked[k].mesh, p[0], p[1],
                                p[2], Yaw(*c, i)));
  }
}

// The timing lines of a generated or fixed course: a point-to-point course's checkpoints where a
// good run reaches them inside the track's race-time blocks and its finish near its end; a loop's
// lap line at the start; the music and radar lines between.
void AddTiming(boattrack::Course* c, bool loop, const std::vector<float>& checkpoints)
{
  const size_t n = c->lines.size();
  if (loop)
    AddTripwire(c, 0, LAP_LINE);
  else
  {
    for (size_t k = 0; k < checkpoints.size(); ++k)
      // Before the finish, also where the last bonus is 0 and the allowance ends with it.
      AddTripwire(c, static_cast<size_t>(std::lround(checkpoints[k] * static_cast<float>(n - 5))),
                  CHECKPOINT_FIRST + static_cast<uint32_t>(k));
    // A closed course raced once finishes where it started.
    AddTripwire(c, c->loop ? 0 : n - 3, FINISH_LINE);
  }
  AddTripwire(c, 2, kZoneMusicOn);
  AddTripwire(c, n * 3 / 10, kRadarStaticZone);
  AddTripwire(c, n * 4 / 10, kRadarClearZone);
  if (loop)
    AddTripwire(c, n / 2, kZoneMusicBack);
  AddTripwire(c, n * 7 / 10, kRadarBurst);
}

// Moves a course whole: its lines, banks, terrain, lights, objects, effects and circlers.
void Move(boattrack::Course* c, float dx, float dz)
{
  for (boattrack::CrossLine& l : c->lines)
    l.x += dx, l.z += dz;
  for (auto& v : c->vertices)
    v[0] += dx, v[2] += dz;
  for (auto& v : c->terrain.positions)
    v[0] += dx, v[2] += dz;
  for (auto& part : c->terrain.parts)
  {
    part.sphere[0] += dx, part.sphere[2] += dz;
    for (auto& k : part.corners)
      k[0] += dx, k[2] += dz;
  }
  c->terrain.sphere[0] += dx, c->terrain.sphere[2] += dz;
  for (auto& k : c->terrain.corners)
    k[0] += dx, k[2] += dz;
  for (auto& t : c->templates)
    t.position[0] += dx, t.position[2] += dz;
  for (auto& o : c->objects)
    o.position[0] += dx, o.position[2] += dz;
  for (auto& e : c->effects)
  {
    float x, z;
    std::memcpy(&x, &e[1], 4);
    std::memcpy(&z, &e[3], 4);
    x += dx, z += dz;
    std::memcpy(&e[1], &x, 4);
    std::memcpy(&e[3], &z, 4);
  }
  for (auto& circler : c->circlers)
    circler[3] += dx, circler[4] += dz;
  for (auto& w : c->waterfalls)
    w.lip[0] += dx, w.lip[2] += dz;
}

// Puts a course inside its radar map's frame (a map holds nothing left of or above its
// origin), a margin from the frame's edges.
void FitToMap(boattrack::Course* c, int track)
{
  constexpr float MARGIN = 100.0f / zelvoradar::MAP_SCALE; // 100 map pixels, in world units
  float minX = 1e30f, maxZ = -1e30f;
  for (const boattrack::CrossLine& l : c->lines)
    minX = std::fmin(minX, l.x - l.width), maxZ = std::fmax(maxZ, l.z + l.width);
  const float left = -(zelvoradar::ORIGINS[track][0] / zelvoradar::MAP_SCALE) + MARGIN;
  const float top = zelvoradar::ORIGINS[track][1] / zelvoradar::MAP_SCALE - MARGIN;
  Move(c, left - minX, top - maxZ);
}

// How far (x, z) lies from the centre across its nearest line, as a share of that line's half
// width: under 1 over the water.
float AcrossShare(const boattrack::Course& c, float x, float z)
{
  const size_t n = c.lines.size();
  size_t at = 0;
  for (size_t i = 1; i < n; ++i)
    if (std::hypot(x - c.lines[i].x, z - c.lines[i].z) <
        std::hypot(x - c.lines[at].x, z - c.lines[at].z))
      at = i;
  const boattrack::CrossLine& l = c.lines[at];
  const boattrack::CrossLine& a = at + 1 < n || c.loop ? l : c.lines[at - 1];
  const boattrack::CrossLine& b = at + 1 < n || c.loop ? c.lines[(at + 1) % n] : l;
  const float dx = b.x - a.x, dz = b.z - a.z, d = std::hypot(dx, dz) + 1e-6f;
  return std::fabs(((x - l.x) * dz - (z - l.z) * dx) / d) / (l.width / 2);
}

// The circling pattern's point k (pattern 0, a ring of 20) of a circler record, as the
// simulation places it.
std::array<float, 2> CirclerPoint(const std::array<float, 6>& r, int k)
{
  const float t = 2 * PI * static_cast<float>(k) / 20.0f;
  const float px = 0.5f * std::sin(t), pz = -0.5f * std::cos(t);
  const float a = r[5] / 65536.0f * 2 * PI;
  const float s = std::sin(a), co = std::cos(a);
  return {px * r[1] * co + pz * r[2] * s + r[3], -px * r[1] * s - pz * r[2] * co + r[4]};
}

// A circling oval about line i's centre along the course: most of the channel wide and as long
// as the channel stays under it (a craft steers for each point from 200 away, so a ring much
// smaller than that only spins it). False, and no circler, where no oval of 600 fits.
bool LayCircler(boattrack::Course* c, size_t i)
{
  const size_t n = c->lines.size();
  const boattrack::CrossLine& l = c->lines[i % n];
  const boattrack::CrossLine& b = c->lines[(i + 1) % n];
  const float dx = b.x - l.x, dz = b.z - l.z;
  // The pattern's z axis along the course.
  const float angle =
      static_cast<float>(std::lround(std::atan2(dx, -dz) / (2 * PI) * 65536.0f) & 0xFFFF);
  for (float along = 2400; along >= 600; along -= 200)
  {
    const std::array<float, 6> r = {0, 0.8f * l.width, along, l.x, l.z, angle};
    bool fits = true;
    for (int k = 0; k < 20 && fits; ++k)
    {
      const std::array<float, 2> p = CirclerPoint(r, k);
      fits = AcrossShare(*c, p[0], p[1]) < 0.9f;
    }
    if (fits)
    {
      c->circlers = {r};
      return true;
    }
  }
  c->circlers.clear();
  return false;
}

// A circling craft (subtype 3: a fifth of full throttle) where its oval starts.
void AddCirclingCraft(boattrack::Course* c)
{
  if (c->circlers.empty())
    return;
  const std::array<float, 2> p = CirclerPoint(c->circlers.front(), 0);
  c->objects.push_back(Object(13, 3, "GPXCOPBHUH0", p[0], c->lines[0].heightOut, p[1]));
}

boattrack::Course Generated(const RaceTrack& track, int number, const Layout& l,
                            const std::vector<uint16_t>& classes)
{
  boattrack::Course c;
  c.name = track.objectName;
  c.loop = l.loop;
  c.amplitude = 0.3f;
  float spacing = l.spacing;
  const std::vector<Point> centre = Centreline(l, &spacing);
  const size_t n = centre.size();
  float drop = 0;
  for (size_t i = 0; i < n; ++i)
  {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    boattrack::CrossLine line;
    line.x = centre[i].x;
    line.z = centre[i].z;
    line.width =
        l.width * (0.85f + 0.3f * (0.5f + 0.5f * std::sin(f * 19.0f + static_cast<float>(l.seed))));
    float h = -drop;
    for (const auto& fl : l.flumes)
      h += fl[2] * std::clamp((f - fl[0]) / (fl[1] - fl[0]), 0.0f, 1.0f);
    line.heightIn = line.heightOut = h;
    for (const auto& fall : l.falls)
      if (i == static_cast<size_t>(std::lround(fall[0] * static_cast<float>(n))))
      {
        line.heightOut = h - fall[1];
        drop += fall[1];
        line.waterfallFlags = (i % 3 == 1) ? 2u : 0u;
      }
    // Water types by stretch: calm, swell, chop, standing ripples.
    static const int32_t kTypes[4] = {0, 3, 4, 2};
    line.waterType = kTypes[(i / 9 + l.seed) % 4];
    c.lines.push_back(line);
  }
  // Stuck and recovery rules: a sector without the stuck test before each fall, one that is no
  // recovery sector, one that puts a boat back at its entry.
  c.lines[n / 5].pathFlags = 0x10000u;
  c.lines[n / 3].pathFlags = 0x20000u;
  c.lines[n / 2].pathFlags = 0x40000u;
  if (l.forkAt >= 0)
  {
    c.forkFrom = static_cast<int>(l.forkAt * static_cast<float>(n));
    c.forkTo = c.forkFrom + 6;
  }
  // Each sector sees about 8000 ahead and a quarter of that behind (each seen sector is a
  // reference of the track's record, which the reader holds under 16384).
  c.visibleAhead = std::clamp(static_cast<int>(std::lround(8000.0f / spacing)), 16, 40);
  c.visibleBehind = c.visibleAhead / 4;
  LayCircler(&c, n / 4);
  AddLook(&c, l);
  AddTerrain(&c, number);
  boattrack::AddBanks(&c, 12);
  AddCommonObjects(&c, l.seed);
  AddCatalogueObjects(&c, classes);
  if (l.cascade[0] >= 0)
    AddCascade(&c, static_cast<size_t>(l.cascade[0]), l.cascade[1], l.cascade[2], l.cascade[3]);
  return c;
}

// Track 10 keeps the shape of the first loop, whose inner bank the boot races ride round, drawn
// LOOP_SCALE times as large so that three laps take a couple of minutes, and takes the generated
// courses' dressing: a moonlit look under its night sky, shores, lamps, plumes, camera points,
// and pickups, buoys and catalogue objects in the outer half, off the fork.
constexpr float LOOP_SCALE = 1.4f;

void DressLoop(boattrack::Course* c, int number)
{
  // The lines spread apart at their widths, the banks laid again along them.
  for (boattrack::CrossLine& line : c->lines)
    line.x *= LOOP_SCALE, line.z *= LOOP_SCALE;
  for (auto& circler : c->circlers)
    circler[3] *= LOOP_SCALE, circler[4] *= LOOP_SCALE;
  c->vertices.clear();
  c->polys.clear();
  c->polySector.clear();
  boattrack::AddBanks(c, 12);
  Layout l;
  l.seed = static_cast<uint32_t>(number);
  l.sun[0] = 0.8f, l.sun[1] = 0.62f, l.sun[2] = 0.5f;
  l.sunDirection[0] = -0.5f, l.sunDirection[1] = -0.6f, l.sunDirection[2] = 0.62f;
  l.fog[0] = 0.08f, l.fog[1] = 0.1f, l.fog[2] = 0.18f;
  l.fogSpan = {0.45f, 0.75f};
  l.darkSpan = {0.2f, 0.3f};
  AddLook(c, l);
  AddTerrain(c, number);
  const Placing place{true, c->forkFrom, c->forkTo};
  AddCommonObjects(c, l.seed, place);
  AddCatalogueObjects(c, {2, 8}, place);
}

// Tracks 1 and 3 keep the places the simulation's fixed tables give their schools, storm and
// craft, and take the generated courses' look, shores, pickups, buoys, camera points and plumes
// over them: track 1 under the storm's grey light, fogged down the long reach to the channel.
void DressFixed(boattrack::Course* c, int number)
{
  Layout l;
  l.seed = static_cast<uint32_t>(number);
  if (number == 1)
  {
    l.sun[0] = 0.75f, l.sun[1] = 0.75f, l.sun[2] = 0.7f;
    l.sunDirection[0] = 0.2f, l.sunDirection[1] = -0.7f, l.sunDirection[2] = -0.68f;
    l.fog[0] = 0.4f, l.fog[1] = 0.42f, l.fog[2] = 0.48f;
    l.fogSpan = {0.14f, 0.24f};
    l.darkSpan = {0.28f, 0.38f};
  }
  else
  {
    l.fogSpan = {0.6f, 0.75f};
    l.darkSpan = {0.1f, 0.2f};
  }
  AddLook(c, l);
  AddTerrain(c, number);
  AddCommonObjects(c, l.seed);
}

// A good run uses 85% of the race-time blocks' allowance (the start time, then each
// checkpoint's bonus; a loop's lap line gives the first two laps the first two bonuses) and
// loses two seconds at the start.
constexpr float GOOD_SHARE = 0.85f, START_LOSS = 2.0f;

float Allowance(int track, int through)
{
  const TrackDefaultRow& row = TRACK_DEFAULTS[track];
  float sum = row.row0[0];
  for (int k = 0; k < through && k < 5; ++k)
    sum += row.bonus[k];
  return sum;
}

// The seconds of a good run of the whole race.
float GoodTime(int track)
{
  return GOOD_SHARE * Allowance(track, track >= 10 ? 2 : 5) - START_LOSS;
}

// The fraction of a point-to-point course each checkpoint sits at: where a good run arrives
// with the allowance up to it in hand.
std::vector<float> CheckpointFractions(int track)
{
  std::vector<float> out;
  for (int k = 0; k < 5; ++k)
    out.push_back((GOOD_SHARE * Allowance(track, k) - START_LOSS) / GoodTime(track));
  return out;
}

// The tracks' layouts; 1, 3 and 5 are the simulation's fixed courses, 10 the first loop.
Layout LayoutOf(int track)
{
  Layout l;
  l.seed = static_cast<uint32_t>(track);
  // The course is as long as a good run covers at the course's own pace (measured over its
  // shape: straights, bends and falls); a loop's lap a third of that.
  static const float kPace[13] = {345, 0, 300, 0, 400, 0, 270, 500, 246, 680, 0, 900, 720};
  l.length = kPace[track] * GoodTime(track) / (track >= 10 ? 3.0f : 1.0f);
  switch (track)
  {
  case 0: // a winding channel through the wrecks, two falls, fog at the far end
    l.waves = {{900, 7000, 0}, {300, 2600, 1}};
    l.falls = {{0.35f, 30}, {0.72f, 40}};
    l.fog[0] = 0.45f, l.fog[1] = 0.5f, l.fog[2] = 0.55f;
    l.fogSpan = {0.6f, 0.95f};
    l.forkAt = 0.5f;
    break;
  case 2: // the canals: tight and long, many turns
    l.width = 360;
    l.waves = {{500, 3600, 0.5f}, {150, 1700, 2}};
    l.falls = {{0.5f, 20}};
    l.sun[0] = 0.7f, l.sun[1] = 0.8f, l.sun[2] = 1.0f;
    break;
  case 4: // the ice field: a broad, nearly straight channel a boat held straight keeps to, falling
          // down two long flumes between the floes
    l.width = 640;
    l.waves = {{40, 20000, 0}};
    l.flumes = {{0.3f, 0.4f, -30}, {0.62f, 0.72f, -35}};
    l.sun[0] = 1.0f, l.sun[1] = 0.95f, l.sun[2] = 0.85f;
    l.sunDirection[0] = 0.3f, l.sunDirection[1] = -0.5f, l.sunDirection[2] = 0.8f;
    l.fog[0] = 0.85f, l.fog[1] = 0.9f, l.fog[2] = 0.95f;
    l.fogSpan = {0.7f, 0.9f};
    break;
  case 6:            // the flooded city: broad reaches, falls down the streets
    l.spacing = 160; // past sector 113, which the bake patches
    l.width = 500;
    l.waves = {{1400, 9000, 0}, {200, 1800, 0}};
    l.falls = {{0.25f, 40}, {0.5f, 40}, {0.75f, 40}};
    l.fog[0] = 0.5f, l.fog[1] = 0.45f, l.fog[2] = 0.4f;
    l.fogSpan = {0.2f, 0.45f};
    break;
  case 7: // the isles: wide sweeping bends round the islands
    l.spacing = 400;
    l.width = 520;
    l.waves = {{2200, 12000, 0.3f}};
    l.falls = {{0.6f, 25}};
    l.forkAt = 0.3f;
    l.sun[0] = 1.0f, l.sun[1] = 0.95f, l.sun[2] = 0.85f;
    break;
  case 8:            // the far east: a long river with gorges and a long flume
    l.spacing = 200; // past sector 139, which the bake patches
    l.width = 440;
    l.waves = {{1600, 11000, 1}, {400, 2300, 0}};
    l.falls = {{0.2f, 30}, {0.45f, 35}, {0.8f, 30}};
    l.flumes = {{0.55f, 0.7f, -60}};
    l.darkSpan = {0.45f, 0.55f};
    l.cascade = {5, 0.8f, 120, 240}; // at the first bend, in the view from the grid
    break;
  case 9: // the test water: straight and simple, a fall in the middle
    l.spacing = 400;
    l.width = 600;
    l.waves = {{300, 20000, 0}};
    l.falls = {{0.5f, 30}};
    break;
  case 11: // the speedway: a long oval with a kink
    l.loop = true;
    l.width = 380;
    l.aspect = 1.3f;
    l.waves = {{2, 0.08f, 0}, {3, 0.03f, 1}};
    l.flumes = {{0.2f, 0.35f, -20}, {0.6f, 0.8f, 20}};
    break;
  case 12: // the third loop: a clover of three lobes
    l.loop = true;
    l.width = 360;
    l.waves = {{3, 0.12f, 0.4f}};
    l.flumes = {{0.1f, 0.3f, -25}, {0.55f, 0.85f, 25}};
    l.forkAt = 0.6f;
    break;
  default:
    break;
  }
  return l;
}

} // namespace

const std::vector<RaceTrack>& RaceTracks()
{
  static const std::vector<RaceTrack> tracks = {
      {"HGTGRAVTRH0", "G9", false}, {"HJTAMAZTRH0", "J9", false},
      {"HVTVENITRH0", "V9", false}, {"HPTPWELTRH0", "P9", false},
      {"HATARCTTRH0", "A9", false}, {"HNTNILETRH0", "N9", false},
      {"HYTNEWYTRH0", "Y9", false}, {"HRTGREETRH0", "R9", false},
      {"HCTCHINTRH0", "C9", false}, {"HLTLOSATRH0", "L9", false, 400.0f, -4000.0f},
      {"HXTLOO1TRH0", "X9", true},  {"HZTLOO2TRH0", "Z9", true},
      {"HMTLOO3TRH0", "M9", true},
  };
  return tracks;
}

boattrack::Course RaceCourse(const RaceTrack& track)
{
  int number = -1;
  for (size_t i = 0; i < RaceTracks().size(); ++i)
    if (std::string(RaceTracks()[i].objectName) == track.objectName)
      number = static_cast<int>(i);
  // A track under another name (attract mode's) takes the first layouts.
  boattrack::Course c;
  if (number == 10 || number < 0)
  {
    c = FirstLayout(track);
    if (number == 10)
      DressLoop(&c, number);
  }
  else if (number == 1 || number == 3)
  {
    c = numbered::Track(number);
    DressFixed(&c, number);
    AddTiming(&c, false, CheckpointFractions(number));
  }
  else if (number == 5)
  {
    c = temple::Course();
    AddTiming(&c, false, CheckpointFractions(number));
  }
  else
  {
    // The track's share of the catalogue's objects.
    static const std::vector<uint16_t> kClasses[13] = {
        {7, 8}, {},        {9, 10}, {}, {3, 7, 12}, {},     {2, 3, 11},
        {12},   {5, 6, 4}, {17, 7}, {}, {11, 12},   {8, 9},
    };
    const Layout l = LayoutOf(number);
    c = Generated(track, number, l, kClasses[number]);
    AddCirclingCraft(&c);
    AddTiming(&c, l.loop, CheckpointFractions(number));
  }
  c.name = track.objectName;
  // The first layouts move whole into the frame their radar origin gives them; the generated
  // courses are fitted into it.
  const bool first = number == 10 || number < 0;
  if (first && (track.originX != 0 || track.originZ != 0))
    Move(&c, track.originX, track.originZ);
  else if (!first && number != 1 && number != 3 && number != 5)
    FitToMap(&c, number);
  return c;
}

boattrack::Course DemoCourse(const char* name, int stage)
{
  // Open meanders with no fall: a shot circling a boat at a fall's foot puts its eye under the
  // water above the edge.
  Layout l;
  l.seed = static_cast<uint32_t>(20 + stage);
  l.length = 16000;
  if (stage == 3)
  {
    l.waves = {{700, 5200, 0.7f}, {200, 1900, 1.3f}};
    l.flumes = {{0.3f, 0.45f, -30}};
    l.sun[0] = 0.8f, l.sun[1] = 0.9f, l.sun[2] = 1.0f;
  }
  else
  {
    l.width = 480;
    l.waves = {{1200, 9000, 0.2f}, {150, 2100, 0}};
    l.forkAt = 0.45f;
    l.fog[0] = 0.55f, l.fog[1] = 0.6f, l.fog[2] = 0.7f;
    l.fogSpan = {0.35f, 0.6f};
  }
  RaceTrack track = RaceTracks()[static_cast<size_t>(stage)];
  track.objectName = name;
  boattrack::Course c = Generated(
      track, stage, l, stage == 3 ? std::vector<uint16_t>{7, 12} : std::vector<uint16_t>{9, 11});
  AddTiming(&c, false, CheckpointFractions(stage));
  // A low sun far ahead of the first half of the course, where the shots look downstream: the
  // lens flare's source.
  const boattrack::CrossLine& from = c.lines.front();
  const boattrack::CrossLine& to = c.lines[c.lines.size() / 2];
  const float dx = to.x - from.x, dz = to.z - from.z, d = std::hypot(dx, dz);
  c.objects.push_back(Object(5, 30, boatassets::kSunMarkers[0], to.x + 25000.0f * dx / d, 2000.0f,
                             to.z + 25000.0f * dz / d));
  c.name = name;
  FitToMap(&c, stage);
  return c;
}

std::string CheckRaceContent()
{
  std::vector<boattrack::Course> courses = {DemoCourse("H2WPWELTRH0", 3),
                                            DemoCourse("H1WARCTTRH0", 4)};
  for (const RaceTrack& t : RaceTracks())
    courses.push_back(RaceCourse(t));
  for (const boattrack::Course& c : courses)
  {
    if (std::string e = boattrack::CheckLimits(c); !e.empty())
      return e;
    if (std::string e = boattrack::CheckEntryLimits(boattrack::TrackEntry(c)); !e.empty())
      return e;
  }
  return {};
}

std::vector<r2build::Entry> RaceEntries()
{
  std::vector<r2build::Entry> entries = boatassets::Entries();
  std::set<std::string> names;
  for (const r2build::Entry& e : entries)
    names.insert(e.name);
  auto add = [&](const r2build::Entry& e)
  {
    if (names.insert(e.name).second)
      entries.push_back(e);
  };
  for (const RaceTrack& t : RaceTracks())
    add(boattrack::TrackEntry(RaceCourse(t)));
  // The track table names a water set per track; the sets hold the same generated pictures.
  for (const RaceTrack& t : RaceTracks())
    for (const r2build::Entry& e : boatassets::WaterEntries(t.water[0], t.water[1]))
      add(e);
  // What the tracks' objects and effects load: the catalogue's meshes, animations and
  // textures, tracks 1 and 3's and the temple's own, the ambient craft, the environment's
  // meshes, the buoys and junk, the plumes' textures, the shores'.
  for (const r2build::Entry& e : showcase::Entries())
    if (e.name != showcase::TRACK_NAME && e.name.rfind("TSTWAT", 0) != 0)
      add(e); // not the showcase's own water set
  for (int number : {1, 3})
    for (const r2build::Entry& e : numbered::Entries(number))
      if (e.name[0] != 'H')
        add(e);
  for (const r2build::Entry& e : temple::Entries())
    if (e.name[0] != 'H')
      add(e);
  for (const r2build::Entry& e : boatassets::AmbientEntries())
    add(e);
  for (const r2build::Entry& e : boatassets::EnvironmentEntries())
    add(e);
  for (const r2build::Entry& e : boatassets::CollisionCourseEntries())
    if (e.name[0] != 'H')
      add(e);
  for (const r2build::Entry& e : boatdemo::EffectTextures())
    add(e);
  add(SteamTexture());
  add(ShoreTexture(SHORE_ROCK, false));
  add(ShoreTexture(SHORE_GRASS, true));
  add(FoamTexture());
  return entries;
}
} // namespace zelvodata
