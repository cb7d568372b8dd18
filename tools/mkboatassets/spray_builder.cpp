// spray_builder.cpp -- the craft's generated spray meshes and the spray texture.
#include "tools/mkboatassets/spray_builder.h"

#include <cmath>
#include <cstring>

#include "boat/sim/physdata.h"

namespace boatassets
{
// Corner indices are narrowed to 16 bits, so all outlines together must stay within 65,535 points
// besides the origin.
r2build::Mesh SprayMesh(const std::vector<SprayOutline>& outlines)
{
  r2build::Mesh m;
  m.positions.push_back({0.0f, 0.0f, 0.0f});
  m.pairs = {{0.0f, 0.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 1.0f, 0.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshPart part;
  float r2 = 0.0f;
  // Materials go out in the order 0, 1; an outline with any other material adds neither vertices
  // nor triangles.
  for (int material = 0; material < 2; ++material)
  {
    r2build::MeshGroup g;
    g.id = static_cast<uint32_t>(material);
    for (const SprayOutline& o : outlines)
    {
      if (o.material != material)
        continue;
      const auto first = static_cast<uint16_t>(m.positions.size());
      for (const auto& p : o.points)
      {
        m.positions.push_back(p);
        r2 = std::max(r2, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      }
      // Writing the test as i + 1 < size keeps an empty outline from wrapping below zero. The
      // outline stays open: five points give four triangles.
      for (size_t i = 0; i + 1 < o.points.size(); ++i)
      {
        const auto a = static_cast<uint16_t>(first + i), b = static_cast<uint16_t>(a + 1);
        // Each corner is a position index followed by two zeros, which pick the single entries
        // shared by the whole mesh.
        g.triangles.push_back({0, 0, 0, a, 0, 0, b, 0, 0});
      }
    }
    if (!g.triangles.empty())
      part.groups.push_back(g);
  }
  // r2 holds the largest squared distance from the origin, so the root is taken just once.
  m.sphere[3] = part.sphere[3] = std::sqrt(r2);
  m.parts.push_back(part);
  return m;
}

r2build::Entry SprayEntry(const std::string& name, const r2build::Mesh& mesh)
{
  r2build::Entry e = r2build::MeshEntry(name, mesh);
  const auto n = static_cast<uint32_t>(mesh.positions.size());
  // Word 2 starts at byte 8.
  std::memcpy(&e.data[8], &n, 4);
  return e;
}

std::vector<SprayOutline> CraftSpray(const HullShape& s)
{
  const float l = s.length, hb = 0.5f * s.beam, y = 0.8f * s.keelY;
  SprayOutline bow{0,
                   {{-hb, y, -0.35f * l},
                    {-hb, y, 0.15f * l},
                    {0.0f, y, 0.48f * l},
                    {hb, y, 0.15f * l},
                    {hb, y, -0.35f * l}}};
  // Runs from +hb to -hb, carrying on the bow's turn round the origin so both fans wind alike.
  SprayOutline stern{
      1, {{hb, s.keelY, -0.42f * l}, {0.0f, s.keelY, -0.5f * l}, {-hb, s.keelY, -0.42f * l}}};
  return {bow, stern};
}

r2build::Entry SprayTextureEntry()
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = 32;
  t.height = 64;
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x)
    {
      // Densest along the middle, thinning towards the sides and both ends.
      const float u = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
      const float r = u * u + v * v;
      // r is already squared, so no root is needed: r = 0.5 gives 64, and the four middle pixels
      // reach 127.
      const auto a = static_cast<uint8_t>(r >= 1.0f ? 0.0f : 128.0f * (1.0f - r));
      t.pixels.insert(t.pixels.end(), {255, 255, 255, a});
    }
  r2build::Entry e;
  e.name = "T_FSPLA_A20";
  e.data = r2build::TextureData(t);
  return e;
}

std::vector<r2build::Entry> SprayEntries()
{
  std::vector<r2build::Entry> out;
  const std::vector<HullShape>& shapes = Shapes();
  // Record i takes its outline from shape i, so both tables must keep the same order; the shorter
  // one ends the loop.
  for (int i = 0; i < PHYSDATA_RECORDS && i < static_cast<int>(shapes.size()); ++i)
    out.push_back(SprayEntry(physdata_Defaults[i].sprayMesh, SprayMesh(CraftSpray(shapes[i]))));
  out.push_back(SprayTextureEntry());
  return out;
}
} // namespace boatassets
