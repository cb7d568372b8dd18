// temple_track.cpp -- the temple course, its objects and the finale portal seeds.
#include "tools/mkboattrack/temple_track.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboattrack/showcase_track.h"

namespace temple
{
namespace
{
// An upright plate of half size w with one material group per id.
r2build::Mesh Plate(float w, const std::vector<uint32_t>& ids, float shade)
{
  r2build::Mesh m;
  m.positions = {{-w, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, 2 * w, 0.0f}, {-w, 2 * w, 0.0f}};
  m.pairs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 0.0f, 1.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshPart part;
  for (uint32_t id : ids)
  {
    r2build::MeshGroup g;
    g.color[0] = 1.0f - shade;
    g.color[1] = 0.5f + 0.5f * shade;
    g.color[2] = shade;
    g.color[3] = 1.0f;
    g.flags = 0x2 | 0x8;
    g.id = id;
    g.triangles.push_back({0, 0, 0, 1, 0, 1, 2, 0, 2});
    g.triangles.push_back({0, 0, 0, 2, 0, 2, 3, 0, 3});
    part.groups.push_back(g);
  }
  for (int c = 0; c < 8; ++c)
    m.corners.push_back({(c & 1) ? w : -w, (c & 2) ? 2 * w : 0.0f, (c & 4) ? 1.0f : -1.0f});
  part.corners = m.corners;
  m.sphere[1] = part.sphere[1] = w;
  m.sphere[3] = part.sphere[3] = w * 1.5f;
  m.parts.push_back(part);
  return m;
}

struct Piece
{
  uint16_t obClass, obSubtype;
  const char* mesh;
  float z, side, above; // along the course, off its centre, above the water
};

// Every class-16 subtype, in course order, and the storm's objects.
const Piece kPieces[] = {
    {16, 35, "GNXFOLLOWH0", 1500, 0, 60},      {16, 30, "GNXLIGHT_H0", 1550, -25, 100},
    {16, 1, "GNXSTAMP_H0", 4000, -150, 300},   {16, 2, "GNXSTAMP_H0", 4200, 0, 300},
    {16, 3, "GNXSTAMP_H0", 4400, 150, 300},    {16, 10, "GNXSTAMP_H0", 4600, -150, 300},
    {16, 11, "GNXSTAMP_H0", 4800, 0, 300},     {16, 12, "GNXSTAMP_H0", 5000, 150, 300},
    {16, 40, "GNXBLOCK_H0", 6000, -200, 0},    {16, 43, "GNXTRIGR_H0", 5800, -200, 0},
    {16, 46, "GNXLAND__H0", 6000, -200, 0},    {16, 41, "GNXBLOCK_H0", 6600, 0, 0},
    {16, 44, "GNXTRIGR_H0", 6400, 0, 0},       {16, 47, "GNXLAND__H0", 6600, 0, 0},
    {16, 42, "GNXBLOCK_H0", 7200, 200, 0},     {16, 45, "GNXTRIGR_H0", 7000, 200, 0},
    {16, 48, "GNXLAND__H0", 7200, 200, 0},     {16, 20, "GNXSLAB__H0", 13645, -50, 200},
    {16, 25, "GNXSARCO_H0", 18000, -100, 0},   {16, 26, "GNXSARCO_H0", 20000, 100, 0},
    {16, 27, "GNXSARCO_H0", 22000, 0, 0},      {16, 61, "GNXGATE__H0", 25000, -150, 0},
    {16, 60, "GNXGATE__H0", 25000, 150, 0},    {16, 62, "GNXTRIGR_H0", 24800, -150, 0},
    {16, 63, "GNXTRIGR_H0", 25000, 0, 0},      {5, 41, "GNXARC___H0", 31000, -250, 400},
    {5, 60, "GNXLANTRNH0", 31500, 250, 150},   {6, 20, "GNXGLOW__H0", 32000, 0, 250},
    {16, 50, "GNXBODY__H0", 46200, 0, 0},      {16, 51, "GNXHEAD__H0", 46200, 0, 900},
    {16, 52, "GNXLIMB__H0", 46100, -300, 300}, {16, 53, "GNXLIMB__H0", 46100, 300, 300},
    {16, 54, "GNXLIMB__H0", 46150, -350, 500}, {16, 55, "GNXLIMB__H0", 46150, 350, 500},
    {16, 56, "GNXLIMB__H0", 46200, -400, 700}, {16, 57, "GNXLIMB__H0", 46200, 400, 700},
};

constexpr uint32_t FLOW_MATERIALS[2] = {788, 789};
} // namespace

float CentreX(float z)
{
  // Straight over the light's and the slab's brick falls, then drifting toward the figure.
  if (z <= 14000.0f)
    return 17975.0f;
  return 17975.0f + 2455.0f * (std::fmin(z, 46000.0f) - 14000.0f) / 32000.0f;
}

float WaterHeight(float z)
{
  // Level reaches joined by slopes: the light's pool, the stampers and blocks, the slab's
  // hall, the final descent to the figure.
  struct Knot
  {
    float z, y;
  };
  static const Knot kKnots[] = {{0, -700},      {3000, -700},   {5000, -1150},  {8000, -1150},
                                {12000, -2300}, {30000, -2300}, {37000, -4400}, {46000, -4400}};
  if (z <= kKnots[0].z)
    return kKnots[0].y;
  for (size_t i = 1; i < sizeof(kKnots) / sizeof(kKnots[0]); ++i)
    if (z <= kKnots[i].z)
    {
      const float t = (z - kKnots[i - 1].z) / (kKnots[i].z - kKnots[i - 1].z);
      return kKnots[i - 1].y + t * (kKnots[i].y - kKnots[i - 1].y);
    }
  return kKnots[sizeof(kKnots) / sizeof(kKnots[0]) - 1].y;
}

std::array<uint32_t, 4> LineTripwires(int line)
{
  switch (line)
  {
  case 1:
    return {197, 201, 206, 0}; // light armed, follower on, flicker on
  case 3:
    return {190, 191, 192, 193}; // the stampers
  case 8:
    return {196, 0, 0, 0}; // the slab armed
  case 12:
    return {202, 206, 0, 0}; // follower off, flicker off
  case 16:
    return {194, 0, 0, 0}; // sarcophagi switched on
  case 24:
    return {195, 0, 0, 0}; // and off
  case 30:
    return {60, 0, 0, 0}; // the storm on
  case 34:
    return {61, 0, 0, 0}; // and off
  case 36:
    return {203, 0, 0, 0}; // the finale reset, lights on
  case 37:
    return {200, 0, 0, 0}; // the finale runs
  case STRETCH_FROM_LINE:
    return {198, 0, 0, 0};
  case 40:
    return {205, 0, 0, 0}; // the strike
  case STRETCH_TO_LINE:
    return {0, 0, 0, 199};
  case 44:
    return {204, 0, 0, 0}; // the finale ends
  default:
    return {0, 0, 0, 0};
  }
}

boattrack::Course Course()
{
  boattrack::Course c;
  c.name = TRACK_NAME;
  for (int i = 0; i < LINES; ++i)
  {
    boattrack::CrossLine l;
    l.z = LINE_SPACING * static_cast<float>(i);
    l.x = CentreX(l.z);
    l.width = 1200;
    l.heightIn = l.heightOut = WaterHeight(l.z);
    l.tripwires = LineTripwires(i);
    c.lines.push_back(l);
  }
  for (const Piece& p : kPieces)
  {
    r2build::TrackObject o;
    o.position[0] = CentreX(p.z) + p.side;
    o.position[1] = WaterHeight(p.z) + p.above;
    o.position[2] = p.z;
    o.obClass = p.obClass;
    o.obSubtype = p.obSubtype;
    o.mesh = p.mesh;
    // The drop blocks' and gates' triggers are sensors: a boat passing through reports its
    // contact and is not pushed.
    if (p.obClass == 16 &&
        ((p.obSubtype >= 43 && p.obSubtype <= 45) || p.obSubtype == 62 || p.obSubtype == 63))
      o.identifier = "TURBDSEN";
    c.objects.push_back(o);
  }
  // The scenery: one wide plate over the course's start carrying the two flowing materials.
  c.terrain = Plate(400.0f, {FLOW_MATERIALS[0], FLOW_MATERIALS[1]}, 0.3f);
  for (auto& v : c.terrain.positions)
  {
    v[0] += CentreX(0.0f);
    v[1] += WaterHeight(0.0f);
    v[2] += 100.0f;
  }
  return c;
}

std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out = {boattrack::TrackEntry(Course())};
  std::map<std::string, float> meshes;
  for (const Piece& p : kPieces)
    meshes.emplace(p.mesh, static_cast<float>(meshes.size() % 5) / 5.0f);
  meshes.emplace("GNXBRIC_AH0", 0.1f);
  meshes.emplace("GNXBRIC_AH1", 0.6f);
  for (const auto& [name, shade] : meshes)
  {
    r2build::Mesh m = Plate(name.rfind("GNXBRIC", 0) == 0 ? 8.0f : 40.0f, {0}, shade);
    // The trigger's sensor volume {radius, x, y, z}: the plate's foot at the water, across the
    // channel far enough that a boat passing the plate meets it.
    if (name == "GNXTRIGR_H0")
      m.points.push_back({60.0f, 0.0f, 20.0f, 0.0f});
    out.push_back(r2build::MeshEntry(name, m));
  }
  r2build::Entry anim;
  anim.name = "ANXZARSAMH0";
  anim.data = showcase::Animation(24);
  out.push_back(anim);
  // The lantern's glow.
  for (const r2build::Entry& e : boatassets::EnvironmentEntries())
    if (e.name == "GGFGLOWCAH0")
      out.push_back(e);
  return out;
}

std::vector<std::vector<uint8_t>> PortalSeeds()
{
  // n, then per link i (the link into sector i): four little-endian 16-bit ids, then sector
  // i's onward link (255: none) and its branch flag.
  auto chain = [](int n, bool withEnd, bool ring, int branchAt)
  {
    std::vector<uint8_t> d = {static_cast<uint8_t>(n)};
    for (int i = 0; i < n; ++i)
    {
      // Link i leads into sector i; the course's line i + 1 carries its ids.
      std::array<uint32_t, 4> ids = LineTripwires(i + 1);
      for (uint32_t& id : ids)
        if (id == 199 && !withEnd)
          id = 0;
      for (uint32_t id : ids)
      {
        d.push_back(static_cast<uint8_t>(id & 0xFF));
        d.push_back(static_cast<uint8_t>(id >> 8));
      }
      d.push_back(static_cast<uint8_t>(ring || i + 1 < n ? (i + 1) % n : 255));
      d.push_back(i == branchAt ? 1 : 0);
    }
    return d;
  };
  return {chain(LINES - 1, true, false, -1), chain(LINES - 1, false, false, -1),
          chain(LINES - 1, false, true, -1), chain(LINES - 1, true, false, STRETCH_FROM_LINE + 1)};
}
} // namespace temple
