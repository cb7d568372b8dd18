// track_builder.cpp -- track objects and the loop fixture.
#include "tools/mktrucktrack/track_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mktrucktrack
{
namespace
{
// Our words of the header (truck/engine/sector.h keeps the same).
constexpr uint32_t EDGE_COUNT = 0x100, EDGES = 0x104, CONNECTION_COUNT = 0x108, CONNECTIONS = 0x10c,
                   SECTOR_COUNT = 0x144, INSTANCE_COUNT = 0x150, WATERFALL_COUNT = 0x154,
                   SECTORS = 0x178, INSTANCES = 0x184, WATERFALLS = 0x188, PARTICLE_COUNT = 0x204,
                   PARTICLES = 0x208, WORLD = 0x22c, HEADER = WORLD + 0xc8;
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
  to[0x20] = l.flags;
  to[0x21] = l.kind;
  f(0x30, l.range);
}

std::vector<uint8_t> Build(const Track& t)
{
  Image img(HEADER);
  const uint32_t sectorsAt = img.Reserve(SECTOR_BYTES * t.sectors.size());
  const uint32_t edgesAt = img.Reserve(EDGE_BYTES * t.edges.size());
  const uint32_t connectionsAt = img.Reserve(CONNECTION_BYTES * t.connections.size());
  img.Word(SECTOR_COUNT, static_cast<uint32_t>(t.sectors.size()));
  img.Word(SECTORS, sectorsAt);
  img.Word(EDGE_COUNT, static_cast<uint32_t>(t.edges.size()));
  img.Word(EDGES, edgesAt);
  img.Word(CONNECTION_COUNT, static_cast<uint32_t>(t.connections.size()));
  img.Word(CONNECTIONS, connectionsAt);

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
    img.Word(at + 0x60, PutSectorList(img, s.forwardList, sectorsAt));
    img.Word(at + 0x64, static_cast<uint32_t>(s.forwardList.size()));
    img.Word(at + 0x68, PutSectorList(img, s.backwardList, sectorsAt));
    img.Word(at + 0x6c, static_cast<uint32_t>(s.backwardList.size()));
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
  if (!t.instances.empty())
  {
    const uint32_t at = img.Reserve(52 * t.instances.size());
    for (size_t i = 0; i < t.instances.size(); ++i)
    {
      for (int k = 0; k < 3; ++k)
        img.Float(at + 52 * static_cast<uint32_t>(i) + 4 * k, t.instances[i][k]);
      // Class types 0-2 in turn.
      img.Half(at + 52 * static_cast<uint32_t>(i) + 0x18, static_cast<uint16_t>(i % 3));
    }
    img.Word(INSTANCE_COUNT, static_cast<uint32_t>(t.instances.size()));
    img.Word(INSTANCES, at);
  }
  if (t.waterfalls != 0)
  {
    img.Word(WATERFALL_COUNT, t.waterfalls);
    img.Word(WATERFALLS, img.Reserve(44 * t.waterfalls));
  }
  if (t.particleTypes != 0)
  {
    img.Word(PARTICLE_COUNT, t.particleTypes);
    img.Word(PARTICLES, img.Reserve(88 * t.particleTypes));
  }
  return img.Take();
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
  // Places 10 and 11 hold two lanes each: inner half a, outer half b.
  std::vector<std::vector<int>> byPlace(PLACES);
  for (int p = 0; p < PLACES; ++p)
  {
    const int lanes = (p == 10 || p == 11) ? 2 : 1;
    for (int lane = 0; lane < lanes; ++lane)
    {
      SectorDef s{};
      s.nearEdge = p;
      s.farEdge = (p + 1) % PLACES;
      const float mid = 2.0f * PI * (static_cast<float>(p) + 0.5f) / PLACES;
      s.forward[0] = -std::sin(mid);
      s.forward[1] = std::cos(mid);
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
  t.particleTypes = 2;
  return t;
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
