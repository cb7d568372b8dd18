// boatmachinery_builder.cpp -- the moving parts, effect meshes, animations and textures of the
// Hovercraft, the Corvale, the Dov Erezov, the Zazazevav, the Dor Eze and the RE Ravi: small
// closed parts coloured by what they are, effect meshes textured so that the boats' texture
// frames show on them, and one-mesh animations of the frame counts the sequences run.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mkboatassets/boatassets_builder.h"

namespace boatassets
{
namespace
{
r2build::Mesh Part(float length, float beam, float b, float g, float r,
                   const char* texture = nullptr)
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
  r2build::Mesh m = HullMesh(p, false);
  if (texture)
    m.parts[0].groups[0].texture = texture;
  return m;
}

// The mesh moved by (x, y, z): its vertices, bounds and spheres.
r2build::Mesh Shift(r2build::Mesh m, float x, float y, float z)
{
  const float d[3] = {x, y, z};
  auto move = [&](std::array<float, 3>& p)
  {
    for (int c = 0; c < 3; ++c)
      p[c] += d[c];
  };
  for (auto& p : m.positions)
    move(p);
  for (auto& p : m.corners)
    move(p);
  for (int c = 0; c < 3; ++c)
    m.sphere[c] += d[c];
  for (r2build::MeshPart& part : m.parts)
  {
    for (auto& p : part.corners)
      move(p);
    for (int c = 0; c < 3; ++c)
      part.sphere[c] += d[c];
  }
  return m;
}

r2build::Entry Texture(const std::string& name, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = t.height = 8;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x)
    {
      const auto shade = static_cast<uint8_t>(((x ^ y) & 2) ? 255 : 176);
      t.pixels.insert(t.pixels.end(),
                      {static_cast<uint8_t>(b * shade / 255), static_cast<uint8_t>(g * shade / 255),
                       static_cast<uint8_t>(r * shade / 255), a});
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

// An animation of one mesh record (id 0) over `frames` frames: the part rises by `rise` and
// turns by `turn` (angle units) about X from the first frame to the last.
r2build::Entry Animation(const std::string& name, uint16_t frames, float rise, float turn)
{
  const uint16_t meshes = 1;
  std::vector<uint8_t> data(8 + 116 + 108 * static_cast<size_t>(frames));
  std::memcpy(&data[0], &frames, 2);
  std::memcpy(&data[2], &meshes, 2);
  const uint32_t offset = 8 + 116;
  const int32_t id = 0;
  std::memcpy(&data[8], &id, 4);
  std::memcpy(&data[12], &offset, 4);
  // The base placement: identity.
  float base[27] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
  std::memcpy(&data[16], base, sizeof(base));
  for (uint16_t f = 0; f < frames; ++f)
  {
    const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 1.0f;
    // A transform record: rotation about X (column form), translation, their inverse, scale 1.
    const double a = static_cast<double>(turn * t) * 6.283185307179586 / 65536.0;
    const auto c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    const float y = rise * t;
    float xf[27] = {1, 0, 0, 0,   c, sn, 0, -sn, c,      0,      y, 0, 1, 0,
                    0, 0, c, -sn, 0, sn, c, 0,   -c * y, sn * y, 1, 1, 0};
    std::memcpy(&data[offset + 108u * f], xf, sizeof(xf));
  }
  r2build::Entry e;
  e.name = name;
  e.data = data;
  return e;
}

void Flames(std::vector<r2build::Entry>& out, const std::string& code, const char* fire)
{
  for (const char* s : {"_AH1", "_AH2", "_AH3", "_AH4", "_BH1", "_BH2", "_BH3", "_BH4", "_AH0",
                        "_CH1", "FLPA", "FLP5", "BUP1"})
  {
    const float grow = s[3] == '1' ? 0.0f : s[3] == '2' ? 0.2f : s[3] == '3' ? 0.4f : 0.6f;
    out.push_back(
        r2build::MeshEntry("GBF" + code + s, Part(1.2f + grow, 0.6f, 0.2f, 0.6f, 1.0f, fire)));
  }
}
} // namespace

std::vector<r2build::Entry> MachineryEntries()
{
  std::vector<r2build::Entry> out;
  auto mesh = [&](const std::string& name, r2build::Mesh m)
  { out.push_back(r2build::MeshEntry(name, std::move(m))); };
  // Hovercraft: housings stowed, deployed and unfolding; lift fan; slow and blurred blades.
  mesh("GBBHOVRENP0", Part(3.0f, 2.4f, 0.5f, 0.5f, 0.5f));
  mesh("GBBHOVRENP1", Part(3.2f, 2.6f, 0.3f, 0.6f, 0.6f));
  mesh("GBBHOVRENP2", Part(3.1f, 2.5f, 0.4f, 0.5f, 0.6f));
  mesh("GBBHOVRFAPM", Part(0.4f, 4.0f, 0.3f, 0.3f, 0.3f));
  mesh("GBBHOVRFAPT", Part(0.3f, 2.2f, 0.8f, 0.8f, 0.8f));
  mesh("GBBHOVRFAPU", Part(0.3f, 2.4f, 0.9f, 0.9f, 0.9f, "TBBEXHABU54"));
  out.push_back(Animation("ABBHOVRENP0", 24, 1.0f, 4096.0f));
  Flames(out, "HOVR", "TBFFIREBO2A");
  mesh("GBFHOVRFLP1", Part(1.0f, 0.6f, 0.2f, 0.6f, 1.0f, "TBFEXHABO20"));
  for (int i = 0; i < 5; ++i)
    out.push_back(Texture("TBBEXHABU5" + std::to_string(i), 40, static_cast<uint8_t>(100 + 30 * i),
                          255, 180));

  // Corvale: outboard engines, the stack flame, the engine-flame frames (shared with the
  // Zazazevav).
  mesh("GBBCRVLENP1", Part(2.4f, 1.0f, 0.2f, 0.2f, 0.7f));
  mesh("GBBCRVLENP2", Part(2.4f, 1.0f, 0.2f, 0.2f, 0.7f));
  out.push_back(Animation("ABBCRVLPUP0", 30, 0.8f, 2048.0f));
  mesh("GBFCRVLFLP1", Part(1.6f, 0.8f, 0.2f, 0.7f, 1.0f, "TBFENGIFL20"));
  for (int i = 0; i < 7; ++i)
    out.push_back(Texture("TBFENGIFL2" + std::to_string(i), static_cast<uint8_t>(20 + 15 * i),
                          static_cast<uint8_t>(140 + 12 * i), 255, 190));

  // Dov Erezov: scrolling glow parts, the fire and its glows, its own fire frames.
  // Modelled in place: the glow parts on the deck's sides, the fire at the stern.
  mesh("GBBRADHELP1", Shift(Part(2.0f, 0.8f, 0.9f, 0.5f, 0.2f, "TBFRADHEL21"), -1.8f, 1.6f, -3.0f));
  mesh("GBBRADHELP2", Shift(Part(2.0f, 0.8f, 0.9f, 0.5f, 0.2f, "TBFRADHEL21"), 1.8f, 1.6f, -3.0f));
  for (int i = 1; i <= 4; ++i)
    out.push_back(
        Texture("TBFRADHEL2" + std::to_string(i), 255, static_cast<uint8_t>(90 + 30 * i), 40, 200));
  out.push_back(Animation("ABBRADHPUP0", 30, 0.6f, 0.0f));
  for (const char* s : {"_AH1", "_AH2", "_AH3", "_AH4", "_BH1", "_BH2", "_BH3", "_BH4", "_CH1",
                        "_CHA", "FLP1", "OGHA", "OGHB"})
    mesh(std::string("GBFRADH") + s,
         Shift(Part(1.4f, 0.7f, 1.0f, 0.5f, 0.3f, "TBFRADHBO2A"), 0.0f, 1.8f, -9.5f));
  for (int i = 0; i < 6; ++i)
    out.push_back(
        Texture("TBFRADHBO2" + std::to_string(i), 255, static_cast<uint8_t>(60 + 20 * i), 60, 160));
  for (int i = 0; i < 10; ++i)
    out.push_back(Texture(std::string("TBFRADHBO2") + static_cast<char>('A' + i), 255,
                          static_cast<uint8_t>(120 + 10 * (i % 4)), 30, 200));
  out.push_back(Texture("TBFRADHIF2A", 255, 255, 120, 220));
  out.push_back(Texture("TBFRADHIF2B", 255, 200, 90, 220));

  // Zazazevav: three engines, hatches and vents, the exhaust flame.
  // Modelled in place at their hinges, as the boat turns them about those.
  const float engines[3][3] = {
      {-2.676f, 0.15f, -9.194f}, {0.028f, 0.15f, -9.194f}, {2.735f, 0.15f, -9.194f}};
  const float hatches[3][3] = {
      {0.019f, 1.891f, -6.18f}, {2.635f, 1.891f, -6.18f}, {-0.019f, 1.891f, -6.18f}};
  for (int i = 0; i < 3; ++i)
  {
    const std::string n = std::to_string(i + 1);
    const float* e = engines[i];
    const float* h = hatches[i];
    mesh("GBBRAZRENP" + n, Shift(Part(2.0f, 0.9f, 0.2f, 0.4f, 0.6f), e[0], e[1], e[2] + 1.0f));
    mesh("GBBRAZRDRP" + n, Shift(Part(1.8f, 1.2f, 0.6f, 0.6f, 0.6f), h[0], h[1], h[2] + 0.9f));
    mesh("GBBRAZRVEP" + n,
         Shift(Part(0.6f, 0.4f, 0.1f, 0.1f, 0.1f), e[0], e[1] + 0.5f, e[2] + 1.0f));
  }
  mesh("GBFRAZRFLP1", Part(1.6f, 0.8f, 0.2f, 0.7f, 1.0f, "TBFENGIFL20"));

  // Dor Eze: engine stages, figures, the topper, the fire.
  for (const char* s : {"ENP0", "ENP1", "ENP2", "ENP3"})
    mesh(std::string("GBBSEAD") + s, Part(2.2f, 1.2f, 0.3f, 0.3f, 0.8f));
  mesh("GBBSEADDHP0", Part(1.2f, 0.8f, 0.2f, 0.7f, 0.9f));
  mesh("GBBSEADTLP0", Part(1.4f, 0.3f, 0.2f, 0.7f, 0.9f));
  mesh("GBBSEADMAP0", Part(1.0f, 0.8f, 0.6f, 0.3f, 0.9f));
  mesh("GBBSEADHDP0", Part(1.0f, 0.8f, 0.9f, 0.3f, 0.6f));
  mesh("GBBSEADTPP0", Part(0.8f, 0.8f, 0.9f, 0.9f, 0.9f));
  out.push_back(Animation("ABBSEADPUP1", 20, 0.8f, 4096.0f));
  out.push_back(Animation("ABBSEADPUP2", 16, 0.4f, -2048.0f));
  out.push_back(Animation("ABBSEADDHP0", 12, 0.2f, 1024.0f));
  out.push_back(Animation("ABBSEADTLP0", 16, 0.0f, 3000.0f));
  out.push_back(Animation("ABBSEADMAP0", 21, 0.0f, 2048.0f));
  out.push_back(Animation("ABBSEADHDP0", 21, 0.5f, 4096.0f));
  Flames(out, "SEAD", "TBFFIREBO2A");

  // RE Ravi: the roof glow, mast (both kinds), raised engine, beacon, the fire.
  mesh("G_FGLOWRDHA", Part(1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
  mesh("GBBCOPBMAP0", Part(1.2f, 0.6f, 0.7f, 0.7f, 0.7f));
  mesh("GBBCOPBMAH0", Part(1.2f, 0.6f, 0.7f, 0.7f, 0.7f));
  mesh("GBBCOPBENP0", Part(2.4f, 1.4f, 0.3f, 0.3f, 0.3f));
  mesh("GBBCOPBFLP0", Part(0.5f, 0.5f, 1.0f, 0.3f, 0.3f));
  mesh("GBBCOPBFLP1", Part(0.6f, 0.6f, 1.0f, 0.5f, 0.5f));
  mesh("GBBCOPBFLP2", Part(0.7f, 0.7f, 1.0f, 0.7f, 0.7f));
  Flames(out, "COPB", "TBFFIREBO2A");
  return out;
}
} // namespace boatassets
