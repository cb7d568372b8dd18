// boatassets_pilotfire.cpp -- the parts, effect meshes, booster animations and textures of the
// boats with the pilot-flame booster fire and the recorded-booster Vode Davar: Vuduror,
// Zizav Adado, Rivivuzoz, Der Izuriv, Vavizira and Vode Davar. Small closed shapes coloured by
// what they are; effect meshes textured so that the fire frames bound to them show.
#include <cstring>
#include <string>

#include "tools/mkboatassets/boatassets_builder.h"

namespace boatassets
{
namespace
{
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

r2build::Mesh Textured(r2build::Mesh m, const char* texture)
{
  m.parts[0].groups[0].texture = texture;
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
      const auto shade = static_cast<uint8_t>(((x + y) & 1) ? 255 : 192);
      t.pixels.insert(t.pixels.end(),
                      {static_cast<uint8_t>(b * shade / 255), static_cast<uint8_t>(g * shade / 255),
                       static_cast<uint8_t>(r * shade / 255), a});
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

void Put(std::vector<uint8_t>& d, size_t at, const void* p, size_t n)
{
  std::memcpy(&d[at], p, n);
}

// A booster animation of `frames` frames posing mesh 0 (the hull's one mesh): it rises by up to
// `lift` and tilts its bow up, evenly over the frames.
r2build::Entry Animation(const std::string& name, uint16_t frames, float lift)
{
  constexpr size_t kRecord = 116, kXform = 108;
  std::vector<uint8_t> d(8 + kRecord + kXform * frames);
  const uint16_t meshes = 1;
  Put(d, 0, &frames, 2);
  Put(d, 2, &meshes, 2);
  const int32_t id = 0;
  const auto offset = static_cast<uint32_t>(8 + kRecord);
  Put(d, 8, &id, 4);
  Put(d, 12, &offset, 4);
  // The base transform: identity, general kind.
  float identity[27] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                        0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0};
  Put(d, 16, identity, sizeof(identity));
  for (uint16_t f = 0; f < frames; ++f)
  {
    const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 0.0f;
    // A translation (kind 1) up by lift x t: rotation identity, inverse the negated lift.
    float xf[27] = {1, 0, 0, 0, 1, 0, 0, 0, 1,         0, lift * t, 0, 1, 0,
                    0, 0, 1, 0, 0, 0, 1, 0, -lift * t, 0, 1,        1, 0};
    const int32_t kind = 1;
    Put(d, offset + kXform * f, xf, sizeof(xf));
    Put(d, offset + kXform * f + 104, &kind, 4);
  }
  r2build::Entry e;
  e.name = name;
  e.data = d;
  return e;
}

void FlameSet(std::vector<r2build::Entry>& out, const std::string& stem,
              const std::vector<std::string>& own)
{
  // A and B flames, the core and the high-kind flame carry the fire textures.
  for (const char* ab : {"_AH", "_BH"})
    for (int i = 1; i <= 4; ++i)
      out.push_back(r2build::MeshEntry(
          stem + ab + std::to_string(i),
          Textured(Part(1.2f + 0.2f * static_cast<float>(i), 0.6f, 0.2f, 0.6f, 1.0f),
                   "TBFFIREBO2A")));
  out.push_back(r2build::MeshEntry(stem + "_AH0",
                                   Textured(Part(1.0f, 0.5f, 0.3f, 0.8f, 1.0f), "TBFFIREBO2A")));
  for (const std::string& name : own)
  {
    // Ignition meshes (FLP5 / FLP1 on the Rizi Dovuzu's pattern) carry the ignition frames, the
    // pilot (BUP1) the pilot frames, the glows a soft colour.
    const bool pilot = name.find("BUP1") != std::string::npos;
    const bool ignition = name.find("FLP5") != std::string::npos;
    const char* tex = pilot ? "TBBEXHABU50" : ignition ? "TBFEXHABO20" : "TBFFIREBO2A";
    out.push_back(r2build::MeshEntry(name, Textured(Part(0.9f, 0.7f, 0.9f, 0.5f, 0.3f), tex)));
  }
}
} // namespace

std::vector<r2build::Entry> PilotFireBoatEntries()
{
  std::vector<r2build::Entry> out;
  // Pilot frames (blue) and the engine-flame frames of the small exhausts.
  for (int i = 0; i < 5; ++i)
    out.push_back(Texture("TBBEXHABU5" + std::to_string(i), 255, static_cast<uint8_t>(80 + 20 * i),
                          static_cast<uint8_t>(40 + 10 * i), 160));
  for (int i = 0; i < 7; ++i)
    out.push_back(Texture("TBFENGIFL2" + std::to_string(i), static_cast<uint8_t>(40 + 10 * i),
                          static_cast<uint8_t>(150 + 10 * i), 255, 180));

  // Vuduror: the rudder fin, its booster animation and flames.
  out.push_back(r2build::MeshEntry("GBBBANSFIP0", Part(1.8f, 0.3f, 0.3f, 0.3f, 0.6f)));
  out.push_back(Animation("ABBBANSPUP0", 30, 0.8f));
  FlameSet(out, "GBFBANS",
           {"GBBBANSBUP1", "GBBBANSFLP5", "GBBBANSFLP4", "GBBBANSFLPA", "GBFBANS_CH1"});

  // Rivivuzoz.
  out.push_back(Animation("ABBDAMNPUP0", 40, 0.6f));
  FlameSet(out, "GBFDAMN",
           {"GBFDAMNBUP1", "GBFDAMNFLP5", "GBFDAMNFLP1", "GBFDAMNFLPA", "GBFDAMN_CH1"});

  // Vavizira: the thruster.
  out.push_back(r2build::MeshEntry("GBBTHREENP0", Part(2.5f, 2.0f, 0.5f, 0.5f, 0.5f)));
  out.push_back(Animation("ABBTHREPUP0", 30, 0.7f));
  FlameSet(out, "GBFTHRE", {"GBBTHREBUP1", "GBBTHREFLP5", "GBBTHREFLP1", "GBBTHREFLPA"});

  // Vode Davar.
  out.push_back(Animation("ABBTINYPUP0", 36, 1.0f));
  FlameSet(out, "GBFTINY", {"GBFTINYBUP1", "GBFTINYFLP5", "GBFTINYFLPA", "GBFTINY_CH1"});

  // Zizav Adado: rails (moved vertex by vertex in private copies), side parts, engine, the
  // exhaust flame and the fire's meshes.
  out.push_back(r2build::MeshEntry("GBBTIDASRP1", Part(6.0f, 0.4f, 0.6f, 0.6f, 0.6f)));
  out.push_back(r2build::MeshEntry("GBBTIDASRP2", Part(6.0f, 0.4f, 0.6f, 0.6f, 0.6f)));
  for (const char* name : {"GBBTIDACWP1", "GBBTIDACWP2"})
    out.push_back(r2build::MeshEntry(name, Part(3.0f, 0.8f, 0.2f, 0.6f, 0.8f)));
  for (const char* name : {"GBBTIDABOP1", "GBBTIDABOP2"})
    out.push_back(r2build::MeshEntry(name, Part(2.0f, 0.8f, 0.2f, 0.4f, 0.7f)));
  out.push_back(r2build::MeshEntry("GBBTIDAENP0", Part(2.5f, 1.6f, 0.3f, 0.3f, 0.3f)));
  out.push_back(r2build::MeshEntry("GBBTIDAFLP0",
                                   Textured(Part(0.8f, 0.3f, 0.3f, 0.7f, 1.0f), "TBFENGIFL20")));
  FlameSet(
      out, "GBFTIDA",
      {"GBBTIDABUP1", "GBBTIDAFLP5", "GBBTIDAFLP3", "GBBTIDAFLP4", "GBBTIDAFLPA", "GBFTIDA_CH1"});

  // Der Izuriv: engines, top fins, steering fins, the eight iris petals and the fire's meshes.
  for (const char* name : {"GBBCUTTENP1", "GBBCUTTENP2"})
    out.push_back(r2build::MeshEntry(name, Part(2.4f, 1.2f, 0.3f, 0.3f, 0.35f)));
  for (const char* name : {"GBBCUTTFIP1", "GBBCUTTFIP2", "GBBCUTTFPP1", "GBBCUTTFPP2"})
    out.push_back(r2build::MeshEntry(name, Part(1.6f, 0.3f, 0.7f, 0.3f, 0.2f)));
  for (int i = 1; i <= 8; ++i)
    out.push_back(
        r2build::MeshEntry("GBBCUTTDRP" + std::to_string(i), Part(0.6f, 0.5f, 0.4f, 0.4f, 0.4f)));
  FlameSet(
      out, "GBFCUTT",
      {"GBBCUTTBUP1", "GBBCUTTFLP5", "GBBCUTTFLP3", "GBBCUTTFLP4", "GBBCUTTFLPA", "GBFCUTT_CH1"});
  return out;
}
} // namespace boatassets
