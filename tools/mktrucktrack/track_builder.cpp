// track_builder.cpp -- track objects and the loop fixture.
#include "tools/mktrucktrack/track_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace mktrucktrack
{
namespace
{
// Our words of the header (truck/engine/sector.h keeps the same).
constexpr uint32_t EDGE_COUNT = 0x100, EDGES = 0x104, CONNECTION_COUNT = 0x108, CONNECTIONS = 0x10c,
                   SECTOR_COUNT = 0x144, INSTANCE_COUNT = 0x150, WATERFALL_COUNT = 0x154,
                   SECTORS = 0x178, INSTANCES = 0x184, WATERFALLS = 0x188, PARTICLE_COUNT = 0x204,
                   PARTICLES = 0x208, WORLD = 0x22c, HEADER = WORLD + 0xdc;
// The path network (truck/engine/path.h keeps the same).
constexpr uint32_t PATH_POINT_COUNT = 0x18c, PATH_POINTS = 0x190, PATH_SECTOR_COUNT = 0x194,
                   PATH_SECTORS = 0x198, PATH_LIST_COUNT = 0x19c, PATH_LISTS = 0x1a0;
constexpr uint32_t PATH_POINT_BYTES = 68, PATH_SECTOR_BYTES = 88, PATH_LIST_BYTES = 16;
constexpr uint32_t SECTOR_BYTES = 268, EDGE_BYTES = 68, CONNECTION_BYTES = 28, LIGHT_BYTES = 60;

class Image
{
public:
  explicit Image(uint32_t header) : m_bytes(header, 0) {}
  uint32_t Reserve(size_t n)
  {
    const uint32_t at = static_cast<uint32_t>(m_bytes.size());
    m_bytes.resize(m_bytes.size() + ((n + 3) & ~size_t{3}), 0);
    return at;
  }
  void Word(uint32_t at, uint32_t w) { std::memcpy(&m_bytes[at], &w, 4); }
  void Float(uint32_t at, float f) { std::memcpy(&m_bytes[at], &f, 4); }
  void Half(uint32_t at, uint16_t h) { std::memcpy(&m_bytes[at], &h, 2); }
  void Byte(uint32_t at, uint8_t b) { m_bytes[at] = b; }
  uint8_t* At(uint32_t at) { return &m_bytes[at]; }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
  std::vector<uint8_t> m_bytes;
};

void PutLight(Image& img, uint32_t at, const Light& l)
{
  WriteLight(img.At(at), l);
}

// The terrain: the world record is a mesh of the truck layout (truck/engine/mesh3d.h) whose
// parts are the sectors' meshes, one a sector: the road over the inner outline in two shades
// by turn, verges out to the outer outline and a low wall along it. Each vertex's colour word
// multiplies its lit colour: by its group's colour where the group is untextured, by a shade
// where the track names the road's and verges' textures; their coordinates run across the road
// (or verge) in s and along the sector in t, a range of the table for each material (the
// renderer scales a material's range once). The terrain lights nearest a
// sector (three at most) are baked into its part, each vertex weighted by its distance; a
// track's lightning sectors take the lightning's animated colour in the fourth slot.
struct Terrain
{
  struct Vertex
  {
    std::array<float, 3> p;
    uint16_t normal;
    uint32_t colorWord;
    float weight[4];
  };
  struct Group
  {
    uint32_t material;
    uint8_t cls;
    std::vector<std::array<uint16_t, 3>> triangles; // vertex indices
    std::vector<std::array<uint16_t, 3>> coords;    // within its material's range
  };
  std::vector<Vertex> vertices;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::vector<Group>> parts;
  std::vector<std::array<uint32_t, 4>> bakedTypes;
  std::vector<std::array<std::array<float, 3>, 4>> bakedColours;
  std::vector<std::array<float, 2>> coords[7]; // a material's (u, v) pairs
  bool textured[7] = {};
};

constexpr uint32_t LIGHTNING_TYPE = 36;

constexpr float WALL_HEIGHT = 3.0f;
// Blue, green, red, alpha.
constexpr uint32_t TERRAIN_MATERIALS = 7;
constexpr float TERRAIN_COLOURS[TERRAIN_MATERIALS][4] = {
    {0.38f, 0.38f, 0.40f, 1}, {0.48f, 0.48f, 0.50f, 1}, {0.20f, 0.55f, 0.25f, 1},
    {0.75f, 0.80f, 0.85f, 1}, {0.25f, 0.25f, 0.80f, 1}, {0.55f, 0.50f, 0.45f, 1},
    {0.22f, 0.36f, 0.50f, 1}};
constexpr uint32_t SLAB_MATERIAL = 5, DIRT_MATERIAL = 6;
// The textured materials' shades: the road's two by turn, the verges'.
constexpr float TEXTURED_SHADES[3] = {0.85f, 1.0f, 1.0f};
using Uv = std::array<std::array<float, 2>, 4>;

std::array<float, 3> EdgeAt(const Edge& e, float t, float y)
{
  return {e.x + t * e.sideX, y, e.z + t * e.sideZ};
}

uint16_t AddNormal(Terrain& t, std::array<float, 3> n)
{
  t.normals.push_back(n);
  return static_cast<uint16_t>(t.normals.size() - 1);
}

// A quad a, b, c, d (two triangles), left out when it has no area.
void Quad(Terrain& t, Terrain::Group& g, std::array<float, 3> a, std::array<float, 3> b,
          std::array<float, 3> c, std::array<float, 3> d, uint16_t normal, const Uv& uv = {})
{
  const float ux = b[0] - a[0], uz = b[2] - a[2], vx = d[0] - a[0], vy = d[1] - a[1],
              vz = d[2] - a[2];
  if (std::fabs(ux * vz - uz * vx) + std::fabs(vy) * (std::fabs(ux) + std::fabs(uz)) < 1e-3f)
    return;
  const auto base = static_cast<uint16_t>(t.vertices.size());
  // Packed, multiplying: 0x81 then red, green, blue.
  const bool textured = t.textured[g.material];
  const float* c4 = TERRAIN_COLOURS[g.material];
  const float shade = textured ? TEXTURED_SHADES[g.material] : 0;
  auto byte = [](float v) { return static_cast<uint32_t>(255.0f * v + 0.5f); };
  const uint32_t word = textured ? 0x81000000u | byte(shade) << 16 | byte(shade) << 8 | byte(shade)
                                 : 0x81000000u | byte(c4[2]) << 16 | byte(c4[1]) << 8 | byte(c4[0]);
  for (const auto& p : {a, b, c, d})
    t.vertices.push_back({p, normal, word, {0, 0, 0, 0}});
  g.triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
  g.triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
  auto& coords = t.coords[g.material];
  const auto first = static_cast<uint16_t>(coords.size());
  if (textured)
    coords.insert(coords.end(), uv.begin(), uv.end());
  g.coords.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
  g.coords.push_back({first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
}

// The part just made (its vertices from `first` on) takes the nearest terrain lights.
void Bake(Terrain& t, const Track& track, size_t first, bool lightning)
{
  std::array<uint32_t, 4> types{};
  std::array<std::array<float, 3>, 4> colours{};
  std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (size_t v = first; v < t.vertices.size(); ++v)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::fmin(lo[k], t.vertices[v].p[k]), hi[k] = std::fmax(hi[k], t.vertices[v].p[k]);
  std::vector<std::pair<float, size_t>> near;
  for (size_t l = 0; l < track.terrainLights.size(); ++l)
  {
    const Light& light = track.terrainLights[l];
    float d2 = 0;
    for (int k = 0; k < 3; ++k)
    {
      const float c = std::fmax(lo[k], std::fmin(hi[k], light.position[k]));
      d2 += (c - light.position[k]) * (c - light.position[k]);
    }
    // An animated light is added at every draw instead, not baked.
    if (d2 < light.range * light.range && !(light.flags & 0x40) && light.source <= 1)
      near.push_back({d2, l});
  }
  std::sort(near.begin(), near.end());
  for (size_t slot = 0; slot < near.size() && slot < 3; ++slot)
  {
    const Light& light = track.terrainLights[near[slot].second];
    types[slot] = 1;
    for (int k = 0; k < 3; ++k)
      colours[slot][static_cast<size_t>(k)] =
          light.colour[static_cast<size_t>(k)] * light.intensity;
    for (size_t v = first; v < t.vertices.size(); ++v)
    {
      float d2 = 0;
      for (int k = 0; k < 3; ++k)
        d2 += (t.vertices[v].p[k] - light.position[k]) * (t.vertices[v].p[k] - light.position[k]);
      t.vertices[v].weight[slot] = std::fmax(0.0f, 1.0f - d2 / (light.range * light.range));
    }
  }
  if (lightning)
  {
    types[3] = LIGHTNING_TYPE;
    for (size_t v = first; v < t.vertices.size(); ++v)
      t.vertices[v].weight[3] = 0.8f;
  }
  t.bakedTypes.push_back(types);
  t.bakedColours.push_back(colours);
}

Terrain MakeTerrain(const Track& track, bool textured)
{
  Terrain t;
  t.textured[0] = t.textured[1] = textured && !track.roadTexture.empty();
  t.textured[2] = textured && !track.vergeTexture.empty();
  const uint16_t up = AddNormal(t, {0, 1, 0});
  for (size_t i = 0; i < track.sectors.size(); ++i)
  {
    const SectorDef& s = track.sectors[i];
    const Edge& n = track.edges[static_cast<size_t>(s.nearEdge)];
    const Edge& f = track.edges[static_cast<size_t>(s.farEdge)];
    std::vector<Terrain::Group> part;
    const size_t firstVertex = t.vertices.size();
    const bool dirt = std::find(track.dirtSectors.begin(), track.dirtSectors.end(),
                                static_cast<int>(i)) != track.dirtSectors.end();
    Terrain::Group road{
        dirt ? DIRT_MATERIAL : static_cast<uint32_t>(i % 2), dirt ? CLASS_VERGE : CLASS_ROAD, {}},
        verge{2, CLASS_VERGE, {}},
        wall{i % 4 == 0 ? 4u : 3u, i % 4 == 0 ? CLASS_BLUE_WALL : CLASS_WALL, {}};
    const auto p0 = EdgeAt(n, s.innerNear[0], 0), p1 = EdgeAt(f, s.innerFar[0], 0),
               p2 = EdgeAt(f, s.innerFar[1], 0), p3 = EdgeAt(n, s.innerNear[1], 0);
    const auto o0 = EdgeAt(n, s.outerNear[0], 0), o1 = EdgeAt(f, s.outerFar[0], 0),
               o2 = EdgeAt(f, s.outerFar[1], 0), o3 = EdgeAt(n, s.outerNear[1], 0);
    // Cut along the sector (and the road across) so point lights find vertices near them.
    const int steps = !s.terrain ? 0 : track.terrainSteps < 1 ? 1 : track.terrainSteps;
    auto lerp = [](const std::array<float, 3>& a, const std::array<float, 3>& b, float u) {
      return std::array<float, 3>{a[0] + u * (b[0] - a[0]), a[1], a[2] + u * (b[2] - a[2])};
    };
    const float along = std::round(
        std::hypot(0.5f * (p1[0] + p2[0] - p0[0] - p3[0]), 0.5f * (p1[2] + p2[2] - p0[2] - p3[2])) /
        std::fmax(1.0f, track.roadTile));
    const uint16_t walls[2] = {AddNormal(t, {n.sideX, 0, n.sideZ}),
                               AddNormal(t, {-n.sideX, 0, -n.sideZ})};
    for (int k = 0; k < steps; ++k)
    {
      const float u0 = static_cast<float>(k) / static_cast<float>(steps);
      const float u1 = static_cast<float>(k + 1) / static_cast<float>(steps);
      const auto a0 = lerp(p0, p1, u0), a1 = lerp(p0, p1, u1), b0 = lerp(p3, p2, u0),
                 b1 = lerp(p3, p2, u1);
      const auto m0 = lerp(a0, b0, 0.5f), m1 = lerp(a1, b1, 0.5f);
      // t runs from 0 at the sector's near edge in tiles of the road's width along it.
      const float t0 = u0 * along, t1 = u1 * along;
      Quad(t, road, a0, a1, m1, m0, up, Uv{{{0, t0}, {0, t1}, {0.5f, t1}, {0.5f, t0}}});
      Quad(t, road, m0, m1, b1, b0, up, Uv{{{0.5f, t0}, {0.5f, t1}, {1, t1}, {1, t0}}});
      const auto c0 = lerp(o0, o1, u0), c1 = lerp(o0, o1, u1), d0 = lerp(o3, o2, u0),
                 d1 = lerp(o3, o2, u1);
      // The verges' s from the outer outline (0) to the road (1) on both sides.
      Quad(t, verge, c0, c1, a1, a0, up, Uv{{{0, t0}, {0, t1}, {1, t1}, {1, t0}}});
      Quad(t, verge, b0, b1, d1, d0, up, Uv{{{1, t0}, {1, t1}, {0, t1}, {0, t0}}});
      // Walls on the outer outline's sides, facing the road.
      for (int side = 0; side < 2; ++side)
      {
        const auto a = side == 0 ? c0 : d0, b = side == 0 ? c1 : d1;
        const std::array<float, 3> at{a[0], WALL_HEIGHT, a[2]}, bt{b[0], WALL_HEIGHT, b[2]};
        Quad(t, wall, a, b, bt, at, walls[side]);
      }
    }
    for (Terrain::Group* g : {&road, &verge, &wall})
      if (!g->triangles.empty())
        part.push_back(*g);
    for (const Slab& slab : track.slabs)
    {
      if (slab.sector != static_cast<int>(i))
        continue;
      const auto& c = slab.corners;
      const std::array<float, 3> u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]},
          v{c[3][0] - c[0][0], c[3][1] - c[0][1], c[3][2] - c[0][2]};
      // The top face's normal: v x u points up for corners counter-clockwise from above.
      std::array<float, 3> nn{v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2],
                              v[0] * u[1] - v[1] * u[0]};
      const float l = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
      const float k = nn[1] < 0 ? -l : l;
      for (float& x : nn)
        x /= k;
      Terrain::Group g{slab.earth ? DIRT_MATERIAL : SLAB_MATERIAL, slab.cls, {}};
      Quad(t, g, c[0], c[1], c[2], c[3], AddNormal(t, nn));
      if (!g.triangles.empty())
        part.push_back(g);
    }
    t.parts.push_back(part);
    Bake(t, track, firstVertex,
         std::find(track.lightningSectors.begin(), track.lightningSectors.end(),
                   static_cast<int>(i)) != track.lightningSectors.end());
  }
  return t;
}

void PutF3(Image& img, uint32_t at, const std::array<float, 3>& v)
{
  for (uint32_t k = 0; k < 3; ++k)
    img.Float(at + 4 * k, v[k]);
}

// An 88-byte particle type; its frame tables' words name objects, patched at load.
void PutParticleType(Image& img, uint32_t at, const ParticleTypeDef& p,
                     std::vector<std::pair<std::string, uint32_t>>* names)
{
  const size_t frames = std::max(p.textures.size(), p.meshes.size());
  img.Word(at + 40, p.id);
  img.Word(at + 44, p.defaultFlags);
  img.Half(at + 48, static_cast<uint16_t>(frames));
  img.Half(at + 50, static_cast<uint16_t>(p.collisionMesh));
  for (int table = 0; table < 2; ++table)
  {
    const std::vector<std::string>& list = table == 0 ? p.textures : p.meshes;
    if (list.empty())
      continue;
    const uint32_t tableAt = img.Reserve(4 * frames);
    img.Word(at + 52 + 4 * static_cast<uint32_t>(table), tableAt);
    for (size_t k = 0; k < list.size(); ++k)
      if (names != nullptr && !list[k].empty())
        names->push_back({list[k], tableAt + 4 * static_cast<uint32_t>(k)});
  }
  const float values[5] = {p.gravity, p.drag, p.alphaLimit, p.sizeLimit, p.scaleLimit};
  for (uint32_t k = 0; k < 5; ++k)
    img.Float(at + 60 + 4 * k, values[k]);
  const int16_t indices[4] = {p.cardDraw, p.meshDraw, p.work, p.collide};
  for (uint32_t k = 0; k < 4; ++k)
    img.Half(at + 80 + 2 * k, static_cast<uint16_t>(indices[k]));
}

// A 216-byte emitter naming its type record.
void PutEmitter(Image& img, uint32_t at, const EmitterDef& e, uint32_t typesAt)
{
  img.Word(at + 4, e.flags);
  img.Word(at + 8, e.particleFlags);
  img.Word(at + 12, typesAt + 88 * static_cast<uint32_t>(e.type));
  PutF3(img, at + 16, e.position);
  PutF3(img, at + 28, e.velocity);
  img.Half(at + 40, e.count);
  img.Float(at + 44, e.gravity);
  img.Float(at + 48, e.rate);
  img.Float(at + 52, e.spin);
  img.Half(at + 56, static_cast<uint16_t>(e.life));
  PutF3(img, at + 60, e.spinAxis);
  PutF3(img, at + 140, e.direction);
  const float values[8] = {e.speed, e.spread,     e.size,  e.sizeDelta,
                           e.scale, e.scaleDelta, e.alpha, e.alphaDelta};
  for (uint32_t k = 0; k < 8; ++k)
    img.Float(at + 152 + 4 * k, values[k]);
  img.Half(at + 184, static_cast<uint16_t>(e.frameDelay));
  img.Half(at + 186, static_cast<uint16_t>(e.particleLife));
}

// The collision grid over the terrain's triangles (our words of the header): the vertices, the
// 80-byte polygons with their planes, projection planes, inverse areas and edges, and the
// cells, each listing the polygons whose x-z box meets it.
void PutCollision(Image& img, const Terrain& t, float cell)
{
  constexpr uint32_t VERTEX_COUNT = 0x110, VERTICES = 0x114, POLYGON_COUNT = 0x118,
                     POLYGONS = 0x11c, CELLS_X = 0x120, CELLS_Z = 0x124, INV_X = 0x128,
                     INV_Z = 0x12c, ORIGIN_X = 0x130, ORIGIN_Z = 0x134, CELLS = 0x138;
  struct Polygon
  {
    std::array<uint16_t, 3> v;
    std::array<float, 3> n;
    uint8_t cls;
  };
  std::vector<Polygon> polygons;
  auto sub = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::array<float, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  };
  auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b)
  {
    return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b)
  { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  for (const auto& part : t.parts)
    for (const auto& g : part)
      for (auto corners : g.triangles)
      {
        const auto& a = t.vertices[corners[0]].p;
        auto n = cross(sub(t.vertices[corners[1]].p, a), sub(t.vertices[corners[2]].p, a));
        const float l = std::sqrt(dot(n, n));
        if (l < 1e-4f)
          continue;
        for (float& x : n)
          x /= l;
        // Wound to face as the terrain's normal does.
        if (dot(n, t.normals[t.vertices[corners[0]].normal]) < 0)
        {
          std::swap(corners[1], corners[2]);
          for (float& x : n)
            x = -x;
        }
        polygons.push_back({corners, n, g.cls});
      }
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const auto& v : t.vertices)
    for (int k = 0; k < 2; ++k)
      lo[k] = std::fmin(lo[k], v.p[2 * k]), hi[k] = std::fmax(hi[k], v.p[2 * k]);
  if (polygons.empty())
    return;
  uint32_t count[2];
  for (int k = 0; k < 2; ++k)
  {
    lo[k] -= 1.0f;
    hi[k] += 1.0f;
    count[k] = static_cast<uint32_t>(std::ceil((hi[k] - lo[k]) / cell));
  }
  const uint32_t verticesAt = img.Reserve(12 * t.vertices.size());
  for (uint32_t i = 0; i < t.vertices.size(); ++i)
    PutF3(img, verticesAt + 12 * i, t.vertices[i].p);
  const uint32_t polygonsAt = img.Reserve(80 * polygons.size());
  std::vector<std::vector<uint16_t>> lists(count[0] * count[1]);
  for (uint32_t i = 0; i < polygons.size(); ++i)
  {
    const Polygon& p = polygons[i];
    const uint32_t at = polygonsAt + 80 * i;
    const auto& a = t.vertices[p.v[0]].p;
    const auto& b = t.vertices[p.v[1]].p;
    const auto& c = t.vertices[p.v[2]].p;
    WriteCollPolygon(img.At(at), {a, b, c}, p.v, p.n, p.cls);
    float plo[2] = {1e30f, 1e30f}, phi[2] = {-1e30f, -1e30f};
    for (const auto* q : {&a, &b, &c})
      for (int k = 0; k < 2; ++k)
        plo[k] = std::fmin(plo[k], (*q)[2 * k]), phi[k] = std::fmax(phi[k], (*q)[2 * k]);
    uint32_t first[2], last[2];
    for (int k = 0; k < 2; ++k)
    {
      first[k] = static_cast<uint32_t>(std::fmax(0.0f, (plo[k] - lo[k] - 0.01f) / cell));
      last[k] = std::min(count[k] - 1,
                         static_cast<uint32_t>(std::fmax(0.0f, (phi[k] - lo[k] + 0.01f) / cell)));
    }
    for (uint32_t z = first[1]; z <= last[1]; ++z)
      for (uint32_t x = first[0]; x <= last[0]; ++x)
        lists[z * count[0] + x].push_back(static_cast<uint16_t>(i));
  }
  const uint32_t cellsAt = img.Reserve(8 * lists.size());
  for (uint32_t i = 0; i < lists.size(); ++i)
  {
    if (lists[i].empty())
      continue;
    const uint32_t at = img.Reserve(2 * lists[i].size());
    for (uint32_t k = 0; k < lists[i].size(); ++k)
      img.Half(at + 2 * k, lists[i][k]);
    img.Word(cellsAt + 8 * i, static_cast<uint32_t>(lists[i].size()));
    img.Word(cellsAt + 8 * i + 4, at);
  }
  img.Word(VERTEX_COUNT, static_cast<uint32_t>(t.vertices.size()));
  img.Word(VERTICES, verticesAt);
  img.Word(POLYGON_COUNT, static_cast<uint32_t>(polygons.size()));
  img.Word(POLYGONS, polygonsAt);
  img.Word(CELLS_X, count[0]);
  img.Word(CELLS_Z, count[1]);
  img.Float(INV_X, 1.0f / (static_cast<float>(count[0]) * cell));
  img.Float(INV_Z, 1.0f / (static_cast<float>(count[1]) * cell));
  img.Float(ORIGIN_X, lo[0]);
  img.Float(ORIGIN_Z, lo[1]);
  img.Word(CELLS, cellsAt);
}

// Lays the terrain out behind the image's end; answers where its parts lie.
uint32_t PutTerrain(Image& img, const Track& track,
                    std::vector<std::pair<std::string, uint32_t>>* names)
{
  constexpr uint32_t PART = 196, GROUP = 12, TRIANGLE = 48, MATERIAL = 44, RECORD = 24;
  const Terrain t = MakeTerrain(track, names != nullptr);
  uint32_t coords = 0, firstCoord[TERRAIN_MATERIALS] = {};
  for (uint32_t m = 0; m < TERRAIN_MATERIALS; ++m)
    firstCoord[m] = coords, coords += static_cast<uint32_t>(t.coords[m].size());
  uint32_t groups = 0, triangles = 0;
  for (const auto& p : t.parts)
    for (const auto& g : p)
      ++groups, triangles += static_cast<uint32_t>(g.triangles.size());
  const auto n = [](const auto& v) { return static_cast<uint32_t>(v.size()); };
  const uint32_t partsAt = img.Reserve(PART * t.parts.size());
  const uint32_t groupsAt = img.Reserve(GROUP * groups);
  const uint32_t trianglesAt = img.Reserve(TRIANGLE * triangles);
  const uint32_t materialsAt = img.Reserve(MATERIAL * TERRAIN_MATERIALS);
  const uint32_t positionsAt = img.Reserve(RECORD * t.vertices.size());
  const uint32_t verticesAt = img.Reserve(RECORD * t.vertices.size());
  const uint32_t normalsAt = img.Reserve(12 * t.normals.size());
  const uint32_t coordsAt = coords == 0 ? 0 : img.Reserve(8 * coords);
  img.Word(WORLD, 1); // lit by world-space lights
  const uint32_t counts[8] = {n(t.parts),    groups, triangles,     TERRAIN_MATERIALS,
                              n(t.vertices), coords, n(t.vertices), n(t.normals)};
  for (uint32_t i = 0; i < 8; ++i)
    img.Word(WORLD + 4 + 4 * i, counts[i]);
  const uint32_t tables[8] = {partsAt,     groupsAt, trianglesAt, materialsAt,
                              positionsAt, coordsAt, verticesAt,  normalsAt};
  for (uint32_t i = 0; i < 8; ++i)
    img.Word(WORLD + 0x28 + 4 * i, tables[i]);
  // The colours ride on the vertices' colour words: the materials stay white.
  for (uint32_t m = 0; m < TERRAIN_MATERIALS; ++m)
  {
    const uint32_t at = materialsAt + MATERIAL * m;
    for (uint32_t k = 0; k < 4; ++k)
      img.Float(at + 0x18 + 4 * k, 1.0f);
    if (!t.textured[m])
      continue;
    img.Half(at, 0x0001); // textured, opaque
    img.Half(at + 2, static_cast<uint16_t>(firstCoord[m]));
    img.Word(at + 4, n(t.coords[m]));
    names->push_back({m < 2 ? track.roadTexture : track.vergeTexture, at + 0x14});
    for (uint32_t c = 0; c < t.coords[m].size(); ++c)
      for (uint32_t k = 0; k < 2; ++k)
        img.Float(coordsAt + 8 * (firstCoord[m] + c) + 4 * k, t.coords[m][c][k]);
  }
  for (uint32_t v = 0; v < t.vertices.size(); ++v)
  {
    PutF3(img, positionsAt + RECORD * v, t.vertices[v].p);
    img.Word(positionsAt + RECORD * v + 20, t.vertices[v].colorWord);
    img.Half(verticesAt + RECORD * v, t.vertices[v].normal);
    for (uint32_t k = 0; k < 4; ++k)
      img.Float(verticesAt + RECORD * v + 8 + 4 * k, t.vertices[v].weight[k]);
  }
  for (uint32_t i = 0; i < t.normals.size(); ++i)
    PutF3(img, normalsAt + 12 * i, t.normals[i]);
  std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  uint32_t g = groupsAt, tri = trianglesAt;
  for (uint32_t p = 0; p < t.parts.size(); ++p)
  {
    const uint32_t at = partsAt + PART * p;
    img.Half(at, static_cast<uint16_t>(p));
    img.Word(at + 4, n(t.parts[p]));
    img.Word(at + 8, t.parts[p].empty() ? 0 : g);
    for (uint32_t k = 0; k < 4; ++k)
    {
      img.Word(at + 0x84 + 4 * k, t.bakedTypes[p][k]);
      for (uint32_t c = 0; c < 3; ++c)
        img.Float(at + 0x94 + 12 * k + 4 * c, t.bakedColours[p][k][c]);
    }
    std::array<float, 3> plo{1e30f, 1e30f, 1e30f}, phi{-1e30f, -1e30f, -1e30f};
    for (const Terrain::Group& gs : t.parts[p])
    {
      img.Half(g, static_cast<uint16_t>(gs.triangles.size()));
      img.Word(g + 4, tri);
      img.Word(g + 8, materialsAt + MATERIAL * gs.material);
      for (size_t ti = 0; ti < gs.triangles.size(); ++ti)
      {
        const auto& corners = gs.triangles[ti];
        const auto& a = t.vertices[corners[0]].p;
        const auto& b = t.vertices[corners[1]].p;
        const auto& c = t.vertices[corners[2]].p;
        const std::array<float, 3> e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
            e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        std::array<float, 3> nn{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float l = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
        for (float& x : nn)
          x = l > 0 ? x / l : 0;
        PutF3(img, tri, nn);
        // The corners' bounding circle in x-z (the shadows' first test): about the centroid.
        const float cx = (a[0] + b[0] + c[0]) / 3.0f, cz = (a[2] + b[2] + c[2]) / 3.0f;
        float r2 = 0;
        for (const auto* q : {&a, &b, &c})
          r2 = std::fmax(r2, ((*q)[0] - cx) * ((*q)[0] - cx) + ((*q)[2] - cz) * ((*q)[2] - cz));
        PutF3(img, tri + 12, {cx, cz, std::sqrt(r2)});
        for (uint32_t k = 0; k < 3; ++k)
        {
          // Position and vertex record share the index; a textured group's coordinate follows.
          img.Half(tri + 28 + 6 * k, corners[k]);
          img.Half(tri + 30 + 6 * k, corners[k]);
          if (t.textured[gs.material])
            img.Half(tri + 32 + 6 * k,
                     static_cast<uint16_t>(firstCoord[gs.material] + gs.coords[ti][k]));
          const auto& q = t.vertices[corners[k]].p;
          for (int j = 0; j < 3; ++j)
          {
            plo[j] = std::fmin(plo[j], q[j]), phi[j] = std::fmax(phi[j], q[j]);
            lo[j] = std::fmin(lo[j], q[j]), hi[j] = std::fmax(hi[j], q[j]);
          }
        }
        tri += TRIANGLE;
      }
      g += GROUP;
    }
    // The part's sphere: its box's centre, half the box's diagonal.
    float r2 = 0;
    for (int j = 0; j < 3; ++j)
    {
      img.Float(at + 12 + 4 * static_cast<uint32_t>(j), 0.5f * (plo[j] + phi[j]));
      r2 += 0.25f * (phi[j] - plo[j]) * (phi[j] - plo[j]);
    }
    img.Float(at + 24, std::sqrt(r2));
  }
  float r2 = 0;
  for (int j = 0; j < 3 && !t.vertices.empty(); ++j)
  {
    img.Float(WORLD + 0x4c + 4 * static_cast<uint32_t>(j), 0.5f * (lo[j] + hi[j]));
    r2 += 0.25f * (hi[j] - lo[j]) * (hi[j] - lo[j]);
  }
  img.Float(WORLD + 0x58, std::sqrt(r2));
  PutCollision(img, t, track.collisionCell);
  return partsAt;
}

uint32_t PutSectorList(Image& img, const std::vector<int>& list, uint32_t sectorsAt)
{
  if (list.empty())
    return 0;
  const uint32_t at = img.Reserve(4 * list.size());
  for (size_t i = 0; i < list.size(); ++i)
    img.Word(at + 4 * static_cast<uint32_t>(i),
             sectorsAt + SECTOR_BYTES * static_cast<uint32_t>(list[i]));
  return at;
}
} // namespace

void WriteCollPolygon(uint8_t* to, const std::array<std::array<float, 3>, 3>& corners,
                      const std::array<uint16_t, 3>& index, const std::array<float, 3>& n,
                      uint8_t cls)
{
  auto f = [&](uint32_t at, float v) { std::memcpy(to + at, &v, 4); };
  auto sub = [](const std::array<float, 3>& x, const std::array<float, 3>& y) {
    return std::array<float, 3>{x[0] - y[0], x[1] - y[1], x[2] - y[2]};
  };
  auto dot = [](const std::array<float, 3>& x, const std::array<float, 3>& y)
  { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  const auto& [a, b, c] = corners;
  for (uint32_t k = 0; k < 3; ++k)
    f(4 + 4 * k, n[k]);
  f(16, -dot(n, a));
  // Drop the axis the normal leans on most; the area is signed in the other two.
  const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  const uint8_t plane = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  const int s = plane == 0 ? 1 : 0, u = plane == 2 ? 1 : 2;
  const float area2 = (b[s] - a[s]) * (c[u] - a[u]) - (b[u] - a[u]) * (c[s] - a[s]);
  f(20, 1.0f / area2);
  to[24] = plane;
  to[25] = cls;
  for (uint32_t k = 0; k < 3; ++k)
    std::memcpy(to + 26 + 2 * k, &index[k], 2);
  const std::array<float, 3> edges[3] = {sub(a, b), sub(c, b), sub(c, a)};
  for (uint32_t k = 0; k < 3; ++k)
  {
    for (uint32_t j = 0; j < 3; ++j)
      f(32 + 12 * k + 4 * j, edges[k][j]);
    f(68 + 4 * k, dot(edges[k], edges[k]));
  }
}

void WriteLight(uint8_t* to, const Light& l)
{
  auto f = [&](uint32_t at, float v) { std::memcpy(to + at, &v, 4); };
  for (uint32_t i = 0; i < 3; ++i)
  {
    f(4 * i, l.direction[i]);
    f(0xc + 4 * i, l.colour[i]);
    f(0x24 + 4 * i, l.position[i]);
  }
  f(0x18, l.intensity);
  std::memcpy(to + 0x1c, &l.part, 4);
  to[0x20] = l.flags;
  to[0x21] = l.kind;
  f(0x30, l.range);
  to[0x36] = l.source;
}

static void PutPath(Image& img, const Track& t)
{
  if (t.pathSectors.empty())
    return;
  const uint32_t pointsAt = img.Reserve(PATH_POINT_BYTES * t.pathPoints.size());
  const uint32_t sectorsAt = img.Reserve(PATH_SECTOR_BYTES * t.pathSectors.size());
  const uint32_t listsAt = img.Reserve(PATH_LIST_BYTES * t.pathLists.size());
  img.Word(PATH_POINT_COUNT, static_cast<uint32_t>(t.pathPoints.size()));
  img.Word(PATH_POINTS, pointsAt);
  img.Word(PATH_SECTOR_COUNT, static_cast<uint32_t>(t.pathSectors.size()));
  img.Word(PATH_SECTORS, sectorsAt);
  img.Word(PATH_LIST_COUNT, static_cast<uint32_t>(t.pathLists.size()));
  img.Word(PATH_LISTS, t.pathLists.empty() ? 0u : listsAt);
  for (size_t i = 0; i < t.pathPoints.size(); ++i)
  {
    const PathPointDef& p = t.pathPoints[i];
    const uint32_t at = pointsAt + PATH_POINT_BYTES * static_cast<uint32_t>(i);
    const float words[10] = {p.x,  p.z,           p.dirX,       p.dirZ,     p.width,
                             0.0f, p.rangeOffset, p.rangeWidth, p.limitLow, p.limitHigh};
    for (uint32_t k = 0; k < 10; ++k)
      img.Float(at + 4 * k, words[k]);
    img.Byte(at + 41, p.flags);
    img.Float(at + 48, p.y);
    img.Float(at + 52, p.dirX);
    img.Float(at + 60, p.dirZ);
    img.Float(at + 64, 1.0f);
  }
  auto sectorAt = [&](int i) { return sectorsAt + PATH_SECTOR_BYTES * static_cast<uint32_t>(i); };
  auto listAt = [&](int i) { return listsAt + PATH_LIST_BYTES * static_cast<uint32_t>(i); };
  for (size_t i = 0; i < t.pathSectors.size(); ++i)
  {
    const PathSectorDef& s = t.pathSectors[i];
    const uint32_t at = sectorAt(static_cast<int>(i));
    img.Word(at, s.flags);
    for (uint32_t k = 0; k < 16; ++k)
      if (s.hints[k] != 0)
        img.Word(at + 4 + 4 * k, s.hints[k]);
    img.Word(at + 72, pointsAt + PATH_POINT_BYTES * static_cast<uint32_t>(s.nearPoint));
    img.Word(at + 76, pointsAt + PATH_POINT_BYTES * static_cast<uint32_t>(s.farPoint));
    if (s.prev >= 0)
      img.Word(at + 80, (s.flags & 0x2) ? listAt(s.prev) : sectorAt(s.prev));
    if (s.next >= 0)
      img.Word(at + 84, (s.flags & 0x1) ? listAt(s.next) : sectorAt(s.next));
  }
  for (size_t i = 0; i < t.pathLists.size(); ++i)
  {
    const auto& arms = t.pathLists[i];
    const uint32_t at = listAt(static_cast<int>(i));
    const uint32_t armsAt = img.Reserve(4 * arms.size());
    img.Word(at, static_cast<uint32_t>(arms.size()));
    img.Word(at + 12, armsAt);
    for (size_t k = 0; k < arms.size(); ++k)
      img.Word(armsAt + 4 * static_cast<uint32_t>(k), sectorAt(arms[k]));
  }
}

std::vector<uint8_t> Build(const Track& t, std::vector<std::pair<std::string, uint32_t>>* names)
{
  Image img(HEADER);
  const uint32_t sectorsAt = img.Reserve(SECTOR_BYTES * t.sectors.size());
  const uint32_t edgesAt = img.Reserve(EDGE_BYTES * t.edges.size());
  const uint32_t connectionsAt = img.Reserve(CONNECTION_BYTES * t.connections.size());
  const uint32_t typesAt = t.particleTypes.empty() ? 0 : img.Reserve(88 * t.particleTypes.size());
  img.Word(SECTOR_COUNT, static_cast<uint32_t>(t.sectors.size()));
  img.Word(SECTORS, sectorsAt);
  img.Word(EDGE_COUNT, static_cast<uint32_t>(t.edges.size()));
  img.Word(EDGES, edgesAt);
  img.Word(CONNECTION_COUNT, static_cast<uint32_t>(t.connections.size()));
  img.Word(CONNECTIONS, connectionsAt);

  std::vector<uint32_t> fogsAt;
  for (const Fog& f : t.fogs)
  {
    fogsAt.push_back(img.Reserve(76));
    img.Float(fogsAt.back(), f.red);
    img.Float(fogsAt.back() + 4, f.green);
    img.Float(fogsAt.back() + 8, f.blue);
    for (uint32_t k = 0; k < 64; ++k)
      img.Byte(fogsAt.back() + 12 + k, static_cast<uint8_t>(f.top * k / 63));
  }
  for (size_t i = 0; i < t.edges.size(); ++i)
  {
    const Edge& e = t.edges[i];
    const uint32_t at = edgesAt + EDGE_BYTES * static_cast<uint32_t>(i);
    img.Float(at, e.x);
    img.Float(at + 4, e.z);
    img.Float(at + 8, e.sideX);
    img.Float(at + 0xc, e.sideZ);
    img.Word(at + 0x14, e.kind);
    img.Float(at + 0x18, e.distance);
    img.Word(at + 0x3c, e.flags);
    if (e.fog >= 0)
      img.Word(at + 0x40, fogsAt[static_cast<size_t>(e.fog)]);
  }
  for (size_t i = 0; i < t.connections.size(); ++i)
  {
    const Connection& c = t.connections[i];
    const uint32_t at = connectionsAt + CONNECTION_BYTES * static_cast<uint32_t>(i);
    img.Word(at, sectorsAt + SECTOR_BYTES * static_cast<uint32_t>(c.from));
    img.Word(at + 4, sectorsAt + SECTOR_BYTES * static_cast<uint32_t>(c.to));
    if (c.tripwires.empty())
      continue;
    const uint32_t wires = img.Reserve(4 + 16 * c.tripwires.size());
    img.Word(wires, static_cast<uint32_t>(c.tripwires.size()));
    for (size_t k = 0; k < c.tripwires.size(); ++k)
      img.Word(wires + 4 + 16 * static_cast<uint32_t>(k), c.tripwires[k]);
    img.Word(at + 0x18, wires);
  }
  const uint32_t terrainParts = PutTerrain(img, t, names);
  std::vector<uint32_t> lightsAt;
  for (const Light& l : t.lights)
  {
    lightsAt.push_back(img.Reserve(LIGHT_BYTES));
    PutLight(img, lightsAt.back(), l);
  }
  for (size_t i = 0; i < t.sectors.size(); ++i)
  {
    const SectorDef& s = t.sectors[i];
    const uint32_t at = sectorsAt + SECTOR_BYTES * static_cast<uint32_t>(i);
    img.Word(at, edgesAt + EDGE_BYTES * static_cast<uint32_t>(s.nearEdge));
    img.Word(at + 4, edgesAt + EDGE_BYTES * static_cast<uint32_t>(s.farEdge));
    img.Float(at + 8, s.forward[0]);
    img.Float(at + 0xc, s.forward[1]);
    const float* params[4] = {s.outerNear, s.outerFar, s.innerNear, s.innerFar};
    for (int k = 0; k < 4; ++k)
    {
      img.Float(at + 0x20 + 8 * k, params[k][0]);
      img.Float(at + 0x24 + 8 * k, params[k][1]);
    }
    img.Word(at + 0x50, 1);
    img.Word(at + 0x54, terrainParts + 196 * static_cast<uint32_t>(i));
    img.Word(at + 0x60, PutSectorList(img, s.forwardList, sectorsAt));
    img.Word(at + 0x64, static_cast<uint32_t>(s.forwardList.size()));
    img.Word(at + 0x68, PutSectorList(img, s.backwardList, sectorsAt));
    img.Word(at + 0x6c, static_cast<uint32_t>(s.backwardList.size()));
    img.Float(at + 0x70, s.wind[0]);
    img.Float(at + 0x74, s.wind[1]);
    for (int side = 0; side < 2; ++side)
    {
      std::vector<uint32_t> refs;
      for (size_t c = 0; c < t.connections.size(); ++c)
        if ((side == 0 ? t.connections[c].to : t.connections[c].from) == static_cast<int>(i))
          refs.push_back(connectionsAt + CONNECTION_BYTES * static_cast<uint32_t>(c));
      const uint32_t listAt = refs.empty() ? 0 : img.Reserve(4 * refs.size());
      for (size_t k = 0; k < refs.size(); ++k)
        img.Word(listAt + 4 * static_cast<uint32_t>(k), refs[k]);
      img.Word(at + (side == 0 ? 0x80 : 0x88), static_cast<uint32_t>(refs.size()));
      img.Word(at + (side == 0 ? 0x84 : 0x8c), listAt);
    }
    img.Word(at + 0xa4, s.colourKind);
    img.Float(at + 0xa8, s.intensity);
    for (int k = 0; k < 4; ++k)
      img.Float(at + 0xac + 4 * k, s.colour[k]);
    if (s.light >= 0)
    {
      img.Word(at + 0xc0, 1);
      img.Word(at + 0xc4, lightsAt[static_cast<size_t>(s.light)]);
    }
    if (!s.glows.empty())
    {
      // Our 96-byte record: flags (1: fades with distance), fade, distance factor, owner
      // factor, then the light module's glow (flags, kind, position, direction, colour, alpha,
      // size, depth bias, blink timer).
      const uint32_t glowsAt = img.Reserve(96 * s.glows.size());
      for (size_t k = 0; k < s.glows.size(); ++k)
      {
        const Glow& g = s.glows[k];
        const uint32_t ga = glowsAt + 96 * static_cast<uint32_t>(k);
        img.Word(ga, 1);
        img.Float(ga + 4, 1.0f);
        img.Float(ga + 8, 1.0f / 9000.0f);
        img.Float(ga + 12, 1.0f);
        PutF3(img, ga + 16 + 8, g.position);
        PutF3(img, ga + 16 + 20, {0, -1, 0});
        PutF3(img, ga + 16 + 32, g.colour);
        img.Float(ga + 16 + 44, 1.0f);
        img.Float(ga + 16 + 48, g.size);
      }
      img.Word(at + 0xe8, static_cast<uint32_t>(s.glows.size()));
      img.Word(at + 0xec, glowsAt);
    }
    if (!s.sprites.empty())
    {
      // Light sprites: the light module's 60-byte glow, not faded.
      const uint32_t spritesAt = img.Reserve(60 * s.sprites.size());
      for (size_t k = 0; k < s.sprites.size(); ++k)
      {
        const Glow& g = s.sprites[k];
        const uint32_t ga = spritesAt + 60 * static_cast<uint32_t>(k);
        img.Word(ga + 4, static_cast<uint32_t>(g.kind));
        PutF3(img, ga + 8, g.position);
        PutF3(img, ga + 20, {0, -1, 0});
        PutF3(img, ga + 32, g.colour);
        img.Float(ga + 44, 1.0f);
        img.Float(ga + 48, g.size);
      }
      img.Word(at + 0x100, static_cast<uint32_t>(s.sprites.size()));
      img.Word(at + 0x104, spritesAt);
    }
    if (!s.emitters.empty())
    {
      const uint32_t emittersAt = img.Reserve(216 * s.emitters.size());
      for (size_t k = 0; k < s.emitters.size(); ++k)
        PutEmitter(img, emittersAt + 216 * static_cast<uint32_t>(k), s.emitters[k], typesAt);
      img.Word(at + 0xf0, static_cast<uint32_t>(s.emitters.size()));
      img.Word(at + 0xf4, emittersAt);
    }
    if (!s.figures.empty())
    {
      const uint32_t figuresAt = img.Reserve(20 * s.figures.size());
      for (size_t k = 0; k < s.figures.size(); ++k)
      {
        const FigurePlace& f = s.figures[k];
        const uint32_t fa = figuresAt + 20 * static_cast<uint32_t>(k);
        PutF3(img, fa, f.position);
        img.Half(fa + 12, f.copy ? 1 : 0);
        img.Half(fa + 14, f.tree);
        img.Half(fa + 16, f.copyTree);
      }
      img.Word(at + 0xe0, static_cast<uint32_t>(s.figures.size()));
      img.Word(at + 0xe4, figuresAt);
    }
    if (!s.spheres.empty())
    {
      const uint32_t idx = img.Reserve(2 * s.spheres.size());
      for (size_t k = 0; k < s.spheres.size(); ++k)
        img.Half(idx + 2 * static_cast<uint32_t>(k), s.spheres[k]);
      img.Word(at + 0xd8, static_cast<uint32_t>(s.spheres.size()));
      img.Word(at + 0xdc, idx);
    }
  }
  if (!t.terrainLights.empty())
  {
    const uint32_t at = img.Reserve(LIGHT_BYTES * t.terrainLights.size());
    for (size_t i = 0; i < t.terrainLights.size(); ++i)
      PutLight(img, at + LIGHT_BYTES * static_cast<uint32_t>(i), t.terrainLights[i]);
    img.Word(WORLD + 0x24, static_cast<uint32_t>(t.terrainLights.size()));
    img.Word(WORLD + 0x48, at);
  }
  if (!t.spheres.empty())
  {
    const uint32_t at = img.Reserve(16 * t.spheres.size());
    for (size_t i = 0; i < t.spheres.size(); ++i)
      for (int k = 0; k < 4; ++k)
        img.Float(at + 16 * static_cast<uint32_t>(i) + 4 * k, t.spheres[i][k]);
    img.Word(WORLD + 0xc0, at);
    img.Word(WORLD + 0xc4, static_cast<uint32_t>(t.spheres.size()));
  }
  if (!t.instances.empty() || !t.dynamicInstances.empty() || !t.placed.empty())
  {
    const size_t plain = t.instances.size() + t.dynamicInstances.size();
    const size_t n = plain + t.placed.size();
    const uint32_t at = img.Reserve(52 * n);
    for (size_t i = plain; i < n; ++i)
    {
      const Track::Placed& p = t.placed[i - plain];
      const uint32_t ia = at + 52 * static_cast<uint32_t>(i);
      for (int k = 0; k < 3; ++k)
      {
        img.Float(ia + 4 * k, p.pos[k]);
        img.Half(ia + 12 + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(p.angles[k]));
      }
      img.Half(ia + 0x12, p.flags);
      img.Half(ia + 0x14, p.activity);
      img.Half(ia + 0x18, p.classType);
      img.Half(ia + 0x1a, p.argument);
      img.Half(ia + 0x16, p.gameColl);
      img.Float(ia + 0x1c, p.scale);
      img.Float(ia + 0x20, p.mass);
      img.Word(ia + 0x30, p.value);
      if (p.hasWave)
      {
        const Track::Placed::Wave& w = p.wave;
        const uint32_t wa = img.Reserve(32);
        img.Half(wa, w.flags);
        img.Half(wa + 2, w.type);
        img.Float(wa + 4, w.amplitude);
        img.Float(wa + 8, w.amplitudeU);
        img.Float(wa + 12, w.amplitudeV);
        img.Float(wa + 16, w.frequency);
        img.Float(wa + 20, w.speed);
        img.Half(wa + 24, w.secondType);
        img.Half(wa + 26, w.transitionFrames);
        img.Float(wa + 28, w.transitionStep);
        img.Word(ia + 0x2c, wa);
      }
      if (!p.emitters.empty())
      {
        const uint32_t ea = img.Reserve(4 + 212 * static_cast<uint32_t>(p.emitters.size()));
        img.Half(ea, static_cast<uint16_t>(p.emitters.size()));
        for (size_t k = 0; k < p.emitters.size(); ++k)
        {
          const uint32_t e = ea + 4 + 212 * static_cast<uint32_t>(k);
          img.Word(e + 0x98, p.emitters[k].partId);
          for (uint32_t c = 0; c < 3; ++c)
            img.Float(e + 0x9c + 4 * c, p.emitters[k].local[c]);
        }
        img.Word(ia + 0x28, ea);
      }
      if (!p.mesh.empty() && names != nullptr)
        names->push_back({p.mesh, ia + 0x24});
    }
    for (size_t i = 0; i < plain; ++i)
    {
      const bool dynamic = i >= t.instances.size();
      const auto& p = dynamic ? t.dynamicInstances[i - t.instances.size()] : t.instances[i];
      const uint32_t ia = at + 52 * static_cast<uint32_t>(i);
      for (int k = 0; k < 3; ++k)
        img.Float(ia + 4 * k, p[k]);
      img.Float(ia + 0x1c, 1.0f); // scale
      if (dynamic)
      {
        img.Half(ia + 0x12, 0x400);  // dynamic
        img.Half(ia + 0x14, 0x2000); // live for the camera's activity
        img.Half(ia + 0x18, 3);
      }
      else // class types 0-2 in turn
        img.Half(ia + 0x18, static_cast<uint16_t>(i % 3));
    }
    img.Word(INSTANCE_COUNT, static_cast<uint32_t>(n));
    img.Word(INSTANCES, at);
  }
  const auto fallCount = std::max<uint32_t>(t.waterfalls, static_cast<uint32_t>(t.falls.size()));
  if (fallCount != 0)
  {
    const uint32_t fa = img.Reserve(44 * fallCount);
    img.Word(WATERFALL_COUNT, fallCount);
    img.Word(WATERFALLS, fa);
    for (size_t i = 0; i < t.falls.size(); ++i)
    {
      const Track::Fall& f = t.falls[i];
      const uint32_t at = fa + 44 * static_cast<uint32_t>(i);
      for (int k = 0; k < 3; ++k)
      {
        img.Float(at + 4 * k, f.start[static_cast<size_t>(k)]);
        img.Float(at + 12 + 4 * k, f.flow[static_cast<size_t>(k)]);
      }
      img.Word(at + 24, f.kind);
      img.Float(at + 28, f.width);
      img.Float(at + 32, f.height);
    }
  }
  if (!t.particleTypes.empty())
  {
    img.Word(PARTICLE_COUNT, static_cast<uint32_t>(t.particleTypes.size()));
    img.Word(PARTICLES, typesAt);
    for (size_t i = 0; i < t.particleTypes.size(); ++i)
      PutParticleType(img, typesAt + 88 * static_cast<uint32_t>(i), t.particleTypes[i], names);
  }
  PutPath(img, t);
  return img.Take();
}

namespace
{
// The sector of a ring between place p's edge and the next, facing round it.
SectorDef RingSector(int p, int places)
{
  constexpr float PI = 3.14159265358979f;
  SectorDef s{};
  s.nearEdge = p;
  s.farEdge = (p + 1) % places;
  const float mid = 2.0f * PI * (static_cast<float>(p) + 0.5f) / static_cast<float>(places);
  s.forward[0] = -std::sin(mid);
  s.forward[1] = std::cos(mid);
  return s;
}
} // namespace

Track TestGround()
{
  using namespace ground;
  Track t;
  t.edges = {{0.0f, NEAR, 1.0f, 0.0f, 1u, 0.0f}, {0.0f, FAR, 1.0f, 0.0f, 0u, FAR - NEAR}};
  std::vector<int> all;
  for (int k = 0; k < LANES; ++k)
    all.push_back(k);
  for (int k = 0; k < LANES; ++k)
  {
    const float x = PITCH * static_cast<float>(k);
    SectorDef s{};
    s.nearEdge = 0, s.farEdge = 1;
    s.forward[0] = 0.0f, s.forward[1] = 1.0f;
    s.innerNear[0] = s.innerFar[0] = x;
    s.innerNear[1] = s.innerFar[1] = x + WIDTH;
    // The outlines meet half-way between the lanes, the outer lanes' reach over the margins:
    // every place on the ground is in a sector.
    s.outerNear[0] = s.outerFar[0] = k == 0 ? -MARGIN : x - 0.5f * (PITCH - WIDTH);
    s.outerNear[1] = s.outerFar[1] =
        k == LANES - 1 ? x + WIDTH + MARGIN : x + WIDTH + 0.5f * (PITCH - WIDTH);
    s.forwardList = s.backwardList = all;
    s.terrain = false;
    t.sectors.push_back(s);
  }
  // Height y0 at z0 to y1 at z1 across the lane, counter-clockwise from above.
  auto piece = [&t](int lane, float z0, float z1, float y0, float y1, uint8_t cls)
  {
    const float x0 = PITCH * static_cast<float>(lane), x1 = x0 + WIDTH;
    t.slabs.push_back({{{{x0, y0, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z0}}}, lane, cls});
  };
  auto flat = [&piece](int lane, float z0, float z1, uint8_t cls)
  { piece(lane, z0, z1, 0.0f, 0.0f, cls); };
  flat(RUNWAY, NEAR, FAR, TARMAC);
  // The catch floor: tarmac at the lanes' base height between them (each half in its lane's
  // sector), over the margins beside them and under the raised ground, so a truck that leaves
  // its lane comes down on ground and drives on.
  auto floor = [&t](int lane, float x0, float x1, float z0, float z1)
  {
    t.slabs.push_back(
        {{{{x0, 0.0f, z0}, {x0, 0.0f, z1}, {x1, 0.0f, z1}, {x1, 0.0f, z0}}}, lane, TARMAC});
  };
  floor(RUNWAY, -MARGIN, 0.0f, NEAR, FAR);
  for (int k = 0; k + 1 < LANES; ++k)
  {
    const float x = PITCH * static_cast<float>(k) + WIDTH, mid = x + 0.5f * (PITCH - WIDTH);
    floor(k, x, mid, NEAR, FAR);
    floor(k + 1, mid, PITCH * static_cast<float>(k + 1), NEAR, FAR);
  }
  const float last = PITCH * static_cast<float>(LANES - 1) + WIDTH;
  floor(LANES - 1, last, last + MARGIN, NEAR, FAR);
  for (int lane : {SLOPE, ICE_SLOPE})
    floor(lane, PITCH * static_cast<float>(lane), PITCH * static_cast<float>(lane) + WIDTH,
          SLOPE_FROM, FAR);
  floor(RAMP, PITCH * static_cast<float>(RAMP), PITCH * static_cast<float>(RAMP) + WIDTH, RAMP_FROM,
        RAMP_TO);
  const float top = SLOPE_TAN * (SLOPE_TO - SLOPE_FROM);
  for (auto [lane, cls] : {std::pair{SLOPE, TARMAC}, std::pair{ICE_SLOPE, ICE_SURFACE}})
  {
    flat(lane, NEAR, SLOPE_FROM, cls);
    piece(lane, SLOPE_FROM, SLOPE_TO, 0.0f, top, cls);
    piece(lane, SLOPE_TO, SLOPE_TO + 200.0f, top, top, cls);
  }
  flat(ICE, NEAR, FAR, ICE_SURFACE);
  flat(BOOSTER, NEAR, BOOSTER_FROM, TARMAC);
  flat(BOOSTER, BOOSTER_FROM, BOOSTER_TO, BOOST);
  flat(BOOSTER, BOOSTER_TO, FAR, TARMAC);
  float z = NEAR;
  for (int k = 0; k < 10; ++k)
  {
    const float at = BUMPS_FROM + 60.0f * static_cast<float>(k);
    flat(BUMPS, z, at, TARMAC);
    piece(BUMPS, at, at + 5.0f, 0.0f, 1.0f, TARMAC);
    piece(BUMPS, at + 5.0f, at + 10.0f, 1.0f, 0.0f, TARMAC);
    z = at + 10.0f;
  }
  flat(BUMPS, z, FAR, TARMAC);
  // A ramp with a drop behind it, a wall across the lane (facing back along it) and a silent
  // wall along its +x side (facing the lane).
  flat(RAMP, NEAR, RAMP_FROM, TARMAC);
  piece(RAMP, RAMP_FROM, RAMP_TO, 0.0f, RAMP_TOP, TARMAC);
  flat(RAMP, RAMP_TO, FAR, TARMAC);
  const float rx0 = PITCH * static_cast<float>(RAMP), rx1 = rx0 + WIDTH;
  t.slabs.push_back({{{{rx0, 0.0f, WALL_Z},
                       {rx1, 0.0f, WALL_Z},
                       {rx1, WALL_TOP, WALL_Z},
                       {rx0, WALL_TOP, WALL_Z}}},
                     RAMP,
                     WALL});
  t.slabs.push_back(
      {{{{rx1, 0.0f, WALL_Z}, {rx1, 0.0f, 0.0f}, {rx1, WALL_TOP, 0.0f}, {rx1, WALL_TOP, WALL_Z}}},
       RAMP,
       SILENT_WALL});
  flat(PATCHES, NEAR, 0.0f, TARMAC);
  const uint8_t patches[] = {DIRT, MUD, HAZARD, SPLASH, GRAVEL, GRAVITY_PAD};
  for (size_t k = 0; k < std::size(patches); ++k)
    flat(PATCHES, PATCH * static_cast<float>(k), PATCH * static_cast<float>(k + 1), patches[k]);
  flat(PATCHES, PATCH * static_cast<float>(std::size(patches)), FAR, TARMAC);
  t.collisionCell = 20.0f;
  return t;
}

Track LoopFixture()
{
  constexpr int PLACES = 22;
  constexpr float PI = 3.14159265358979f, INNER = 100.0f, STEP = 30.0f;
  Track t;
  for (int k = 0; k < PLACES; ++k)
  {
    const float a = 2.0f * PI * static_cast<float>(k) / PLACES;
    const float c = std::cos(a), s = std::sin(a);
    t.edges.push_back({INNER * c, INNER * s, c, s, k == 0 ? 1u : 0u,
                       k == 0 ? 0.0f : STEP * static_cast<float>(PLACES - k)});
  }
  // Fog over places 15-17: the far edge of place 15 fogs the sky as well.
  t.fogs = {{0.55f, 0.6f, 0.7f, 200}, {0.4f, 0.45f, 0.5f, 255}};
  t.edges[16].fog = 0;
  t.edges[16].flags = 8;
  t.edges[17].fog = 1;
  // Places 10 and 11 hold two lanes each: inner half a, outer half b.
  std::vector<std::vector<int>> byPlace(PLACES);
  for (int p = 0; p < PLACES; ++p)
  {
    const int lanes = (p == 10 || p == 11) ? 2 : 1;
    for (int lane = 0; lane < lanes; ++lane)
    {
      SectorDef s = RingSector(p, PLACES);
      const float lo = lanes == 1 ? 0.0f : 10.0f * static_cast<float>(lane);
      const float hi = lanes == 1 ? 20.0f : lo + 10.0f;
      s.innerNear[0] = s.innerFar[0] = lo;
      s.innerNear[1] = s.innerFar[1] = hi;
      s.outerNear[0] = s.outerFar[0] = lo - (lane == 0 ? 1.0f : 0.0f);
      s.outerNear[1] = s.outerFar[1] = hi + (lane + 1 == lanes ? 1.0f : 0.0f);
      const int group = p / 4;
      s.colourKind = 1;
      s.intensity = group == 5 ? 0.0f : 1.0f;
      s.colour = {0.2f * static_cast<float>(group), 0.5f, 1.0f, 1.0f};
      s.light = p < 12 ? (p < 6 ? 0 : 1) : -1;
      if (p % 5 == 0)
        s.spheres = {static_cast<uint16_t>(p / 5)};
      byPlace[static_cast<size_t>(p)].push_back(static_cast<int>(t.sectors.size()));
      t.sectors.push_back(s);
    }
  }
  for (int p = 0; p < PLACES; ++p)
  {
    for (int idx : byPlace[static_cast<size_t>(p)])
    {
      SectorDef& s = t.sectors[static_cast<size_t>(idx)];
      for (int d = -2; d <= 4; ++d)
        for (int other : byPlace[static_cast<size_t>((p + d + PLACES) % PLACES)])
          s.forwardList.push_back(other);
      if (p % 2 == 0)
        for (int d = -4; d <= 2; ++d)
          for (int other : byPlace[static_cast<size_t>((p + d + PLACES) % PLACES)])
            s.backwardList.push_back(other);
    }
  }
  uint32_t wire = 100;
  for (int p = 0; p < PLACES; ++p)
  {
    const auto& here = byPlace[static_cast<size_t>(p)];
    const auto& next = byPlace[static_cast<size_t>((p + 1) % PLACES)];
    for (size_t i = 0; i < here.size(); ++i)
      for (size_t j = 0; j < next.size(); ++j)
      {
        // Lanes run side by side: a to a, b to b.
        if (here.size() == 2 && next.size() == 2 && i != j)
          continue;
        Connection c{here[i], next[j], {}};
        if (p != 3)
          c.tripwires.push_back(wire);
        ++wire;
        t.connections.push_back(c);
      }
  }
  t.lights.push_back({{0, -1, 0}, {1, 0.9f, 0.8f}, {0, 0, 0}, 1.0f, 0.0f, 1, 0x4});
  t.lights.push_back({{0.6f, -0.8f, 0}, {0.5f, 0.5f, 1}, {0, 0, 0}, 0.5f, 0.0f, 1, 0});
  t.terrainLights.push_back({{0, -1, 0}, {1, 0.5f, 0.2f}, {110, 5, 0}, 1.0f, 30.0f, 2, 0});
  t.terrainLights.push_back({{0, -1, 0}, {0.2f, 1, 0.2f}, {-110, 5, 0}, 2.0f, 40.0f, 2, 0x40});
  for (int i = 0; i < 5; ++i)
    t.spheres.push_back({110.0f, 0.0f, static_cast<float>(i), 3.0f});
  t.instances = {{110, 0, 5}, {-110, 0, 5}, {0, 0, 110}};
  t.waterfalls = 1;
  t.particleTypes.resize(2);
  return t;
}

namespace
{
// The demo track's particle types and the sector emitters over places 18-22, where the flight
// begins: a fountain and smoke on the inner verge, a flame, chips thrown up and leaves falling.
void DemoParticles(Track& t, float radius)
{
  // Particle flags (truck/engine/particle.h).
  constexpr uint32_t ON_WORLD = 0x1, BOUNCE = 0x8, DRAG = 0x10, GRAVITY = 0x20, DIE_ON_HIT = 0x40,
                     SPIN3D = 0x400, FACE_CAMERA = 0x800, PING_PONG = 0x2000, TRIANGLE = 0x20000,
                     ADDITIVE = 0x40000, WHITE = 0x80000, COLOR = 0x20000000;
  // Emitter flags.
  constexpr uint32_t RANDOM = 0x1, RANDOM_SIZES = 0x100, RANDOM_LIFE = 0x800,
                     RANDOM_START_FRAME = 0x2000;
  auto frames = [](const std::string& stem, int n)
  {
    std::vector<std::string> v;
    for (int k = 0; k < n; ++k)
      v.push_back(stem + std::to_string(k) + "AA");
    return v;
  };
  ParticleTypeDef dust; // id 1: behind movers, the cheapest kind
  dust.id = 1, dust.defaultFlags = COLOR;
  dust.textures = frames("TPDUST_0", 4);
  dust.gravity = 0.01f, dust.drag = 0.08f, dust.sizeLimit = 5.0f;
  dust.cardDraw = 1, dust.work = 1;
  ParticleTypeDef smoke; // id 2: rising and spreading
  smoke.id = 2, smoke.defaultFlags = GRAVITY | DRAG;
  smoke.textures = frames("TPSMOKE_", 4);
  smoke.gravity = -0.004f, smoke.drag = 0.02f, smoke.sizeLimit = 14.0f;
  smoke.cardDraw = 0, smoke.work = 2;
  ParticleTypeDef water; // id 3: triangle cards that bounce on the ground
  water.id = 3, water.defaultFlags = ON_WORLD | BOUNCE | GRAVITY | ADDITIVE | TRIANGLE;
  water.textures = frames("TPWATER_", 2);
  water.gravity = 0.06f, water.alphaLimit = 0.0f;
  water.cardDraw = 0, water.work = 0, water.collide = 0;
  ParticleTypeDef chip; // id 4: a spinning mesh that dies on the ground
  chip.id = 4, chip.defaultFlags = ON_WORLD | DIE_ON_HIT | GRAVITY | SPIN3D;
  chip.meshes = {"APCHIP__LT0"};
  chip.collisionMesh = 0;
  chip.gravity = 0.05f;
  chip.meshDraw = 0, chip.work = 0, chip.collide = 0;
  ParticleTypeDef flame; // id 5: a standing card turned to the camera
  flame.id = 5, flame.defaultFlags = FACE_CAMERA | WHITE | ADDITIVE | PING_PONG;
  flame.textures = frames("TPFLAME_", 2);
  flame.cardDraw = 3, flame.work = 0;
  ParticleTypeDef leaf; // id 6: a card in its own plane, tumbling down
  leaf.id = 6, leaf.defaultFlags = SPIN3D | GRAVITY | DRAG;
  leaf.textures = {"TPLEAF__0AA"};
  leaf.gravity = 0.004f, leaf.drag = 0.06f;
  leaf.cardDraw = 2, leaf.work = 0;
  ParticleTypeDef puff; // id 81: the black puff over a wreck, on the smoke's frames
  puff.id = 81, puff.defaultFlags = ADDITIVE;
  puff.textures = frames("TPSMOKE_", 4);
  puff.sizeLimit = 40.0f;
  puff.cardDraw = 0, puff.work = 0;
  ParticleTypeDef damage; // id 82: a damaged truck's smoke points and their coloured puffs
  damage.id = 82, damage.defaultFlags = GRAVITY | COLOR;
  damage.textures = frames("TPSMOKE_", 4);
  damage.sizeLimit = 60.0f;
  damage.cardDraw = 0, damage.work = 2;
  ParticleTypeDef burning; // id 83: the flame on a wreck, kept in place by its owner
  burning.id = 83, burning.defaultFlags = FACE_CAMERA | WHITE | ADDITIVE | PING_PONG;
  burning.textures = frames("TPFLAME_", 2);
  burning.cardDraw = 3;
  // Appended: the emitters name the types by their place in the list.
  t.particleTypes = {dust, smoke, water, chip, flame, leaf, puff, damage, burning};

  constexpr float PI = 3.14159265358979f;
  auto at = [&](float place, float across, float y)
  {
    const float a = 2.0f * PI * place / 60.0f;
    return std::array<float, 3>{(radius + across) * std::cos(a), y,
                                (radius + across) * std::sin(a)};
  };
  EmitterDef fountain;
  fountain.type = 2, fountain.position = at(19.2f, -3.0f, 0.5f);
  fountain.count = 3, fountain.speed = 1.1f, fountain.spread = 0.12f;
  fountain.size = 0.5f, fountain.alpha = 220.0f, fountain.alphaDelta = -3.0f;
  fountain.particleLife = 45, fountain.frameDelay = 4;
  EmitterDef chimney;
  chimney.type = 1, chimney.flags = RANDOM_SIZES | RANDOM_START_FRAME;
  chimney.position = at(20.3f, -4.0f, 2.0f);
  chimney.rate = 2.5f, chimney.speed = 0.35f, chimney.spread = 0.3f;
  chimney.size = 2.0f, chimney.sizeDelta = 0.08f, chimney.alpha = 150.0f,
  chimney.alphaDelta = -1.2f;
  chimney.particleLife = 100, chimney.frameDelay = 12;
  EmitterDef fire;
  fire.type = 4, fire.position = at(18.6f, -3.0f, 0.0f);
  fire.rate = 5.0f, fire.size = 1.2f, fire.scale = 4.0f, fire.particleLife = 18;
  fire.frameDelay = 3, fire.alpha = 255.0f, fire.alphaDelta = -10.0f;
  EmitterDef chips;
  chips.type = 3, chips.flags = RANDOM | RANDOM_LIFE, chips.position = at(21.4f, -2.0f, 0.5f);
  chips.rate = 0.85f, chips.count = 2, chips.speed = 1.4f, chips.spread = 0.5f;
  chips.spin = 6.0f, chips.spinAxis = {1, 0, 0}, chips.particleLife = 60;
  chips.scale = 0.3f;
  EmitterDef leaves;
  leaves.type = 5, leaves.flags = RANDOM, leaves.position = at(22.2f, -12.0f, 28.0f);
  leaves.rate = 0.8f, leaves.speed = 0.15f, leaves.spread = 2.0f, leaves.size = 0.8f;
  leaves.spin = 2.0f, leaves.spinAxis = {0.6f, 0.8f, 0}, leaves.particleLife = 200;
  leaves.alpha = 255.0f;
  for (auto [place, e] : {std::pair{19, fountain}, std::pair{20, chimney}, std::pair{18, fire},
                          std::pair{21, chips}, std::pair{22, leaves}})
    t.sectors[static_cast<size_t>(place)].emitters.push_back(e);
}
} // namespace

Track DemoLoop()
{
  constexpr int PLACES = 60;
  constexpr float PI = 3.14159265358979f, RADIUS = 6000.0f, ROAD = 60.0f, BRIDGE = 12.0f,
                  ROOF = 75.0f;
  const float step = 2.0f * PI * RADIUS / PLACES;
  Track t;
  t.terrainSteps = 12;
  t.roadTexture = "TDEMROAD_A0";  // unit 0
  t.vergeTexture = "TDEMVERGEK0"; // unit 1
  t.fogs = {{0.62f, 0.66f, 0.72f, 255}, {0.45f, 0.5f, 0.58f, 255}};
  for (int k = 0; k < PLACES; ++k)
  {
    const float a = 2.0f * PI * static_cast<float>(k) / PLACES;
    const float c = std::cos(a), s = std::sin(a);
    Edge e{RADIUS * c, RADIUS * s,       c,
           s,          k == 0 ? 1u : 0u, k == 0 ? 0.0f : step * static_cast<float>(PLACES - k)};
    // A bank of fog over places 20-29, the sky fogged at its middle.
    if (k >= 20 && k <= 30)
      e.fog = k < 25 ? 0 : 1;
    if (k == 25)
      e.flags = 8;
    t.edges.push_back(e);
  }
  // Sector lights from above: daylight, a dusk stretch, and a lightning lamp over places 40-44;
  // over the water of places 57-58 a low light from across the road, so that the waterfall's
  // sheet (lit by its row normals, which lie near the level) and its mist show.
  t.lights.push_back({{0.3f, 1.0f, 0.2f}, {1.0f, 0.95f, 0.85f}, {0, 0, 0}, 1.0f, 0.0f, 1, 0});
  t.lights.push_back({{-0.4f, 0.8f, 0.3f}, {0.9f, 0.6f, 0.5f}, {0, 0, 0}, 0.8f, 0.0f, 1, 0x20});
  t.lights.push_back({{0.0f, 1.0f, 0.0f}, {0.8f, 0.85f, 1.0f}, {0, 0, 0}, 1.5f, 0.0f, 36, 0});
  t.lights.push_back({{-0.9f, 0.5f, 0.2f}, {1.0f, 0.95f, 0.9f}, {0, 0, 0}, 1.3f, 0.0f, 1, 0});
  for (int p = 0; p < PLACES; ++p)
  {
    SectorDef s = RingSector(p, PLACES);
    s.innerNear[0] = s.innerFar[0] = 0.0f;
    s.innerNear[1] = s.innerFar[1] = ROAD;
    s.outerNear[0] = s.outerFar[0] = -6.0f;
    s.outerNear[1] = s.outerFar[1] = ROAD + 6.0f;
    s.colourKind = 1;
    s.colour = {0.3f + 0.1f * static_cast<float>(p % 5), 0.6f, 0.9f, 1.0f};
    s.light = p >= 40 && p < 45 ? 2 : (p >= 30 && p < 40 ? 1 : (p == 57 || p == 58 ? 3 : 0));
    for (int d = -2; d <= 12; ++d)
      s.forwardList.push_back((p + d + PLACES) % PLACES);
    for (int d = -12; d <= 2; ++d)
      s.backwardList.push_back((p + d + PLACES) % PLACES);
    t.sectors.push_back(s);
  }
  for (int p = 0; p < PLACES; ++p)
    t.connections.push_back({p, (p + 1) % PLACES, {static_cast<uint32_t>(1000 + p)}});
  // Lamps over the road every second place, warm, lighting the terrain that owns them (flag 2);
  // every fifth one green, for objects only.
  for (int p = 0; p < PLACES; p += 2)
  {
    const float a = 2.0f * PI * (static_cast<float>(p) + 0.5f) / PLACES;
    const float r = RADIUS + ROAD * (p % 2 ? 0.2f : 0.8f);
    const bool green = p % 10 == 0;
    const std::array<float, 3> at{r * std::cos(a), 14.0f, r * std::sin(a)};
    t.sectors[static_cast<size_t>(p)].glows.push_back(
        {{at[0], 16.0f, at[2]},
         green ? std::array<float, 3>{0.3f, 1.0f, 0.2f} : std::array<float, 3>{0.35f, 0.7f, 1.0f},
         10.0f});
    t.terrainLights.push_back(
        {{0, -1, 0},
         green ? std::array<float, 3>{0.3f, 1.0f, 0.2f} : std::array<float, 3>{0.35f, 0.7f, 1.0f},
         {r * std::cos(a), 14.0f, r * std::sin(a)},
         1.5f,
         90.0f,
         0,
         static_cast<uint8_t>(green ? 0x40 : 0x02)});
  }
  // The lightning lamp: high over the middle of each of places 40-44, lighting the terrain it
  // stands over with the lightning's colour (source 36) on the frames it flashes.
  for (int p = 40; p < 45; ++p)
  {
    const float a = 2.0f * PI * (static_cast<float>(p) + 0.5f) / PLACES;
    const float r = RADIUS + 0.5f * ROAD;
    Light bolt{
        {0, -1, 0}, {1.0f, 0.9f, 0.8f}, {r * std::cos(a), 120.0f, r * std::sin(a)}, 0.6f, 420.0f, 0,
        0x02};
    bolt.source = LIGHTNING_TYPE;
    t.terrainLights.push_back(bolt);
  }
  // Light sprites in the lightning's stretch: a lantern flickering like a fire (type 14) on each
  // verge of every place, and a cloud high over the road that shows only while the flash is lit.
  for (int p = 40; p < 45; ++p)
  {
    const float a = 2.0f * PI * (static_cast<float>(p) + 0.5f) / PLACES;
    std::vector<Glow>& sprites = t.sectors[static_cast<size_t>(p)].sprites;
    for (float across : {-3.0f, ROAD + 3.0f})
    {
      const float r = RADIUS + across;
      sprites.push_back({{r * std::cos(a), 9.0f, r * std::sin(a)}, {0.2f, 0.6f, 1.0f}, 3.0f, 14});
    }
    const float r = RADIUS + 0.5f * ROAD;
    sprites.push_back({{r * std::cos(a), 70.0f, r * std::sin(a)},
                       {1.0f, 0.9f, 0.85f},
                       45.0f,
                       static_cast<int32_t>(LIGHTNING_TYPE)});
  }
  t.spheres = {{RADIUS + 70.0f, 0.0f, 0.0f, 4.0f}};
  t.sectors[0].spheres = {0};
  // Three beacons by the road where the probe's flight begins (places 18.8, 19.6 and 21).
  for (float place : {18.8f, 19.6f, 21.0f})
  {
    const float a = 2.0f * PI * place / PLACES;
    t.instances.push_back(
        {(RADIUS + ROAD + 3.0f) * std::cos(a), 0, (RADIUS + ROAD + 3.0f) * std::sin(a)});
  }
  // Trees on both verges of places 16-23, where the flight begins, four a place a side: tree 0
  // (a trunk with a crown facing the camera) and tree 1 (a shrub); every third one draws
  // tree 1 instead.
  for (int p = 16; p <= 23; ++p)
    for (int k = 0; k < 8; ++k)
    {
      const int side = k % 2;
      const float a = 2.0f * PI * (static_cast<float>(p) + 0.1f + 0.2f * (k / 2)) / PLACES;
      const float r = side ? RADIUS + ROAD + 12.0f : RADIUS - 12.0f;
      FigurePlace f{{r * std::cos(a), 0.0f, r * std::sin(a)}, static_cast<uint16_t>(k % 3 == 2)};
      if ((p + k) % 3 == 0)
        f.copy = true, f.copyTree = 1;
      t.sectors[static_cast<size_t>(p)].figures.push_back(f);
    }
  // A bridge over places 46-48: a ramp up to a deck 12 ft over the road and a ramp down, the
  // road going on beneath it.
  auto edgeAt = [&](int k, float across, float y)
  {
    const Edge& e = t.edges[static_cast<size_t>(k % PLACES)];
    return std::array<float, 3>{e.x + across * e.sideX, y, e.z + across * e.sideZ};
  };
  const float heights[4] = {0.0f, BRIDGE, BRIDGE, 0.0f};
  // Counter-clockwise from above (along the ring, then across it), so the faces look up.
  for (int k = 0; k < 3; ++k)
    t.slabs.push_back({{edgeAt(46 + k, 0, heights[k]), edgeAt(47 + k, 0, heights[k + 1]),
                        edgeAt(47 + k, ROAD, heights[k + 1]), edgeAt(46 + k, ROAD, heights[k])},
                       46 + k,
                       CLASS_ROAD});
  // A dirt road over places 4-6, where the racers run near their top speed: its wheels throw
  // mud onto the trucks. A kicker of dirt across the road at place 5 throws them into the air;
  // they land on the dirt a few hundred feet on, and the landing throws its own mud.
  for (int p = dirt::FIRST; p <= dirt::LAST; ++p)
    t.dirtSectors.push_back(p);
  {
    const float f = dirt::KICKER_LENGTH / step;
    auto along = [&](float across, float y)
    {
      const auto a = edgeAt(dirt::KICKER, across, 0), b = edgeAt(dirt::KICKER + 1, across, 0);
      return std::array<float, 3>{a[0] + f * (b[0] - a[0]), y, a[2] + f * (b[2] - a[2])};
    };
    Slab kicker{{edgeAt(dirt::KICKER, 0, 0), along(0, dirt::KICKER_TOP),
                 along(ROAD, dirt::KICKER_TOP), edgeAt(dirt::KICKER, ROAD, 0)},
                dirt::KICKER,
                CLASS_VERGE};
    kicker.earth = true;
    t.slabs.push_back(kicker);
  }
  // A rail along the bridge's inner side, as high over its surface as the verges' walls over the
  // road, facing the road: a truck cutting the bend up on the bridge is kept on it.
  for (int k = 0; k < 3; ++k)
  {
    auto a = edgeAt(46 + k, 0, heights[k]), b = edgeAt(47 + k, 0, heights[k + 1]);
    // The face's normal is the along direction turned a quarter: it must point across the road.
    const Edge& e = t.edges[static_cast<size_t>(46 + k)];
    if ((b[2] - a[2]) * e.sideX - (b[0] - a[0]) * e.sideZ <= 0.0f)
      std::swap(a, b);
    t.slabs.push_back({{a, b, std::array<float, 3>{b[0], b[1] + WALL_HEIGHT, b[2]},
                        std::array<float, 3>{a[0], a[1] + WALL_HEIGHT, a[2]}},
                       46 + k,
                       CLASS_WALL});
  }
  // A roof 75 ft over the road through places 51-52 (above every race camera but the chopper's),
  // facing down (clockwise from above): the path sectors under it are covered, and the rain
  // keeps out.
  for (int k = 0; k < 2; ++k)
    t.slabs.push_back({{edgeAt(51 + k, -4.0f, ROOF), edgeAt(51 + k, ROAD + 4.0f, ROOF),
                        edgeAt(52 + k, ROAD + 4.0f, ROOF), edgeAt(52 + k, -4.0f, ROOF)},
                       51 + k,
                       CLASS_ROAD});
  // Four dynamic instances by the road's inner edge over places 19-20.
  for (float place : {19.0f, 19.3f, 19.6f, 19.9f})
  {
    const float a = 2.0f * PI * place / PLACES;
    t.dynamicInstances.push_back({(RADIUS + 8.0f) * std::cos(a), 0, (RADIUS + 8.0f) * std::sin(a)});
  }
  // Animated cards over places 52-54, past the bridge, standing on the verges (3 ft out) across the
  // road's run: a looping flipbook, two of group 7 running back and forth from frame 2 (one with an
  // extra delay at the turn), a once-only one and a fading one.
  // A place of the ring a way across its sector's straight sides (the road's edges are chords,
  // up to 8 ft inside the ring's arc at a sector's middle). A static object is drawn with the
  // sectors its sphere touches: one out past them draws nowhere.
  auto onSides = [&](float place, float across)
  {
    const int k = static_cast<int>(std::floor(place));
    const float f = place - static_cast<float>(k);
    const std::array<float, 3> a = edgeAt(k, across, 0.0f), b = edgeAt(k + 1, across, 0.0f);
    return std::array<float, 3>{a[0] + f * (b[0] - a[0]), 0.0f, a[2] + f * (b[2] - a[2])};
  };
  auto card = [&](float place, float out, uint32_t value, uint16_t argument, const char* mesh)
  {
    const float a = 2.0f * PI * place / PLACES;
    const auto yaw = static_cast<int16_t>(static_cast<int32_t>(
        std::lround(std::atan2(-std::sin(a), std::cos(a)) / (2.0f * PI) * 65536.0f)));
    t.placed.push_back(
        {onSides(place, out > 0 ? ROAD + out : out), 3, argument, value, mesh, {0, yaw, 0}});
  };
  constexpr uint32_t GROUP7 = 1u << 31 | 7u << 22, BACK_AND_FORTH = 1u << 16;
  card(52.3f, 3.0f, 4u << 11, 0, "GCARDFLIP_5");
  card(52.5f, -3.0f, GROUP7 | BACK_AND_FORTH | 3u << 11 | 2u, 0, "GCARDFLIP_5");
  card(52.7f, 3.0f, GROUP7 | BACK_AND_FORTH | 3u << 11 | 2u, 6, "GCARDFLIP_5");
  card(52.9f, -3.0f, 1u << 5 | 6u << 11, 0, "GCARDFLIP_5");
  // Fade: value from level 15 down to level 4 and back, a step of 8 a frame; of fade group 7,
  // a list of its own beside frame group 7's.
  card(53.1f, 3.0f, GROUP7 | 1u << 30 | 15u | 4u << 9 | 3u << 13 | 1u << 21, 0, "GCARDFADE_0");
  // Generic animations at 1.0 frame a frame (flag bit 0, rate 100 hundredths): the swaying
  // tree (id 1) on the outer verge at 53.8 and the turning sign (id 2) at 54.5, the sign a
  // dynamic object kept live by the camera's activity. The activity system files a dynamic
  // object in the sector holding its place, so the sign stands on the road's inner edge, inside
  // its sector: on the verge it would be in none and never come live.
  auto animated = [&](float place, float across, uint16_t id, const char* mesh, bool dynamic)
  {
    const float a = 2.0f * PI * place / PLACES;
    const float r = RADIUS + across;
    Track::Placed p{{r * std::cos(a), 0, r * std::sin(a)}, 8, id, 1u | 100u << 1, mesh};
    if (dynamic)
      p.flags = 0x400, p.activity = 0x2000;
    t.placed.push_back(p);
  };
  animated(53.8f, ROAD + 3.0f, 1, "ATRESWAY_P0", false);
  t.placed.back().pos = onSides(53.8f, ROAD + 3.0f);
  // The tree's leaves rustle from its crown (part 2, which sways) and its trunk creaks (part 1,
  // which stands): the first moves with the crown.
  t.placed.back().emitters = {{2, {{0, 16, 5}}}, {1, {{0, 4, 0}}}};
  animated(54.5f, 3.0f, 2, "ASGNTURN_P0", true);
  // Trees the weather sways (generic animations 100-107) over places 36.6-38.0, past the
  // strobe lamps: on the kerb just inside the road's outer edge, in the sectors whose field wind
  // they take (a verge lies in none).
  for (uint16_t k = 0; k < 8; ++k)
  {
    const float place = 36.6f + 0.2f * static_cast<float>(k);
    animated(place, ROAD - 1.5f, static_cast<uint16_t>(100 + k), "ATRESWAY_P0", false);
    t.placed.back().pos = onSides(place, ROAD - 1.5f);
  }
  // Water past them: two puddles in the middle of the road (class 5), where the probe's marker
  // runs, and a wave pond by the inner verge.
  // Puddle words: the frame delay in bits 0-5, the wobble's rate in bits 18-23 and amplitude
  // in 24-29, bit 31 ping-pong; the field behind the class type: the drift's angle in degrees
  // (bits 0-8) and speed (9-13).
  auto water = [&](float place, float across, float y, uint16_t classType, uint32_t value,
                   uint16_t argument, const char* mesh, const Track::Placed::Wave& wave)
  {
    const float a = 2.0f * PI * place / PLACES;
    const float r = RADIUS + across;
    const auto yaw = static_cast<int16_t>(static_cast<int32_t>(
        std::lround(std::atan2(-std::sin(a), std::cos(a)) / (2.0f * PI) * 65536.0f)));
    Track::Placed p{
        {r * std::cos(a), y, r * std::sin(a)}, classType, argument, value, mesh, {0, yaw, 0}};
    p.hasWave = true;
    p.wave = wave;
    t.placed.push_back(p);
  };
  Track::Placed::Wave ripple;
  ripple.type = 0, ripple.amplitude = 0.012f, ripple.frequency = 3000, ripple.speed = 900;
  water(55.6f, 0.5f * ROAD, 0.3f, 5, 1u << 31 | 20u << 24 | 3u << 18 | 4u, 45u | 2u << 9,
        "APUDDLEA_P0", ripple);
  ripple.type = 2, ripple.amplitude = 0.01f;
  water(56.4f, 0.45f * ROAD, 0.3f, 5, 12u << 24 | 7u << 18 | 6u, 0, "APUDDLEB_P0", ripple);
  // The pond: two tapers, type 1 rising out of a 300-frame transition from type 0.
  Track::Placed::Wave pond;
  pond.flags = 0x2 | 0x4, pond.type = 1, pond.amplitude = 0.08f, pond.frequency = 2200;
  pond.speed = 700, pond.secondType = 0, pond.transitionFrames = 300;
  pond.transitionStep = 1.0f / 300.0f;
  water(57.2f, -28.0f, 0.5f, 4, 0, 0, "AWAVEPOND_0", pond);
  // A stack of crates (class 7, the destructibles': the probe splits it into its parts) in the
  // road's middle at place 55.3, where the probe's marker runs into it.
  {
    const float a = 2.0f * PI * 55.3f / PLACES;
    const float r = RADIUS + 0.5f * ROAD;
    t.placed.push_back({{r * std::cos(a), 0, r * std::sin(a)}, 7, 0, 0, "ACRATES__P0"});
  }
  // A chase of strobe lamps (class 6) on the outer verge over places 34-36: on 6 frames, off
  // 18, each lamp 4 frames after the one before it (phase step k, spacing 3), so the flash runs
  // along the road with the racers.
  for (uint32_t k = 0; k < 6; ++k)
  {
    const float place = 34.0f + 0.4f * static_cast<float>(k);
    t.placed.push_back(
        {onSides(place, ROAD + 4.0f), 6, 0, 6u | 18u << 8 | k << 16 | 3u << 21, "ASTROBE__P0"});
  }
  // A row of power-ups across the road at place 5 (class 2, dynamic: a loader without the class
  // leaves them out), one of each kind the trucks meet
  // first: small, medium and large nitro, small spiked tyres, and a floating small nitro 3 ft
  // up that bobs (motion 1, flag word bits 21-24).
  {
    const struct
    {
      float across, up;
      uint16_t type;
      uint32_t value;
      const char* mesh;
    } kinds[] = {{8.0f, 0.0f, 1, 0, "ANITRO___P0"},
                 {19.0f, 0.0f, 2, 0, "ANITRO___P0"},
                 {30.0f, 0.0f, 3, 0, "ANITRO___P0"},
                 {41.0f, 0.0f, 10, 0, "ASPKTIRE_P0"},
                 {52.0f, 3.0f, 4, 1u << 21, "ANITRO___P0"}};
    for (const auto& k : kinds)
    {
      Track::Placed p{onSides(5.0f, k.across), 2, 0, k.value, k.mesh};
      p.pos[1] = k.up;
      p.flags = 0x4 | 0x400;
      p.gameColl = static_cast<uint16_t>(k.type + 1);
      t.placed.push_back(p);
    }
  }
  // The collision course down the fork's outer lane (across 36-57; the drones mostly keep to
  // the inner one): loose obstructions of every type (class 4, dynamic: the argument the
  // obstruction type, the instance's game-collision type the kind), then two rows of the
  // power-ups the row at place 5 leaves out, the float kinds 3 ft up.
  {
    const struct
    {
      float place, across;
      uint16_t obstruct, type;
      float mass;
      const char* mesh;
    } loose[] = {{10.25f, 46.0f, 3, 24, 15.0f, "ACONE____P0"},
                 {10.25f, 50.0f, 3, 24, 15.0f, "ACONE____P0"},
                 {10.25f, 54.0f, 3, 24, 15.0f, "ACONE____P0"},
                 {10.45f, 48.0f, 5, 23, 120.0f, "ABARREL__P0"},
                 {10.45f, 54.0f, 4, 23, 120.0f, "ABARREL__P0"},
                 {10.7f, 50.0f, 0, 21, 200.0f, "AHAYBALE_P0"},
                 {10.7f, 56.0f, 6, 22, 500.0f, "AHAYBALELP0"},
                 {10.95f, 53.0f, 1, 25, 900.0f, "AWATERWL_P0"},
                 {11.1f, 42.0f, 2, 26, 50.0f, "ASPARTYREP0"}};
    for (const auto& l : loose)
    {
      // Square to the road: its length (z) across it.
      const float a = 2.0f * PI * l.place / PLACES;
      const auto yaw = static_cast<int16_t>(static_cast<int32_t>(
          std::lround(std::atan2(-std::sin(a), std::cos(a)) / (2.0f * PI) * 65536.0f)));
      Track::Placed p{onSides(l.place, l.across), 4, l.obstruct, 0, l.mesh, {0, yaw, 0}};
      p.flags = 0x4 | 0x400;
      p.gameColl = static_cast<uint16_t>(l.type + 1);
      p.mass = l.mass;
      t.placed.push_back(p);
    }
    const uint16_t rows[2][7] = {{5, 6, 7, 8, 9, 11, 12}, {13, 14, 15, 16, 17, 18, 0}};
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < 7 && rows[row][k] != 0; ++k)
      {
        const uint16_t type = rows[row][k];
        const bool floats = (type >= 4 && type <= 6) || (type >= 13 && type <= 15);
        Track::Placed p{
            onSides(11.4f + 0.25f * static_cast<float>(row), 35.0f + 3.5f * static_cast<float>(k)),
            2, 0, 0, type <= 9 ? "ANITRO___P0" : "ASPKTIRE_P0"};
        p.pos[1] = floats ? 3.0f : 0.0f;
        p.flags = 0x4 | 0x400;
        p.gameColl = static_cast<uint16_t>(type + 1);
        t.placed.push_back(p);
      }
    // The second row's last place: a small nitro turning and hopping by its generic animation
    // (flag bit 0) at 2.0 frames a frame.
    Track::Placed hop{onSides(11.65f, 56.0f), 2, 0, 1u | 200u << 1, "ANITROHOPP0"};
    hop.flags = 0x4 | 0x400;
    hop.gameColl = 2;
    t.placed.push_back(hop);
  }
  // A fence across the road's middle at place 6.6 (class 7, dynamic): its descriptor is the
  // first of the track's table; the loader makes it a destructible, one that knows no such
  // class leaves it out.
  {
    const float a = 2.0f * PI * 6.6f / PLACES;
    // Its length across the road: a quarter turn from the road's heading.
    const auto yaw = static_cast<int16_t>(static_cast<int32_t>(
        std::lround(std::atan2(-std::sin(a), std::cos(a)) / (2.0f * PI) * 65536.0f + 16384.0f)));
    Track::Placed fence{onSides(6.6f, 0.5f * ROAD), 7, 0, 0, "AFENCE___P0", {0, yaw, 0}};
    fence.flags = 0x400;
    t.placed.push_back(fence);
  }
  // The course's end, past the rows: a second fence across the lane (a mesh of its own and the
  // table's second descriptor: its boards hang one from the next) and a stack of crates on a pallet
  // (the third); and rails down the lane's outer edge, a foot inside the verge's wall and as high:
  // a low wall that never lifts, a speed hazard that rolls a fast truck and a flip hazard that
  // throws one end over end (the wheels pass through both hazards; the body meets them).
  {
    const float a = 2.0f * PI * 11.8f / PLACES;
    const auto yaw = static_cast<int16_t>(static_cast<int32_t>(
        std::lround(std::atan2(-std::sin(a), std::cos(a)) / (2.0f * PI) * 65536.0f + 16384.0f)));
    Track::Placed fence{onSides(11.8f, 45.0f), 7, 1, 0, "AFENCEB__P0", {0, yaw, 0}};
    fence.flags = 0x400;
    t.placed.push_back(fence);
    Track::Placed stack{onSides(11.9f, 40.0f), 7, 2, 0, "ASTACK___P0", {0, yaw, 0}};
    stack.flags = 0x400;
    t.placed.push_back(stack);
    const struct
    {
      float from, to;
      uint8_t cls;
      int sector;
    } rails[] = {{11.02f, 11.3f, ground::LOW_WALL, 11},
                 {11.34f, 11.6f, ground::HAZARD, 11},
                 {11.64f, 11.95f, ground::FLIP_HAZARD, 11}};
    for (const auto& r : rails)
    {
      auto at = onSides(r.from, ROAD - 1.0f), to = onSides(r.to, ROAD - 1.0f);
      // Facing back across the road (up x along must point against the side).
      const Edge& e = t.edges[static_cast<size_t>(r.sector)];
      if ((to[2] - at[2]) * e.sideX - (to[0] - at[0]) * e.sideZ >= 0.0f)
        std::swap(at, to);
      t.slabs.push_back({{at, to, std::array<float, 3>{to[0], WALL_HEIGHT, to[2]},
                          std::array<float, 3>{at[0], WALL_HEIGHT, at[2]}},
                         r.sector,
                         r.cls});
    }
  }
  // Cloud objects (class 9) 150 ft over the road's middle at every fourth place, each a ring of
  // 32 soft puffs: the argument word's extents 5, 1 and 5, size 30, its phase 32 a frame.
  for (int k = 0; k < PLACES; k += 4)
  {
    Track::Placed cloud{onSides(static_cast<float>(k) + 0.5f, 0.5f * ROAD), 9, 0,
                        5u | 1u << 5 | 5u << 10 | 30u << 15 | 32u << 23 | 2u << 29, ""};
    cloud.pos[1] = 150.0f;
    t.placed.push_back(cloud);
  }
  // A waterfall off a ledge 20 ft up beyond the outer verge at place 58, thrown level in over
  // the road, its edges spreading: its foot 5 ft outward of the middle line, its middle over
  // the road (the mist needs its sector); three columns, four rows and 17 puffs of mist.
  {
    const float a = 2.0f * PI * 58.0f / PLACES;
    const float r = RADIUS + ROAD + 20.0f;
    t.falls.push_back({{r * std::cos(a), 20.0f, r * std::sin(a)},
                       {-std::cos(a), 0.0f, -std::sin(a)},
                       4,
                       300,
                       20});
  }
  t.collisionCell = 100.0f;
  DemoParticles(t, RADIUS);
  t.lightningSectors = {40, 41, 42, 43, 44};
  RingPath(t, PLACES, RADIUS, ROAD);
  // Over places 10-11 the road splits into an inner lane (sectors 10 and 11) and an outer one
  // (sectors 60 and 61, after the ring's) that join again at place 12.
  auto lanePoint = [&](int k, float from)
  {
    PathPointDef p = t.pathPoints[static_cast<size_t>(k)];
    p.x += p.dirX * from;
    p.z += p.dirZ * from;
    p.width = p.rangeWidth = 0.5f * ROAD;
    p.rangeOffset = 0.0f;
    p.limitLow = 2.0f;
    p.limitHigh = 0.5f * ROAD - 2.0f;
    t.pathPoints.push_back(p);
    return static_cast<int>(t.pathPoints.size()) - 1;
  };
  const int inner[3] = {lanePoint(10, 0), lanePoint(11, 0), lanePoint(12, 0)};
  const int outer[3] = {lanePoint(10, 0.5f * ROAD), lanePoint(11, 0.5f * ROAD),
                        lanePoint(12, 0.5f * ROAD)};
  auto& ps = t.pathSectors;
  ps[10] = {0x8, inner[1], inner[0], 9, 11};
  ps[11] = {0, inner[2], inner[1], 10, 12};
  ps.push_back({0x8, outer[1], outer[0], 9, 61});
  ps.push_back({0, outer[2], outer[1], 60, 12});
  t.pathLists = {{10, 60}, {11, 61}};
  ps[9].flags |= 0x1;
  ps[9].next = 0;
  ps[12].flags |= 0x2;
  ps[12].prev = 1;
  // Sector 30 ends short of place 31 (its near edge at place 30.9): the set-up bridges the gap
  // with a copy of sector 31 that starts there.
  {
    const float a = 2.0f * PI * 30.9f / PLACES;
    PathPointDef p = t.pathPoints[30];
    p.x = RADIUS * std::cos(a);
    p.z = RADIUS * std::sin(a);
    p.dirX = std::cos(a);
    p.dirZ = std::sin(a);
    t.pathPoints.push_back(p);
    ps[30].nearPoint = static_cast<int>(t.pathPoints.size()) - 1;
    ps[30].flags |= 0x4;
  }
  // The road over places 16-23, where the flight begins, receives shadows.
  for (int p = 16; p <= 23; ++p)
    ps[static_cast<size_t>(p)].flags |= 0x800000;
  // The path runs over the bridge, its deck's points half a foot under the deck, and the
  // bridge's sectors receive shadows: a shadow on the deck hides from the road beneath.
  t.pathPoints[47].y = t.pathPoints[48].y = BRIDGE - 0.5f;
  for (int p = 46; p <= 48; ++p)
    ps[static_cast<size_t>(p)].flags |= 0x800000;
  // Under the roof over places 51-52.
  for (int p = 51; p <= 52; ++p)
    ps[static_cast<size_t>(p)].flags |= 0x100000;
  // The drones' driving hints, a stretch of each kind (the two lanes of the fork take their
  // places'): the centre at full throttle; the inside line (0.2) with nitro allowed; the outside
  // line (0.8) at 0.94 through the fog; a lateral index of 0.75 either side of the centre, which
  // switches the planner off; the centre again up to and over the bridge; 0.98 with nitro
  // allowed. Trucks 8 and up lift a little more through the fog (0.9).
  for (size_t i = 0; i < ps.size(); ++i)
  {
    const int place = i < PLACES ? static_cast<int>(i) : static_cast<int>(i) - 50;
    for (uint32_t k = 0; k < 16; ++k)
    {
      uint32_t h = 0;
      if (place >= 10 && place < 20)
        h = 0x2 | 0x4000;
      else if (place >= 20 && place < 30)
        h = 0x1 | ((k < 8 ? 25u : 21u) << 9);
      else if (place >= 30 && place < 38)
        h = 0x4 | (20u << 3);
      else if (place >= 38 && place < 45)
        h = 0x4 | (20u << 3) | 0x100;
      else if (place >= 50)
        h = (29u << 9) | 0x4000;
      ps[i].hints[k] = h;
    }
  }
  // A steady field wind of 1 over every sector from the south-west (x 0.6, z 0.8): what the
  // weather's wind strength scales, the trees and the litter lean to.
  for (SectorDef& s : t.sectors)
    s.wind = {0.6f, 0.8f};
  return t;
}

void RingPath(Track& t, int places, float radius, float road)
{
  constexpr float PI = 3.14159265358979f;
  t.pathPoints.clear();
  t.pathSectors.clear();
  t.pathLists.clear();
  // Point k across place k (place `places` closes the ring where place 0 opens it).
  for (int k = 0; k <= places; ++k)
  {
    const float a = 2.0f * PI * static_cast<float>(k) / static_cast<float>(places);
    const float c = std::cos(a), s = std::sin(a);
    t.pathPoints.push_back(
        {radius * c, 0.0f, radius * s, c, s, road, 0.0f, road, 4.0f, road - 4.0f, 0x80});
  }
  // Sector i runs from place i to place i + 1: the last one is the track end.
  for (int i = 0; i < places; ++i)
    t.pathSectors.push_back({0, i + 1, i, i - 1, i + 1 < places ? i + 1 : -1});
}

std::array<float, 2> SectorCentre(const Track& t, int sector)
{
  const SectorDef& s = t.sectors[static_cast<size_t>(sector)];
  const Edge& n = t.edges[static_cast<size_t>(s.nearEdge)];
  const Edge& f = t.edges[static_cast<size_t>(s.farEdge)];
  const float tn = 0.5f * (s.innerNear[0] + s.innerNear[1]);
  const float tf = 0.5f * (s.innerFar[0] + s.innerFar[1]);
  return {0.5f * (n.x + tn * n.sideX + f.x + tf * f.sideX),
          0.5f * (n.z + tn * n.sideZ + f.z + tf * f.sideZ)};
}

std::string Svg(const Track& t)
{
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-200 -200 400 400\">\n";
  char line[256];
  for (size_t i = 0; i < t.sectors.size(); ++i)
  {
    const SectorDef& s = t.sectors[i];
    const Edge& n = t.edges[static_cast<size_t>(s.nearEdge)];
    const Edge& f = t.edges[static_cast<size_t>(s.farEdge)];
    const float pts[4][2] = {{n.x + s.innerNear[0] * n.sideX, n.z + s.innerNear[0] * n.sideZ},
                             {f.x + s.innerFar[0] * f.sideX, f.z + s.innerFar[0] * f.sideZ},
                             {f.x + s.innerFar[1] * f.sideX, f.z + s.innerFar[1] * f.sideZ},
                             {n.x + s.innerNear[1] * n.sideX, n.z + s.innerNear[1] * n.sideZ}};
    std::snprintf(line, sizeof(line),
                  "<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"#%s\" "
                  "stroke=\"black\" stroke-width=\"0.3\"/>\n",
                  pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1], pts[3][0],
                  pts[3][1], s.light >= 0 ? "ddd" : "bbb");
    out += line;
    const auto c = SectorCentre(t, static_cast<int>(i));
    std::snprintf(line, sizeof(line),
                  "<text x=\"%.2f\" y=\"%.2f\" font-size=\"4\" text-anchor=\"middle\">%zu</text>\n",
                  c[0], c[1], i);
    out += line;
  }
  for (const Connection& c : t.connections)
  {
    const auto a = SectorCentre(t, c.from), b = SectorCentre(t, c.to);
    std::snprintf(line, sizeof(line),
                  "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
                  "stroke-width=\"0.5\"/>\n",
                  a[0], a[1], b[0], b[1], c.tripwires.empty() ? "grey" : "red");
    out += line;
  }
  for (const Edge& e : t.edges)
    if (e.kind == 1)
    {
      std::snprintf(line, sizeof(line),
                    "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"blue\"/>\n",
                    e.x, e.z, e.x + 20 * e.sideX, e.z + 20 * e.sideZ);
      out += line;
    }
  return out + "</svg>\n";
}
} // namespace mktrucktrack
