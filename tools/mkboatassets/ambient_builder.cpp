// ambient_builder.cpp -- the ambient craft's hulls, parts, animations, glow, flash and flags.
#include "tools/mkboatassets/ambient_builder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/mkboatassets/boatassets_builder.h"

namespace boatassets
{
namespace
{
constexpr int RACING_BOATS = 13;
constexpr float PI = 3.14159265f;

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
  std::memcpy(&d[at], &v, 4);
}
void PutF(std::vector<uint8_t>& d, size_t at, float v)
{
  std::memcpy(&d[at], &v, 4);
}

// A 108-byte rotation-and-translation transform (kind 0, general, scales 1).
void PutXform(std::vector<uint8_t>& d, size_t at, int angle, float y)
{
  const float a = static_cast<float>(angle) * (2.0f * PI / 65536.0f);
  const float s = std::sin(a), c = std::cos(a);
  const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  const float inv[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  for (int i = 0; i < 9; ++i)
  {
    PutF(d, at + 4 * i, m[i]);
    PutF(d, at + 48 + 4 * i, inv[i]);
  }
  PutF(d, at + 36, 0.0f);
  PutF(d, at + 40, y);
  PutF(d, at + 44, 0.0f);
  PutF(d, at + 84, 0.0f);
  PutF(d, at + 88, -y);
  PutF(d, at + 92, 0.0f);
  PutF(d, at + 96, 1.0f);
  PutF(d, at + 100, 1.0f);
  Put32(d, at + 104, 0);
}

// An upright two-sided full-bright plate of half-sizes (w, h), centred on (0, y0, 0).
r2build::Mesh Plate(float w, float h, float y0, float b, float g, float r)
{
  r2build::Mesh m;
  m.positions = {{-w, y0 - h, 0}, {w, y0 - h, 0}, {w, y0 + h, 0}, {-w, y0 + h, 0}};
  m.normals = {{0, 0, 1}};
  m.colorNormals = {0};
  m.colorWeights = {{1, 1, 1, 1}};
  m.pairs = {{0.0f, 0.0f}};
  r2build::MeshGroup grp;
  grp.color[0] = b;
  grp.color[1] = g;
  grp.color[2] = r;
  grp.color[3] = 1.0f;
  grp.flags = 0x2 | 0x8;
  grp.triangles.push_back({0, 0, 0, 1, 0, 0, 2, 0, 0});
  grp.triangles.push_back({0, 0, 0, 2, 0, 0, 3, 0, 0});
  r2build::MeshPart part;
  part.groups.push_back(grp);
  for (int c = 0; c < 8; ++c)
    m.corners.push_back({(c & 1) ? w : -w, y0 + ((c & 2) ? h : -h), 0.0f});
  part.corners = m.corners;
  part.sphere[1] = m.sphere[1] = y0;
  m.sphere[3] = part.sphere[3] = std::sqrt(w * w + h * h);
  m.parts.push_back(part);
  return m;
}

r2build::Mesh Part(float length, float beam, float b, float g, float r)
{
  HullShape p;
  p.length = length;
  p.beam = beam;
  p.keelY = -0.25f * beam;
  p.chineY = -0.1f * beam;
  p.deckY = 0.25f * beam;
  p.color[0] = b;
  p.color[1] = g;
  p.color[2] = r;
  return HullMesh(p, false);
}
} // namespace

r2build::Entry AnimationEntry(const std::string& name, int frames, int turnPerFrame,
                              float liftPerFrame)
{
  r2build::Entry e;
  e.name = name;
  const uint32_t meshes = 1;
  e.data.assign(8 + 116 * meshes + 108 * static_cast<size_t>(frames) * meshes, 0);
  const auto f16 = static_cast<uint16_t>(frames);
  const auto m16 = static_cast<uint16_t>(meshes);
  std::memcpy(&e.data[0], &f16, 2);
  std::memcpy(&e.data[2], &m16, 2);
  Put32(e.data, 8, 0);                 // mesh record id
  Put32(e.data, 12, 8 + 116 * meshes); // frame 0's transform
  PutXform(e.data, 16, 0, 0.0f);       // the mesh's own placement
  for (int f = 0; f < frames; ++f)
    PutXform(e.data, 8 + 116 * meshes + 108 * static_cast<size_t>(f), f * turnPerFrame,
             liftPerFrame * static_cast<float>(f));
  return e;
}

std::vector<r2build::Entry> AmbientEntries()
{
  std::vector<r2build::Entry> out;
  const std::vector<HullShape>& shapes = Shapes();
  for (size_t i = RACING_BOATS; i < shapes.size(); ++i)
  {
    const HullShape& s = shapes[i];
    const std::string stem = s.waterCollisionMesh.substr(0, 7); // "GPXCOPB"
    const std::string tail = stem.substr(1);
    out.push_back(r2build::MeshEntry(stem + "HUH0", HullMesh(s, false)));
    out.push_back(r2build::MeshEntry(stem + "MAH0", Part(1.5f, 1.5f, 0.6f, 0.6f, 0.6f)));
    out.push_back(AnimationEntry("A" + tail + "MAH0", 16, 4096, 0.0f));
    if (tail == "AXCHAS")
      out.push_back(AnimationEntry("A" + tail + "HUH0", 30, 0, 0.02f));
    if (tail == "PXCOPB" || tail == "YXRESC")
      for (int n = 1; n <= 2; ++n)
      {
        const std::string part = {'P', static_cast<char>('0' + n)};
        out.push_back(r2build::MeshEntry(stem + part + "H0", Part(2.0f, 1.0f, 0.2f, 0.2f, 0.9f)));
        out.push_back(AnimationEntry("A" + tail + part + "H0", 8, 8192 * n, 0.0f));
      }
  }
  out.push_back(r2build::MeshEntry("G_FGLOWRDHA", Plate(1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f)));
  out.push_back(r2build::MeshEntry("GGFCOPBFLH0", Plate(1.5f, 1.5f, 30.0f, 1.0f, 1.0f, 1.0f)));
  const char suffix[] = "123456789ABCDEFG";
  const char* const flagStems[3] = {"GRXCOPBFGH", "GYXRESCFGH", "GAXCHASFGH"};
  const float flagColors[3][3] = {{1.0f, 0.5f, 0.1f}, {0.1f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.1f}};
  for (int k = 0; k < 3; ++k)
    for (int f = 0; f < 16; ++f)
    {
      // Each frame leans the flag a little further through one wave.
      const float lean = 0.5f * std::sin(static_cast<float>(f) * (2.0f * PI / 16.0f));
      r2build::Mesh m =
          Plate(2.0f + lean, 1.2f, 32.0f, flagColors[k][0], flagColors[k][1], flagColors[k][2]);
      out.push_back(r2build::MeshEntry(std::string(flagStems[k]) + suffix[f], m));
    }
  return out;
}
} // namespace boatassets
