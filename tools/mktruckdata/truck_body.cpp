// truck_body.cpp -- the trucks' bodies, levels, animation data and textures.
#include "tools/mktruckdata/truck_body.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tools/mktruckdata/truck_assets.h"
#include "tools/mktruckdata/truck_world.h"

namespace truckbody
{
namespace
{
void Put32(r2build::Bytes& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(r2build::Bytes& b, int16_t v)
{
  const auto u = static_cast<uint16_t>(v);
  b.push_back(static_cast<uint8_t>(u));
  b.push_back(static_cast<uint8_t>(u >> 8));
}

uint32_t Bits(float f)
{
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

void PutKey(r2build::Bytes& b, const Key& k)
{
  Put16(b, k.first);
  Put16(b, k.end);
  for (float f : k.base)
    Put32(b, Bits(f));
  for (float f : k.rate)
    Put32(b, Bits(f));
}

std::string Upper(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr char LETTERS[] = "PHMLX";

// The roster's names the bodies need (truck/sim's roster holds them as the game reads them).
const char* const SECOND_BODIES[16] = {"xtanewravp0", "xtaoutlawp0", "xtagenerap0", "xtathrashp0",
                                       "xta_sptoyp0", "xta__sub_p0", "xtachieftp0", "XTA_semi_p0",
                                       "XTAprzza_p0", "XTAimprzzp0", "XTA_bug__p0", "XTAbugcarp0",
                                       "XTAKODIAKP0", "XTAPATROTP0", "XTABRIGADP0", "XTA_rall1P0"};
const char* const SHADOWS[16] = {"tvvnrshad00", "tvvoutshd00", "tvvgenshd00", "tvvthrshd00",
                                 "tvvspshad00", "tvvsub_sh00", "tvvchfshd00", "tvvsemi_s00",
                                 "tvvimprsh00", "tvvimprsh00", "tvvbgshad00", "tvvbcshad00",
                                 "TVVKODSHD00", "TVVPATSHD00", "TVVBRGSHD00", "TVVRCSHAD00"};
const char* const TYRES[16] = {"TVVTIRMONB0", "TVVTIRMONB0", "TVVTIRMONB0", "TVVTIRMONB0",
                               "TVVTIRMONB0", "TVV_TIRE_B0", "TVVTIRMONB0", "TVVDTIRE_B0",
                               "TVVITIRE_B0", "TVVTIRMONB0", "TVVTIRMONB0", "TVVTIRMONB0",
                               "TVVTIRMONB0", "TVVTIRMONB0", "TVVTIRMONB0", "TVVITIRE_B0"};

// The second tyre texture: the first's letter moved on by ten, frame '1'.
std::string SecondTyre(const std::string& first)
{
  std::string s = first;
  s[9] = static_cast<char>(s[9] + 10);
  s[10] = '1';
  return s;
}

// The lower levels lose the arms, then the axles.
bool HasArms(int level)
{
  return level < 3;
}
} // namespace

r2build::Bytes AnimData(const std::vector<Part>& parts, const std::vector<Track>& tracks)
{
  r2build::Bytes b;
  Put32(b, static_cast<uint32_t>(parts.size()));
  for (const Part& p : parts)
  {
    Put16(b, p.id);
    Put16(b, 32);
    Put32(b, 0); // the mesh part index, filled at load
    for (float f : p.pivot)
      Put32(b, Bits(f));
    Put32(b, Bits(p.radius));
    Put32(b, Bits(p.lateral));
    Put32(b, static_cast<uint32_t>(p.pieces));
  }
  Put32(b, static_cast<uint32_t>(tracks.size()));
  for (const Track& t : tracks)
  {
    Put32(b, static_cast<uint32_t>(t.moves.size()));
    Put32(b, static_cast<uint32_t>(t.turns.size()));
    Put32(b, t.part);
    Put32(b, 0);
    Put32(b, 0);
    for (const Key& k : t.moves)
      PutKey(b, k);
    for (const Key& k : t.turns)
      PutKey(b, k);
  }
  return b;
}

int Levels(int truck)
{
  return truck == 0 ? 5 : 2;
}

std::vector<uint32_t> MudBlock(const truckmesh::MeshSpec& m, size_t part)
{
  std::vector<uint32_t> words;
  const truckmesh::PartSpec& p = m.parts[part];
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const truckmesh::GroupSpec& g : p.groups)
    for (const truckmesh::Triangle& t : g.triangles)
      for (const auto& c : t)
      {
        const truckmesh::Position& v = m.positions[c[0]];
        const float q[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
          lo[i] = std::min(lo[i], q[i]), hi[i] = std::max(hi[i], q[i]);
      }
  for (const truckmesh::GroupSpec& g : p.groups)
    for (const truckmesh::Triangle& t : g.triangles)
    {
      const truckmesh::Position* v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = &m.positions[t[c][0]];
      const bool down = v[0]->y == lo[1] && v[1]->y == lo[1] && v[2]->y == lo[1];
      float st[6];
      for (int c = 0; c < 3; ++c)
      {
        // Mud splashes from below: along the body for s, up its sides for t.
        st[c] = (v[c]->z - lo[2]) / (hi[2] - lo[2]);
        st[3 + c] =
            (v[c]->y - lo[1]) / (hi[1] - lo[1]) + 0.5f * (v[c]->x - lo[0]) / (hi[0] - lo[0]);
      }
      if (down)
        st[0] = 3.4028235e38f;
      for (float f : st)
        words.push_back(Bits(f));
    }
  std::vector<uint32_t> out = {1, 0x2000u | (static_cast<uint32_t>(words.size()) << 16)};
  out.insert(out.end(), words.begin(), words.end());
  return out;
}

int CollisionOf(int truck)
{
  return truck % 3;
}

int Schemes(int truck)
{
  return truck >= 12 ? 4 : 1;
}

truckmesh::MeshSpec Level(int truck, int level, const std::string& nextLevel, int scheme)
{
  using truckmesh::MaterialSpec;
  MaterialSpec tyre;
  tyre.texture = TYRES[truck];
  MaterialSpec metal;
  metal.mode = 0;
  metal.color[0] = metal.color[1] = metal.color[2] = 0.35f;
  MaterialSpec paint;
  paint.mode = 0;
  // A colour per truck (blue, green, red), its schemes' turned round.
  const float colour[3] = {0.2f + 0.05f * static_cast<float>(truck % 4),
                           0.3f + 0.04f * static_cast<float>(truck % 5),
                           0.9f - 0.04f * static_cast<float>(truck)};
  for (int c = 0; c < 3; ++c)
    paint.color[c] = colour[(c + scheme) % 3];
  std::vector<truckmesh::MeshSpec> pieces;
  std::vector<uint16_t> ids;
  for (int k = 0; k < 4; ++k)
  {
    const Wheel& w = WHEELS[k];
    pieces.push_back(truckmesh::Box(w.x, 0, w.z, w.halfWidth, w.radius, w.radius, 1, tyre));
    ids.push_back(static_cast<uint16_t>(100 * k));
  }
  for (int k = 0; HasArms(level) && k < 4; ++k)
  {
    const Wheel& w = WHEELS[k];
    const float x = w.x < 0 ? w.x + 1.6f : w.x - 1.6f;
    pieces.push_back(truckmesh::Box(x, 0.6f, w.z, 0.8f, 0.15f, 0.3f, 1, metal));
    ids.push_back(static_cast<uint16_t>(100 * k + 1));
  }
  pieces.push_back(truckmesh::Box(0, 0, WHEELS[0].z, 3.2f, 0.25f, 0.25f, 1, metal));
  ids.push_back(400);
  pieces.push_back(truckmesh::Box(0, 0, WHEELS[3].z, 3.2f, 0.25f, 0.25f, 1, metal));
  ids.push_back(500);
  pieces.push_back(truckmesh::Box(0, 2.6f, 0.5f, 3.4f, 1.4f, 8.5f, 1, paint));
  ids.push_back(5096);
  // Mudguards over the front wheels, clear of them at full compression: the mud a front wheel
  // throws up and back lands on their undersides, which the box alone never offers. They stay
  // inside the wheels' and body's extent, so the physics' box taken from the mesh is unchanged.
  for (int k = 0; k < 2; ++k)
  {
    const Wheel& w = WHEELS[k];
    const float x = w.x < 0 ? -4.05f : 4.05f;
    pieces.push_back(truckmesh::Box(x, 2.8f, 6.25f, 0.65f, 0.2f, 2.75f, 1, paint));
    ids.push_back(5096);
  }
  truckmesh::MeshSpec m = truckmesh::Join(pieces, ids);
  // The guards are of the painted body's part, so they take its mud.
  for (size_t k = m.parts.size() - 1; k > 0 && m.parts[k - 1].id == 5096; --k)
  {
    auto& body = m.parts[k - 1].groups;
    body.insert(body.end(), m.parts[k].groups.begin(), m.parts[k].groups.end());
    m.parts.erase(m.parts.begin() + static_cast<std::ptrdiff_t>(k));
  }
  m.extraData = MudBlock(m, m.parts.size() - 1);
  // Two headlights at the front of the body and two brake lamps (blue, green, red) at its back:
  // the lamps the racer's glows drive.
  for (float x : {-2.4f, 2.4f})
  {
    m.lights.push_back(
        {{0, 0, 1}, {0.9f, 0.95f, 1.0f}, {x, 2.8f, 9.0f}, 0.8f, 60.0f, 100, 0, 0, 5096});
    m.lights.push_back(
        {{0, 0, -1}, {0.1f, 0.1f, 1.0f}, {x, 2.8f, -8.0f}, 0.6f, 12.0f, 200, 0, 0, 5096});
  }
  static const float LOD[5] = {60, 120, 200, 300, 0};
  m.lodDistance2 = LOD[level] * LOD[level];
  m.nextLevel = nextLevel;
  return m;
}

// A wreck: the body burnt dark and crumpled low over two bare axles, its wheels gone but the
// two rear ones; no lights. One per paint scheme, as the racers' colour characters name them.
truckmesh::MeshSpec Wreck(int truck, int scheme)
{
  using truckmesh::MaterialSpec;
  MaterialSpec tyre;
  tyre.texture = TYRES[truck];
  MaterialSpec soot;
  soot.mode = 0;
  soot.color[0] = soot.color[1] = soot.color[2] = 0.12f;
  MaterialSpec burnt;
  burnt.mode = 0;
  burnt.color[0] = 0.22f + 0.03f * static_cast<float>(scheme);
  burnt.color[1] = 0.15f;
  burnt.color[2] = 0.1f;
  std::vector<truckmesh::MeshSpec> pieces;
  std::vector<uint16_t> ids;
  for (int k = 2; k < 4; ++k)
  {
    const Wheel& w = WHEELS[k];
    pieces.push_back(truckmesh::Box(w.x, 0, w.z, w.halfWidth, w.radius, w.radius, 1, tyre));
    ids.push_back(static_cast<uint16_t>(100 * k));
  }
  pieces.push_back(truckmesh::Box(0, 0, WHEELS[0].z, 3.2f, 0.25f, 0.25f, 1, soot));
  ids.push_back(400);
  pieces.push_back(truckmesh::Box(0, 0, WHEELS[3].z, 3.2f, 0.25f, 0.25f, 1, soot));
  ids.push_back(500);
  pieces.push_back(truckmesh::Box(0, 1.6f, 0.5f, 3.6f, 0.9f, 8.2f, 1, burnt));
  ids.push_back(5096);
  pieces.push_back(truckmesh::Box(0.6f, 2.7f, -1.5f, 2.4f, 0.4f, 3.0f, 1, soot));
  ids.push_back(5097);
  truckmesh::MeshSpec m = truckmesh::Join(pieces, ids);
  m.lodDistance2 = 0;
  return m;
}

r2build::Bytes LevelAnimData(int level)
{
  std::vector<Part> parts;
  std::vector<Track> tracks;
  // Frames 0-99 compress (the wheel rises), 100-199 extend; the last frame of each holds the
  // full travel exactly.
  const auto travel = [](float share)
  {
    const float up = COMPRESS * share, down = -EXTEND * share;
    return std::vector<Key>{{0, 99, {0, 0, 0}, {0, up / 99.0f, 0}},
                            {99, 100, {0, up, 0}, {0, 0, 0}},
                            {100, 199, {0, 0, 0}, {0, down / 99.0f, 0}},
                            {199, 200, {0, down, 0}, {0, 0, 0}}};
  };
  const std::vector<Key> still = {{0, 200, {0, 0, 0}, {0, 0, 0}}};
  for (int k = 0; k < 4; ++k)
  {
    const Wheel& w = WHEELS[k];
    const float lateral = w.x < 0 ? -w.halfWidth : w.halfWidth;
    parts.push_back({static_cast<int16_t>(100 * k),
                     {w.x - lateral, 0, w.z},
                     w.radius,
                     lateral,
                     HasArms(level) ? 1 : 0});
    tracks.push_back({static_cast<uint32_t>(100 * k), travel(1.0f), still});
    if (HasArms(level))
    {
      const float x = w.x < 0 ? w.x + 1.6f : w.x - 1.6f;
      parts.push_back({static_cast<int16_t>(100 * k + 1), {x, 0.6f, w.z}, 0, 0, 0});
      tracks.push_back({static_cast<uint32_t>(100 * k + 1), travel(0.5f), still});
    }
  }
  parts.push_back({400, {0, 0, WHEELS[0].z}, 0, 0, 0});
  tracks.push_back({400, still, still});
  parts.push_back({500, {0, 0, WHEELS[3].z}, 0, 0, 0});
  tracks.push_back({500, still, still});
  parts.push_back({5096, {0, 0, 0}, 0, 0, 0});
  return AnimData(parts, tracks);
}

void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* pictures)
{
  for (int t = 0; t < 16; ++t)
  {
    const std::string body = Upper(truckassets::BODY_MESHES[t]);
    const int levels = Levels(t);
    // A paint scheme s above 0 names its first two levels with the digit s at character 10;
    // the lower levels are the scheme's alike.
    const auto name = [&body](int level, int scheme)
    {
      std::string n = body;
      n[9] = LETTERS[level];
      if (scheme > 0 && level < 2)
        n[10] = static_cast<char>('0' + scheme);
      return n;
    };
    // Collision: a truck of CollisionOf 1 takes its body's from a collision source object (the
    // body's name with 'C' at character 2), one of 2 carries its own, the rest have none.
    for (int s = 0; s < Schemes(t); ++s)
      for (int l = 0; l < levels && (s == 0 || l < 2); ++l)
      {
        const std::string next = l + 1 < levels ? name(l + 1, s) : "";
        truckmesh::MeshSpec m = Level(t, l, next, s);
        if (l == 0 && CollisionOf(t) == 2)
          m.collisionClass = 0;
        world->push_back(truckmesh::MeshEntry(name(l, s), m));
      }
    if (CollisionOf(t) == 1)
    {
      truckmesh::MeshSpec m = Level(t, 0, "");
      m.collisionClass = 0;
      std::string source = name(0, 0);
      source[2] = 'C';
      world->push_back(truckmesh::MeshEntry(source, m));
    }
    for (int s = 0; s < 4; ++s)
    {
      std::string wreck = body;
      wreck[9] = 'D';
      wreck[10] = static_cast<char>('0' + s);
      world->push_back(truckmesh::MeshEntry(wreck, Wreck(t, s)));
    }
    for (int l = 0; l < levels; ++l)
    {
      std::string data = Upper(SECOND_BODIES[t]);
      data[9] = LETTERS[l];
      world->push_back({data, LevelAnimData(l), {}});
    }
  }
  // The parts a crash sheds (named upper-cased as every entry is), small (the game draws them at
  // 2.75 times): a fan blade, four gear wheels, a flywheel, a long and a short shock absorber and
  // a muffler.
  {
    // Textured: a mesh with no texture at all, loaded, corrupts the collision pass's records.
    truckmesh::MaterialSpec metal;
    metal.texture = "TVV___MUD20";
    metal.mode = 0;
    metal.color[0] = metal.color[1] = metal.color[2] = 0.45f;
    truckmesh::MaterialSpec rust;
    rust.texture = "TVV___MUD20";
    rust.mode = 0;
    rust.color[0] = 0.45f, rust.color[1] = 0.25f, rust.color[2] = 0.12f;
    const struct
    {
      const char* name;
      float hx, hy, hz;
      bool rusty;
    } parts[] = {
        {"GVXFANBLDHo", 0.9f, 0.05f, 0.2f, false}, {"GVXGERWLAHo", 0.4f, 0.4f, 0.1f, false},
        {"GVXFLYWHLHo", 0.6f, 0.6f, 0.15f, true},  {"GVXGERWLBHo", 0.3f, 0.3f, 0.1f, false},
        {"GVXLNGSHKHo", 0.12f, 0.12f, 0.9f, true}, {"GVXGERWLCHo", 0.35f, 0.35f, 0.08f, true},
        {"GVXMUFFLRHo", 0.25f, 0.25f, 0.7f, true}, {"GVXGERWLDHo", 0.25f, 0.25f, 0.08f, false},
        {"GVXSHTSHKHo", 0.1f, 0.1f, 0.5f, false}};
    for (const auto& p : parts)
      world->push_back(truckmesh::MeshEntry(
          Upper(p.name),
          truckmesh::Join({truckmesh::Box(0, 0, 0, p.hx, p.hy, p.hz, 1, p.rusty ? rust : metal)},
                          {5096})));
  }
  // Textures: each name once, however many trucks share it.
  std::vector<std::string> textures = {"TVV___MUD20"};
  for (int t = 0; t < 16; ++t)
    for (const std::string& n : {Upper(SHADOWS[t]), Upper(TYRES[t]), SecondTyre(Upper(TYRES[t]))})
      if (std::find(textures.begin(), textures.end(), n) == textures.end())
        textures.push_back(n);
  uint32_t seed = 40;
  for (const std::string& n : textures)
    world->push_back(n == "TVV___MUD20" ? truckworld::EarthTextureEntry(n, 64, 64, seed++, pictures)
                                        : truckworld::TextureEntry(n, 64, 64, 0, seed++, pictures));
}
} // namespace truckbody
