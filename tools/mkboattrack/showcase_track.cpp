// showcase_track.cpp -- the world-object showcase course and every object it needs.
#include "tools/mkboattrack/showcase_track.h"

#include <cmath>
#include <cstring>
#include <map>
#include <iterator>
#include <set>

#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/spray_builder.h"

namespace showcase
{
namespace
{
// A 16-bit little-endian value and a float into a byte buffer.
void Put16(std::vector<uint8_t>& d, size_t at, uint16_t v)
{
  std::memcpy(&d[at], &v, 2);
}
void PutF(std::vector<uint8_t>& d, size_t at, float v)
{
  std::memcpy(&d[at], &v, 4);
}
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
  std::memcpy(&d[at], &v, 4);
}

// An upright two-sided plate (half size 20) with one material group per id; `next` is the next
// coarser level.
r2build::Mesh Plate(const std::vector<uint32_t>& materials, const std::string& next, float shade)
{
  const float w = 20.0f;
  r2build::Mesh m;
  m.positions = {{-w, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, 2 * w, 0.0f}, {-w, 2 * w, 0.0f}};
  m.pairs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 0.0f, 1.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshPart part;
  for (uint32_t id : materials.empty() ? std::vector<uint32_t>{0} : materials)
  {
    r2build::MeshGroup g;
    g.color[0] = shade;
    g.color[1] = 0.5f + 0.5f * shade;
    g.color[2] = 1.0f - shade;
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
  m.next = next;
  m.lodDistance2 = next.empty() ? 0.0f : 4.0e6f;
  return m;
}

struct Builder
{
  std::vector<Placed> objects;
  std::map<std::string, r2build::Entry> meshes, anims, textures;

  void Mesh(const std::string& name, std::vector<uint32_t> materials = {}, std::string next = "")
  {
    if (!meshes.count(name))
      meshes[name] = r2build::MeshEntry(
          name, Plate(materials, next, static_cast<float>(meshes.size() % 7) / 7.0f));
  }
  void Anim(const std::string& name, uint16_t frames = 6)
  {
    if (!anims.count(name))
    {
      r2build::Entry e;
      e.name = name;
      e.data = Animation(frames);
      anims[name] = e;
    }
  }
  void Texture(const std::string& name)
  {
    if (!textures.count(name))
    {
      r2build::Entry e;
      e.name = name;
      e.data = r2build::TextureData(
          r2build::PatternTexture(16, 16, 4, 0, static_cast<uint32_t>(textures.size() + 1)));
      textures[name] = e;
    }
  }
  void Object(uint16_t cls, uint16_t sub, const std::string& mesh,
              std::vector<uint32_t> materials = {}, std::string next = "")
  {
    Mesh(mesh, std::move(materials), std::move(next));
    objects.push_back({cls, sub, mesh});
  }
};

// v in decimal, zero-padded to `width` digits.
std::string Num(int v, int width)
{
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width)
    s = "0" + s;
  return s;
}

Builder Build()
{
  Builder b;
  // Class 2: the shuttle and the six docking ships with their glows.
  b.Object(2, 30, "GSHSHUTTLH0");
  for (int s = 31; s <= 36; ++s)
    b.Object(2, static_cast<uint16_t>(s), "GSHDOCKSHH0");
  b.Mesh("G_FGLOWWTHA");
  b.Mesh("G_FGLOWRDHA");
  // Class 3: circler, helicopters (rotors of the module and the animated one's own), bobber,
  // seaplane, arcing jets, kites.
  b.Object(3, 1, "GSHCIRCLEH0");
  b.Mesh("GPXCOPHPRHA");
  b.Mesh("GPXCOPHPRHB");
  b.Object(3, 10, "GSHCOPTERH0");
  b.Object(3, 11, "GSHCOPTERH0");
  b.Object(3, 12, "GSHHELIBDH0");
  b.Anim("ASHHELIBDH1");
  b.Mesh("GSHHELIPRHM");
  b.Mesh("GSHHELIPRHT");
  b.Object(3, 20, "GSHBOBBERH0");
  b.Object(3, 30, "GSHSEAPLAH0");
  b.Object(3, 40, "GSHARCJETH0");
  for (const char* k :
       {"GCFKITE_AH0", "GCFKITE_AH1", "GCFKITE_AH2", "GCFKITE_BH0", "GCFKITE_BH1", "GCFKITE_BH2"})
    b.Mesh(k);
  b.Object(3, 50, "GCFKITE_AH0");
  b.Object(3, 51, "GCFKITE_BH0");
  // Class 4: tilters and claws.
  b.Object(4, 1, "GSHTILTZ_H0");
  b.Object(4, 10, "GSHTILTY_H0");
  b.Mesh("GAXCLAWWHH0");
  b.Mesh("GAXCLAWWAH0");
  b.Object(4, 20, "GSHCLAWH_H0");
  b.Object(4, 21, "GSHCLAWA_H0");
  // Class 5: material scrollers (one per slot number, one without any), fire glows, the banner,
  // the lighthouse, sparkles.
  for (uint32_t m : {79u, 80u, 81u, 89u, 90u, 91u, 5u})
    b.Object(5, 20, "GSHMAT" + Num(static_cast<int>(m), 3) + "H0", {m});
  b.Mesh("G_FGLOWFIHA");
  b.Object(5, 21, "GSHFIREGLH0", {7});
  for (int k = 0; k < 4; ++k)
    b.Texture("T_TFINI__1" + Num(k, 1));
  b.Object(5, 22, "GSHBANNERH0", {4321});
  b.Object(5, 40, "GSHLIGHTHH0");
  for (int s = 50; s <= 53; ++s)
    b.Object(5, static_cast<uint16_t>(s), "GSHSPARKLH0");
  // Class 6: the fire texture cycler, the scrollers.
  for (int k = 0; k < 10; ++k)
    b.Texture("T_FFIRE_A2" + Num(k, 1));
  b.Object(6, 1, "GSHFIRECYH0");
  b.Object(6, 10, "GSHSCROL6H0", {0});
  b.Object(6, 12, "GSHSWITCHH0", {0});
  // Class 7: floater, strip floater, chain scroller (three levels), scroller, steam prop,
  // translucent prop.
  b.Object(7, 1, "GSHFLOATRH0");
  b.Object(7, 2, "GSHSTRIPFH0", {69});
  b.Mesh("GSHCHAIN_H2", {1});
  b.Mesh("GSHCHAIN_H1", {1}, "GSHCHAIN_H2");
  b.Object(7, 3, "GSHCHAIN_H0", {1}, "GSHCHAIN_H1");
  b.Object(7, 10, "GSHSCROL7H0", {0});
  b.Object(7, 20, "GSHSTEAMPH0");
  b.Anim("ASHSTEAMPH0", 40);
  b.Anim("ASHSTEAMPH1", 40);
  b.Object(7, 21, "GSHTRANSLH0");
  // Class 8: every spinner.
  for (int s = 1; s <= 24; ++s)
    b.Object(8, static_cast<uint16_t>(s), "GSHSPINNEH0");
  // Class 9: a member of every display group, the overlay prop.
  for (int s = 1; s <= 10; ++s)
    b.Object(9, static_cast<uint16_t>(s), "GSHGROUP_H0");
  b.Object(9, 15, "GSHOVERLAH0");
  // Class 10: every slide code.
  for (int s : {1, 2, 3, 6, 7, 8, 11, 12, 13, 16, 17, 18})
    b.Object(10, static_cast<uint16_t>(s), "GSHSLID" + Num(s, 2) + "H0");
  // Class 11: orbiting flyers (the flapping ones with their variants and animation), the
  // wheeling flock, flock lines, take-off flyers.
  for (int s : {1, 2, 3})
    b.Object(11, static_cast<uint16_t>(s), "GSHORBIT_H0");
  b.Mesh("GSHFLAP__H1");
  b.Anim("ASHFLAP__H0", 8);
  for (int s : {6, 7, 8})
    b.Object(11, static_cast<uint16_t>(s), "GSHFLAP__H0");
  for (char c = 'A'; c <= 'M'; ++c)
    b.Mesh(std::string("GSHFLOCK__") + c);
  b.Object(11, 11, "GSHFLOCK__A");
  b.Anim("ASHLINE___0", 14);
  for (int s = 16; s <= 20; ++s)
    b.Object(11, static_cast<uint16_t>(s), "GSHLINE___0");
  b.Mesh("GSHTAKE___1");
  b.Anim("ASHTAKE___0", 8);
  for (int s = 25; s <= 29; ++s)
    b.Object(11, static_cast<uint16_t>(s), "GSHTAKE___0");
  // Class 12: the animated kinds with their still and animated meshes, frame animations and
  // motion tracks, and the flip-books with their numbered meshes.
  for (int s : {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15})
  {
    const std::string base = "SHAN" + Num(s, 2) + "___";
    b.Mesh("G" + base + "1");
    b.Anim("A" + base + "0", 6);
    if (s >= 10)
      b.Anim("A" + base + "1", 12);
    b.Object(12, static_cast<uint16_t>(s), "G" + base + "0");
  }
  // A mesh whose animation has a single frame (a kind-1 start frame with nothing to stagger).
  b.Mesh("GSHONE____0");
  b.Anim("ASHONE____0", 1);
  const char letters[3] = {'A', 'B', 'C'};
  const int counts[3] = {30, 45, 60};
  for (int k = 0; k < 3; ++k)
  {
    for (int m = 1; m < counts[k]; ++m)
      b.Mesh(std::string("GSHFB") + letters[k] + "_" + Num(m, 2) + "H0");
    b.Object(12, static_cast<uint16_t>(20 + k), std::string("GSHFB") + letters[k] + "_00H0");
  }
  // Class 17: the late-drawn spinner, the neon sign, the late scroller, the no-depth prop.
  b.Object(17, 1, "GSHLATESPH0");
  for (int k = 0; k < 4; ++k)
    b.Texture("MZTNEONLT1" + Num(k, 1));
  b.Object(17, 2, "GSHNEON__H0");
  b.Mesh("GSHLATESCH1", {99});
  b.Anim("ASHLATESCH1", 10);
  b.Object(17, 3, "GSHLATESCH0", {99}, "GSHLATESCH1");
  b.Object(17, 4, "GSHNODEPTH0");
  // An id nothing handles.
  b.Object(3, 99, "GSHUNKNOWH0");
  return b;
}

const Builder& Built()
{
  static const Builder b = Build();
  return b;
}
} // namespace

const std::vector<Placed>& Objects()
{
  return Built().objects;
}

const std::vector<uint32_t>& Tripwires()
{
  static const std::vector<uint32_t> ids = {
      50,  51,  55,  56,  60,  61,  80,  81,  82,  85,  86,  87,  90,  95,  96,  97,  98,  110,
      111, 112, 113, 114, 115, 211, 212, 213, 214, 215, 216, 217, 120, 130, 131, 132, 133, 134,
      190, 191, 192, 193, 194, 195, 196, 197, 201, 202, 206, 200, 204, 203, 205, 198, 199};
  return ids;
}

std::vector<uint8_t> Animation(uint16_t frames)
{
  // header, one mesh record (id, frame offset, base transform), frames x 108-byte transforms
  const size_t records = 8 + 116;
  std::vector<uint8_t> d(records + 108 * static_cast<size_t>(frames), 0);
  Put16(d, 0, frames);
  Put16(d, 2, 1);
  Put32(d, 8, 0);
  Put32(d, 12, static_cast<uint32_t>(records));
  // A transform record: rotation about Y by yaw (columns), translation, exact inverse, scale 1,
  // general kind.
  auto transform = [&d](size_t at, float x, float y, float z, int32_t yaw)
  {
    const float a = static_cast<float>(yaw) * 6.2831853f / 65536.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float rot[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    const float inv[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    const float t[3] = {x, y, z};
    for (int i = 0; i < 9; ++i)
    {
      PutF(d, at + 4 * static_cast<size_t>(i), rot[i]);
      PutF(d, at + 48 + 4 * static_cast<size_t>(i), inv[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
      PutF(d, at + 36 + 4 * static_cast<size_t>(i), t[i]);
      PutF(d, at + 84 + 4 * static_cast<size_t>(i),
           -(inv[i] * t[0] + inv[3 + i] * t[1] + inv[6 + i] * t[2]));
    }
    PutF(d, at + 96, 1.0f);
    PutF(d, at + 100, 1.0f);
    Put32(d, at + 104, 0);
  };
  transform(16, 0, 0, 0, 0);
  for (uint16_t f = 0; f < frames; ++f)
    transform(records + 108 * static_cast<size_t>(f), static_cast<float>(f),
              2.0f * static_cast<float>(f), -static_cast<float>(f), f * 0x400);
  return d;
}

namespace
{
// Past the objects the course holds its water: a sector of every water type, one whose edges
// are both waterfall edges, a staircase of waterfall edges of every kind (plain, no mist, wide,
// wide without mist; then one with no waterfall object, at the foot of a flume), flumes down and
// up, and two waterfalls of the track's own records (one not drawn, one silent).
void AddWater(boattrack::Course* c)
{
  // From line WATER_SECTOR on, 200 apart: the water type of the sector
  // leaving the line, the heights arriving and leaving it (a fall where they differ) and the
  // waterfall flags of the edge arriving at it.
  const struct
  {
    int32_t type;
    float in, out;
    uint32_t fall;
  } water[] = {
      {2, 0, 0, 0},                           // standing ripples
      {3, 0, 0, 0},                           // swell
      {4, 0, 0, 0},                           // chop
      {1, 0, 0, 0},                           // both edges waterfall edges, no drop
      {0, 0, 0, 0},       {0, 0, -20, 0},     // a plain fall
      {3, -20, -40, 2},                       // no mist
      {4, -40, -60, 4},                       // wide
      {0, -60, -80, 6},                       // wide without mist
      {0, -80, -80, 0},                       // a flume down 10 ...
      {0, -90, -100, 1},                      // ... ending in a fall with no waterfall object
      {0, -100, -100, 0},                     // a flume down 20
      {0, -120, -120, 0}, {0, -120, -120, 0}, // a flume up 10
      {0, -110, -110, 0}, {0, -110, -110, 0},
  };
  const boattrack::CrossLine base = c->lines.back();
  for (size_t k = 0; k < std::size(water); ++k)
  {
    boattrack::CrossLine l = base;
    l.z = 200.0f * static_cast<float>(WATER_SECTOR + static_cast<int>(k));
    l.waterType = water[k].type;
    l.heightIn = water[k].in;
    l.heightOut = water[k].out;
    l.waterfallFlags = water[k].fall;
    c->lines.push_back(l);
  }
  // The track's own waterfalls (flags: bit 0 not drawn, bit 3 silent) falling 30 into the flat
  // sector between the flumes from either bank, facing across the course.
  const boattrack::CrossLine& flat = c->lines[static_cast<size_t>(WATER_SECTOR + 12)];
  const float h = flat.heightOut;
  c->waterfalls.push_back({{-250.0f, h + 30.0f, flat.z + 60.0f}, {1, 0, 0}, 80, 30, 0x1});
  c->waterfalls.push_back({{250.0f, h + 30.0f, flat.z + 140.0f}, {-1, 0, 0}, 80, 30, 0x8});
}
} // namespace

boattrack::Course Course()
{
  boattrack::Course c;
  c.name = TRACK_NAME;
  const std::vector<Placed>& obs = Objects();
  const std::vector<uint32_t>& wires = Tripwires();
  // The objects' straight, then the water from line WATER_SECTOR on.
  for (int i = 0; i < WATER_SECTOR; ++i)
  {
    boattrack::CrossLine l;
    l.z = 200.0f * static_cast<float>(i);
    l.width = 600;
    c.lines.push_back(l);
  }
  AddWater(&c);
  // Four ids a line from line 2 on.
  for (size_t k = 0; k < wires.size(); ++k)
    c.lines[2 + k / 4].tripwires[k % 4] = wires[k];
  // The objects in two rows beside the racing line, 60 apart along the course.
  for (size_t k = 0; k < obs.size(); ++k)
  {
    r2build::TrackObject o;
    o.position[0] = (k & 1) ? 150.0f : -150.0f;
    o.position[1] = 10.0f;
    o.position[2] = 100.0f + 30.0f * static_cast<float>(k);
    o.obClass = obs[k].obClass;
    o.obSubtype = obs[k].obSubtype;
    o.mesh = obs[k].mesh;
    o.flags = 0;
    c.objects.push_back(o);
  }
  return c;
}

std::vector<r2build::Entry> Entries()
{
  const Builder& b = Built();
  std::vector<r2build::Entry> out = {boattrack::TrackEntry(Course())};
  for (const auto* group : {&b.meshes, &b.anims, &b.textures})
    for (const auto& [name, e] : *group)
      out.push_back(e);
  // The water's frames and waterfall textures under the showcase's letters, and the spray's.
  for (r2build::Entry& e : boatassets::WaterEntries(WATER_LETTERS[0], WATER_LETTERS[1]))
    out.push_back(std::move(e));
  out.push_back(boatassets::SprayTextureEntry());
  return out;
}
} // namespace showcase
