// truck_world.cpp -- the truck racer's world files and demo world.
#include "tools/mktruckdata/truck_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkrecord/record_text.h"
#include "tools/mktruckdata/truck_assets.h"
#include "tools/mktruckdata/truck_body.h"
#include "tools/mktruckdata/truck_figure.h"
#include "tools/mktruckdata/truck_font.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "tools/mktruckdata/truck_sound.h"
#include "tools/mktruckphys/truck_phys.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/r2patch.h"

namespace truckworld
{
namespace
{
void Put32(Bytes& b, size_t at, uint32_t v)
{
  std::memcpy(&b[at], &v, 4);
}

bool IsTexture(const Entry& e)
{
  return !e.name.empty() &&
         (e.name[0] == 'T' || e.name[0] == 'M' || e.name[0] == 't' || e.name[0] == 'm');
}

Entry Record(const std::string& name, const std::string& text)
{
  std::string error;
  Entry e;
  e.name = name;
  e.data = mkrecord::Parse(text, &error);
  return e;
}
} // namespace

namespace
{
Entry TextureOf(const std::string& name, const r2build::Texture& t, uint32_t paletteWords,
                std::vector<mkgdf::Input>* pictures)
{
  Entry full{name, r2build::TextureData(t), {}};
  if (pictures)
  {
    std::string error;
    for (const auto& [file, bytes] : r2build::TpsFiles({full}, &error))
      pictures->push_back({"ps2data\\textures\\" + file, bytes});
  }
  Entry e{name, Bytes(full.data.begin(), full.data.begin() + 36 + 4 * paletteWords), {}};
  return e;
}
} // namespace

Entry TextureEntry(const std::string& name, uint32_t width, uint32_t height, uint32_t paletteWords,
                   uint32_t seed, std::vector<mkgdf::Input>* pictures)
{
  return TextureOf(name,
                   r2build::PatternTexture(width, height, paletteWords ? 1 : 4, paletteWords, seed),
                   paletteWords, pictures);
}

Entry EarthTextureEntry(const std::string& name, uint32_t width, uint32_t height, uint32_t seed,
                        std::vector<mkgdf::Input>* pictures)
{
  r2build::Texture t = r2build::PatternTexture(width, height, 4, 0, seed);
  // The pattern's first byte of each pixel shades one brown (red, green, blue, then alpha).
  for (size_t i = 0; i + 3 < t.pixels.size(); i += 4)
  {
    const uint32_t shade = 150u + t.pixels[i] * 105u / 255u;
    t.pixels[i] = static_cast<uint8_t>(118u * shade / 255u);
    t.pixels[i + 1] = static_cast<uint8_t>(82u * shade / 255u);
    t.pixels[i + 2] = static_cast<uint8_t>(48u * shade / 255u);
    t.pixels[i + 3] = 0xFF;
  }
  return TextureOf(name, t, 0, pictures);
}

namespace
{
// A particle frame: a translucent picture (RGBA as 0xAABBGGRR) and the entry describing it.
template <typename Fn>
Entry ParticleTexture(const std::string& name, uint32_t size, Fn colour,
                      std::vector<mkgdf::Input>* pictures)
{
  r2build::Texture t;
  t.width = t.height = size;
  t.pixels.resize(size_t{size} * size * 4);
  if (pictures)
  {
    pictools::Picture p{size, size, std::vector<uint32_t>(size_t{size} * size)};
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x)
        p.pixels[size_t{y} * size + x] = colour(x, y);
    std::vector<uint8_t> bytes;
    std::string error;
    if (pictools::MakeTps(p, false, false, true, &bytes, &error))
      pictures->push_back({"ps2data\\textures\\" + name + ".tps", bytes});
  }
  const Bytes full = r2build::TextureData(t);
  return Entry{name, Bytes(full.begin(), full.begin() + 36), {}};
}

// A round puff of the colour (0xBBGGRR), alpha falling from `core` at the middle to 0 at the
// rim; `grain` roughens it by frame.
Entry Puff(const std::string& name, uint32_t rgb, uint32_t core, uint32_t grain,
           std::vector<mkgdf::Input>* pictures)
{
  return ParticleTexture(
      name, 32,
      [=](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float r2 = dx * dx + dy * dy;
        if (r2 >= 1.0f)
          return rgb;
        const uint32_t noise = ((x * 7 + y * 13 + grain * 5) % 9) * grain;
        const float a = static_cast<float>(core) * (1.0f - r2);
        const uint32_t alpha =
            static_cast<uint32_t>(a) > noise ? static_cast<uint32_t>(a) - noise : 0;
        return alpha << 24 | rgb;
      },
      pictures);
}
} // namespace

Bytes AnimData(const std::vector<AnimTrack>& tracks)
{
  Bytes b;
  auto word = [&b](uint32_t w)
  {
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<uint8_t>(w >> (8 * k)));
  };
  auto real = [&word](float f)
  {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    word(w);
  };
  auto halves = [&word](int16_t a, int16_t c)
  { word(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(c)) << 16); };
  word(static_cast<uint32_t>(tracks.size()));
  for (size_t i = 0; i < tracks.size(); ++i)
  {
    halves(static_cast<int16_t>(i), 8);
    word(tracks[i].part);
  }
  word(static_cast<uint32_t>(tracks.size()));
  for (const AnimTrack& t : tracks)
  {
    word(static_cast<uint32_t>(t.moves.size()));
    word(static_cast<uint32_t>(t.turns.size()));
    word(t.part);
    word(0), word(0);
    for (const AnimKeyT& k : t.moves)
    {
      halves(k.first, k.end);
      for (float f : k.value)
        real(f);
      for (float f : k.change)
        real(f);
    }
    for (const AnimKeyR& k : t.turns)
    {
      halves(k.frame, k.next);
      for (float f : k.angles)
        real(f);
      word(0), word(0), word(0);
    }
  }
  return b;
}

std::vector<mkgdf::Input> LoadingPictures()
{
  std::vector<mkgdf::Input> out;
  std::vector<mkgdf::Input>* pictures = &out;
  auto picture = [](uint32_t w, uint32_t h, auto colour)
  {
    pictools::Picture p{w, h, std::vector<uint32_t>(size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        p.pixels[size_t{y} * w + x] = colour(x, y);
    return p;
  };
  // The loading screens' pictures (".x16", 16-bit): the boot background, stretched to the
  // screen; the studio logo and the press-start bar, their clear pixels transparent.
  auto x16 = [pictures](const std::string& name, const pictools::Picture& p, bool alpha) {
    pictures->push_back({"ps2data\\loading\\" + name + ".x16", pictools::MakeX16(p, alpha)});
  };
  x16("klvrn_default",
      picture(320, 224,
              [](uint32_t x, uint32_t y)
              {
                // Dusk over a quarry: a sky darkening upwards over a dark ridge.
                const uint32_t ridge = 150 + (x * 7 % 23) + (x / 40 % 2) * 12;
                if (y > ridge)
                  return 0xFF102030u + ((y - ridge) / 8 << 8);
                return 0xFF000000u | (60 + y / 2) << 16 | (40 + y / 3) << 8 | (120 + y / 3);
              }),
      false);
  x16("vxlogo00",
      picture(96, 48,
              [](uint32_t x, uint32_t y)
              {
                const int dx = static_cast<int>(x) - 48, dy = static_cast<int>(y) - 24;
                const bool ring = dx * dx / 4 + dy * dy < 500 && dx * dx / 4 + dy * dy > 300;
                const bool bar = y > 20 && y < 28 && x > 16 && x < 80;
                return ring || bar ? 0xFF30C0F0u : 0x00000000u;
              }),
      true);
  x16("pressstart",
      picture(224, 24,
              [](uint32_t x, uint32_t y)
              {
                const bool edge = y < 2 || y > 21 || x < 2 || x > 221;
                const bool letters = y > 6 && y < 18 && x % 14 < 9 && x > 14 && x < 210;
                return edge || letters ? 0xFFF0F0F0u : 0x00000000u;
              }),
      true);
  return out;
}

void MainPictures(std::vector<mkgdf::Input>* pictures)
{
  // RGBA as 0xAABBGGRR.
  auto picture = [](uint32_t w, uint32_t h, auto colour)
  {
    pictools::Picture p{w, h, std::vector<uint32_t>(size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        p.pixels[size_t{y} * w + x] = colour(x, y);
    return p;
  };
  auto add = [pictures](const std::string& name, const pictools::Picture& p, bool translucent)
  {
    std::vector<uint8_t> bytes;
    std::string error;
    if (pictools::MakeTps(p, false, false, translucent, &bytes, &error))
      pictures->push_back({"ps2data\\textures\\" + name + ".tps", bytes});
  };
  add("WHITE000000", picture(16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }), false);
  // The texture manager's placeholder "tdummyTex10" is loaded by name as every texture is: its
  // picture, opaque red at the port table's smallest size. A load that finds no file reads
  // nothing, which a replayed loading order cannot tell from a file that is there.
  add("tdummyTex10", picture(8, 8, [](uint32_t, uint32_t) { return 0xFF0000FFu; }), false);
  // The selection bar: a soft amber band, fading at its ends.
  add("opbar",
      picture(256, 64,
              [](uint32_t x, uint32_t y)
              {
                const uint32_t edge = x < 32 ? x * 8 : (x > 223 ? (255 - x) * 8 : 255);
                const uint32_t glow = 160 + (y < 32 ? y : 63 - y) * 3;
                return (edge * glow / 255) << 24 | 0x0020A0E0u;
              }),
      true);
  // The two controller layouts: a pad body with its buttons, the second with the sticks lit.
  for (int choice = 1; choice <= 2; ++choice)
    add("padklvrn_vx" + std::to_string(choice),
        picture(256, 128,
                [choice](uint32_t x, uint32_t y)
                {
                  const int dx = static_cast<int>(x) - 128, dy = static_cast<int>(y) - 64;
                  const bool body = dx * dx / 16 + dy * dy < 2600;
                  const bool button = (x - 180) * (x - 180) + (y - 52) * (y - 52) < 90;
                  const bool stick = (x - 96) * (x - 96) + (y - 84) * (y - 84) < 160;
                  if (button)
                    return 0xFF3030E0u;
                  if (stick)
                    return choice == 2 ? 0xFF30E0E0u : 0xFF404040u;
                  return body ? 0xFF707070u : 0x00000000u;
                }),
        true);
  // The pause menu's selection marker and its backdrop.
  add("PAUSESELECT",
      picture(64, 32,
              [](uint32_t x, uint32_t y)
              {
                const uint32_t a = x < 8 || x > 55 ? 0 : 255 - (y < 16 ? 16 - y : y - 15) * 12;
                return a << 24 | 0x0040C0F0u;
              }),
      true);
  add("PAUSE_BACK0",
      picture(128, 128,
              [](uint32_t x, uint32_t y) { return 0xC0000000u | ((x + y) / 8) << 16 | 0x2010u; }),
      true);
  // The pause panel: a dark blue plate with a light rim.
  add("pgtex",
      picture(256, 256,
              [](uint32_t x, uint32_t y)
              {
                const bool rim = x < 6 || y < 6 || x > 249 || y > 249;
                return rim ? 0xFFE0C090u : 0xFF402010u + ((y / 8) << 16);
              }),
      false);
}

void OptionPictures(std::vector<mkgdf::Input>* pictures)
{
  // RGBA as 0xAABBGGRR.
  auto picture = [](uint32_t w, uint32_t h, auto colour)
  {
    pictools::Picture p{w, h, std::vector<uint32_t>(size_t{w} * h)};
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        p.pixels[size_t{y} * w + x] = colour(x, y);
    return p;
  };
  auto add = [pictures](const std::string& name, const pictools::Picture& p, bool translucent)
  {
    std::vector<uint8_t> bytes;
    std::string error;
    if (pictools::MakeTps(p, false, false, translucent, &bytes, &error))
      pictures->push_back({"ps2data\\textures\\" + name + ".tps", bytes});
  };
  // A panel: a rounded translucent plate with a lighter rim, its inner colour given.
  auto panel = [&picture](uint32_t inner)
  {
    return picture(128, 128,
                   [inner](uint32_t x, uint32_t y)
                   {
                     const int dx = std::max(0, std::abs(static_cast<int>(x) - 64) - 52);
                     const int dy = std::max(0, std::abs(static_cast<int>(y) - 64) - 52);
                     const int d = dx * dx + dy * dy;
                     if (d > 121)
                       return 0x00000000u;
                     return d > 64 ? 0xE0A0C0D0u : inner;
                   });
  };
  // A triangle pointing right, left or down; the drawing mirrors it for the other way.
  enum class Points
  {
    RIGHT,
    LEFT,
    DOWN
  };
  auto arrow = [&picture](uint32_t colour, Points points)
  {
    return picture(
        16, 16,
        [colour, points](uint32_t x, uint32_t y)
        {
          const uint32_t along = points == Points::DOWN ? y : points == Points::LEFT ? 15 - x : x;
          const uint32_t across = points == Points::DOWN ? x : y;
          const uint32_t half = 8 - along / 2;
          return across + half >= 8 && across < 8 + half && along < 15 ? colour : 0x00000000u;
        });
  };
  add("opback", panel(0xA0502810u), true);
  add("oparrow", arrow(0xFF40C0F0u, Points::LEFT), true);
  // The menu's background: dusty orange light drifting over a dark road, 31 frames a loop.
  for (uint32_t frame = 0; frame < 31; ++frame)
  {
    char name[16];
    std::snprintf(name, sizeof name, "op\\back00%02u", frame);
    add(name,
        picture(64, 64,
                [frame](uint32_t x, uint32_t y)
                {
                  const uint32_t wave = (x * 4 + y * 2 + frame * 8) % 64;
                  const uint32_t glow = wave < 32 ? wave / 8 : (63 - wave) / 8;
                  return 0xFF000000u | (0x10 + y / 8) << 16 | (0x18 + y / 4 + glow) << 8 |
                         (0x30 + y / 3 + glow);
                }),
        false);
  }
  // The bonus viewer: its two panels, tab buttons, selection frame, scroll parts and hint bar.
  add("history", panel(0xB0402818u), true);
  add("galley", panel(0xB0483020u), true);
  for (const char* name : {"l1", "r1"})
    add(name,
        picture(32, 16,
                [name](uint32_t x, uint32_t y)
                {
                  const bool edge = x == 0 || y == 0 || x == 31 || y == 15;
                  const bool mark =
                      y > 4 && y < 11 && (name[0] == 'l' ? x > 8 && x < 12 : x > 20 && x < 24);
                  return edge || mark ? 0xFFF0F0F0u : 0xC0404040u;
                }),
        true);
  add("selected",
      picture(64, 64,
              [](uint32_t x, uint32_t y)
              {
                const bool edge = x < 3 || y < 3 || x > 60 || y > 60;
                return edge ? 0xFF30C0F0u : 0x00000000u;
              }),
      true);
  add("scrollbar", picture(8, 32, [](uint32_t, uint32_t) { return 0xFFC0C0C0u; }), false);
  add("arrow_bonus", arrow(0xFFFFFFFFu, Points::RIGHT), true);
  add("arrow_bonus3", arrow(0xFFFFFFFFu, Points::DOWN), true);
  add("bonus_back2", picture(128, 32, [](uint32_t, uint32_t y) { return 0xC0201008u + (y << 16); }),
      true);
  // The gallery: two pictures of the cabinet's trucks, each a thumbnail and four tiles (the right
  // tiles hold the picture's last columns from their left edge).
  for (uint32_t i = 0; i < 2; ++i)
  {
    const std::string name = "klvrnvx_" + std::to_string(i + 1);
    auto scene = [i](uint32_t x, uint32_t y)
    {
      // A truck's side against the sky: x, y over the whole picture (0-255).
      const bool body = y > 120 && y < 190 && x > 40 && x < 200;
      const bool cab = y > 80 && y <= 120 && x > (i == 0 ? 150u : 40u) && x < (i == 0 ? 200u : 90u);
      const int wx = static_cast<int>(x) - 80, wx2 = static_cast<int>(x) - 170;
      const int wy = static_cast<int>(y) - 195;
      const bool wheel = wx * wx + wy * wy < 400 || wx2 * wx2 + wy * wy < 400;
      if (wheel)
        return 0xFF181818u;
      if (body || cab)
        return i == 0 ? 0xFF2040D0u : 0xFF30A040u;
      return y > 210 ? 0xFF305060u
                     : 0xFF000000u | (0x80 + y / 2) << 16 | (0x60 + y / 3) << 8 | 0x40;
    };
    add(name, picture(64, 64, [&scene](uint32_t x, uint32_t y) { return scene(x * 4, y * 4); }),
        false);
    for (uint32_t t = 0; t < 4; ++t)
    {
      const uint32_t ox = t % 2 * 128, oy = t / 2 * 128;
      add(name + static_cast<char>('a' + t),
          picture(128, 128,
                  [&scene, ox, oy](uint32_t x, uint32_t y) { return scene(ox + x, oy + y); }),
          false);
    }
  }
  // The card's save icon, copied unchanged into the title directory when it is made: 5,566
  // bytes of our own (a header word and a deterministic pattern).
  std::vector<uint8_t> icon(5566);
  for (size_t i = 0; i < icon.size(); i++)
    icon[i] = static_cast<uint8_t>(i < 4 ? "KICO"[i] : (i * 41 + 7) & 0xFF);
  pictures->push_back({"ps2data\\zor3.ico", icon});
}

Entry DataEntry(const std::string& name, uint32_t size, std::vector<r2build::Reference> refs,
                uint32_t first, uint32_t seed)
{
  Entry e{name, Bytes(size, 0), std::move(refs)};
  uint32_t s = seed * 2654435761u + 7;
  for (size_t i = 4; i + 4 <= e.data.size(); i += 4)
  {
    s = s * 1664525u + 1013904223u;
    Put32(e.data, i, s >> 8);
  }
  if (size >= 4)
    Put32(e.data, 0, first);
  for (const r2build::Reference& r : e.refs)
    if (r.place + 4 <= e.data.size())
      Put32(e.data, r.place, r.name.empty() ? r.place : 0);
  return e;
}

uint32_t PatchedBytes(const std::string& name)
{
  return r2_PatchedBytes(name.c_str());
}

uint32_t CheckValue(const std::vector<Entry>& entries)
{
  uint32_t check = 0;
  for (const Entry& e : entries)
  {
    if (e.unused)
      continue;
    Entry inFile = e;
    inFile.data.resize(e.data.size() - PatchedBytes(e.name));
    check ^= r2build::CheckWord(inFile) + static_cast<uint32_t>(e.data.size());
  }
  return check;
}

bool Files(const std::vector<Entry>& entries, std::vector<mkgdf::Input>* out, std::string* error)
{
  std::vector<Entry> inFile = entries;
  for (Entry& e : inFile)
  {
    const uint32_t added = PatchedBytes(e.name);
    if (added > e.data.size())
    {
      *error = "patched entry " + e.name + " is shorter than what its piece file adds";
      return false;
    }
    e.data.resize(e.data.size() - added);
  }
  Bytes world;
  if (!r2build::Build(inFile, {}, &world, error))
    return false;
  out->push_back({"gd3.r2", std::move(world)});
  for (const Entry& e : entries)
    if (!e.unused)
      out->push_back(
          {std::string(IsTexture(e) ? "r2tex\\" : "r2piece\\") + e.name, r2build::EntryRecord(e)});
  return true;
}

std::vector<Entry> DemoWorld(std::vector<mkgdf::Input>* pictures)
{
  std::vector<Entry> w;
  if (pictures)
  {
    MainPictures(pictures);
    OptionPictures(pictures);
  }
  // Two runs of textures (a mesh between them): unit 0 by the tenth letter A-J, unit 1 from K,
  // one with a palette, and a material.
  w.push_back(TextureEntry("TROAD_DIRAA", 64, 64, 0, 1, pictures));
  w.push_back(TextureEntry("TROAD_MUDBA", 32, 32, 0, 2, pictures));
  // A truck mesh's lower level of detail, then the truck mesh with textures of both runs, a
  // relocation, a code and a card animation.
  w.push_back(DataEntry("GTRUCK_LOD1", 256, {{"TROAD_MUDBA", 20}, {"", 24}}, 1, 11));
  w.push_back(TextureEntry("TSKY_CLOUKA", 64, 32, 0, 3, pictures));
  w.push_back(TextureEntry("TFLAG_PALCA", 16, 16, 256, 4, pictures));
  w.push_back(TextureEntry("MCHROME___K", 8, 8, 0, 5, pictures));
  w.push_back(DataEntry("GTRUCK_BODY", 512,
                        {{"", 8},
                         {"TROAD_DIRAA", 16},
                         {"TSKY_CLOUKA", 20},
                         {"MCHROME___K", 28},
                         {"GXXWHEEL01_", 32},
                         {"GFAFLAGWAVE", 36},
                         {"GTRUCK_LOD1", 216}},
                        2, 12));
  w.push_back(DataEntry("GFAFLAGWAVE", 128, {{"TFLAG_PALCA", 4}}, 3, 13));
  w.push_back(DataEntry("GXXWHEEL01_", 16, {}, 6, 16));
  w.push_back(DataEntry("ABANNER_ARM", 96, {{"TFLAG_PALCA", 8}, {"GXXWHEEL01_", 12}}, 4, 14));
  // The figure model the track objects defer, and the patched track objects that carry it.
  w.push_back(Entry{"FDEMOTREES0", truckfigure::Build(truckfigure::DemoTrees()), {}});
  for (int i = 0; i < R2_PATCHED_ENTRIES; ++i)
  {
    const char* name = r2_PatchedName(i);
    if (std::strcmp(name, DEMO_TRACK) == 0)
      continue;
    const uint32_t size = 608 + r2_PatchedBytes(name);
    w.push_back(DataEntry(name, size,
                          {{"", 0}, {"GTRUCK_BODY", 12}, {"FDEMOTREES0", 16}, {"ABANNER_ARM", 20}},
                          5, static_cast<uint32_t>(size)));
  }
  // The loop track: sectors, connections with tripwires, lights, spheres and instances.
  w.push_back(Entry{"HLOOPTRACK0", mktrucktrack::Build(mktrucktrack::LoopFixture()), {}});
  // The trucks' test ground: lanes of slabs, one for each thing a truck is driven over.
  w.push_back(Entry{"HTESTGROUND", mktrucktrack::Build(mktrucktrack::TestGround()), {}});
  // The demo track the engine probe flies round, and the beacon its instances carry: a post with
  // a red lamp at its top (a light definition that lights the post too and glows).
  // The demo track defers the figure model too (its build lands in the word at 504). It is
  // track 0's object, a patched entry: its last bytes (nothing the track's words name) and its
  // references are in its own file only, gd3.r2 holding it at the size before the patch.
  std::vector<std::pair<std::string, uint32_t>> named;
  Entry demo{
      DEMO_TRACK, mktrucktrack::Build(mktrucktrack::DemoLoop(), &named), {{"FDEMOTREES0", 504}}};
  demo.data.resize(demo.data.size() + r2_PatchedBytes(DEMO_TRACK));
  for (const auto& [name, at] : named)
    demo.refs.push_back({name, at});
  w.push_back(demo);
  // The demo terrain's pictures, a run of both units: asphalt with a dashed centre line and
  // kerbs at its sides (s across the road, t along it), and grass in tufts.
  w.push_back(ParticleTexture(
      "TDEMROAD_A0", 64,
      [](uint32_t x, uint32_t y)
      {
        const uint32_t grit = 0x58 + ((x * 37 + y * 61 + (x ^ y) * 11) % 13) * 3;
        if (x < 3 || x > 60)
          return (y / 8) % 2 ? 0xFF2020D0u : 0xFFE0E0E0u;
        if ((x == 31 || x == 32) && y % 32 < 18)
          return 0xFFE8E8E8u;
        return 0xFF000000u | grit << 16 | grit << 8 | grit;
      },
      pictures));
  w.push_back(ParticleTexture(
      "TDEMVERGEK0", 32,
      [](uint32_t x, uint32_t y)
      {
        const uint32_t tuft = (x * 29 + y * 17 + (x * y) % 7) % 11;
        const uint32_t g = 0x70 + tuft * 8, r = 0x28 + tuft * 2;
        return 0xFF000000u | 0x20u << 16 | g << 8 | r;
      },
      pictures));
  // The weather's raindrop: a pale streak across the whole square, strongest down its middle,
  // faint at its top (the streak's tail) and strongest at its foot. A streak is drawn about a
  // pixel wide, so the picture's own width is its body.
  w.push_back(ParticleTexture(
      "TGRAINDRP21", 16,
      [](uint32_t x, uint32_t y)
      {
        const uint32_t off = x < 8 ? 7 - x : x - 8;
        const uint32_t a = (80 + y * 11) * (8 - off) / 8;
        return a << 24 | 0xF0u << 16 | 0xE0u << 8 | 0xD0u;
      },
      pictures));
  // The weather's cloud puffs, "TGFSMO__A21" to "TGFSMO__A2G": pale grey rounds of 16 grains.
  for (uint32_t k = 0; k < 16; ++k)
  {
    const std::string name = std::string("TGFSMO__A2") + "123456789ABCDEFG"[k];
    w.push_back(Puff(name, 0xD8D0C8 - 0x040404 * (k % 4), 230 - 5 * k, k % 5, pictures));
  }
  // The litter the storm's wind flings across the view: leaves, paper and cups (the first
  // nine, which blow first), then boxes, cans and the like.
  {
    const struct
    {
      const char* name;
      float hx, hy, hz;
      uint32_t bgr;
    } litter[] = {
        {"GGT_LEAF_P0", 14, 0.5f, 9, 0x208040}, {"GGT_PALM_P0", 24, 0.5f, 7, 0x30A050},
        {"GGTCRIPAPP0", 12, 3, 10, 0xD0D0E0},   {"GGTPAPER_P0", 18, 0.4f, 24, 0xF0F0F0},
        {"GGTCHPBOXP0", 10, 6, 8, 0x2040D0},    {"GGT_CUP0_P0", 6, 10, 6, 0xF0F0F0},
        {"GGT_CUP1_P0", 6, 10, 6, 0x2020C0},    {"GGTDOGBN_P0", 12, 4, 5, 0x60A0D0},
        {"GGT_CUP2_P0", 7, 12, 7, 0xC06020},    {"GGT_CUP3_P0", 5, 8, 5, 0x20C0E0},
        {"GGTPRETZ_P0", 9, 2, 9, 0x2060A0},     {"GGT_CAN0_P0", 5, 9, 5, 0x2020D0},
        {"GGT_CAN1_P0", 5, 9, 5, 0xC0C0C0},     {"GGT_CAN2_P0", 5, 9, 5, 0x20A020},
        {"GGT_HDOG_P0", 14, 4, 5, 0x3070C0},    {"GGT_CAN3_P0", 5, 9, 5, 0xC08020},
        {"GGT_CAN4_P0", 5, 9, 5, 0x20D0D0},
    };
    for (const auto& l : litter)
    {
      truckmesh::MaterialSpec colour;
      colour.mode = 0;
      colour.color[0] = static_cast<float>(l.bgr >> 16 & 0xFF) / 255.0f;
      colour.color[1] = static_cast<float>(l.bgr >> 8 & 0xFF) / 255.0f;
      colour.color[2] = static_cast<float>(l.bgr & 0xFF) / 255.0f;
      // Drawn at a twentieth: a leaf about 3 ft long, a sheet of paper 4, a can 1; big enough to
      // see as they fly past.
      constexpr float K = 2.5f;
      w.push_back(truckmesh::MeshEntry(
          l.name, truckmesh::Box(0, 0, 0, K * l.hx, K * l.hy, K * l.hz, 1, colour)));
    }
  }
  // The track's video screens, which its ambience loads with the litter: a dark housing 40 ft
  // wide on its post, its lit face toward -z.
  {
    truckmesh::MaterialSpec housing, face, post;
    housing.mode = face.mode = post.mode = 0;
    housing.color[0] = housing.color[1] = housing.color[2] = 0.12f;
    face.color[0] = 0.85f, face.color[1] = 0.55f, face.color[2] = 0.25f;
    post.color[0] = post.color[1] = post.color[2] = 0.35f;
    w.push_back(truckmesh::MeshEntry(
        "GGTSCREENH0", truckmesh::Join({truckmesh::Box(0, 8, 0, 0.8f, 8, 0.8f, 1, post),
                                        truckmesh::Box(0, 28, 0, 21, 12.5f, 1.5f, 1, housing),
                                        truckmesh::Box(0, 28, -1.6f, 19, 10.5f, 0.1f, 1, face)},
                                       {0, 1, 2})));
  }
  // The demo track's particle frames: dust, smoke, water, flame and a leaf, and the chip mesh.
  for (uint32_t k = 0; k < 4; ++k)
  {
    w.push_back(Puff("TPDUST_0" + std::to_string(k) + "AA", 0x4070A0, 200 - 30 * k, k, pictures));
    w.push_back(
        Puff("TPSMOKE_" + std::to_string(k) + "AA", 0x909090, 170 - 25 * k, k + 1, pictures));
  }
  w.push_back(Puff("TPWATER_0AA", 0xFFD0A0, 230, 0, pictures));
  w.push_back(Puff("TPWATER_1AA", 0xFFF0D0, 200, 2, pictures));
  for (uint32_t k = 0; k < 2; ++k)
    w.push_back(ParticleTexture(
        "TPFLAME_" + std::to_string(k) + "AA", 32,
        [k](uint32_t x, uint32_t y)
        {
          // A tongue narrowing upward, yellow at its root to red. The picture's first row is
          // texture t 0, which a standing card puts on its bottom edge: the root.
          const float t = static_cast<float>(y) / 31.0f;
          const float half = 14.0f * (1.0f - t) + (k ? 2.0f : 0.0f);
          const float dx = std::fabs(static_cast<float>(x) - 15.5f);
          if (dx > half)
            return 0x000000FFu;
          const auto g = static_cast<uint32_t>(220.0f * (1.0f - t));
          return (220u - static_cast<uint32_t>(150.0f * t)) << 24 | g << 8 | 0xFFu;
        },
        pictures));
  w.push_back(ParticleTexture(
      "TPLEAF__0AA", 32,
      [](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 9.0f;
        return dx * dx + dy * dy < 1.0f ? 0xFF20A040u : 0x0020A040u;
      },
      pictures));
  // The flame trail's ten frames: a band across (s), brightest at its middle, tongues of flame
  // flickering along it (t) from frame to frame.
  for (uint32_t k = 0; k < 10; ++k)
    w.push_back(ParticleTexture(
        "TGFTRFLFX2" + std::to_string(k), 32,
        [k](uint32_t x, uint32_t y)
        {
          const float across = std::fabs(static_cast<float>(x) - 15.5f) / 16.0f;
          const float flicker = 0.25f * static_cast<float>((y * 5 + x + k * 7) % 4) / 3.0f;
          const float a = std::fmax(0.0f, 1.0f - across * across - flicker);
          const auto g = static_cast<uint32_t>(200.0f * (1.0f - across));
          return static_cast<uint32_t>(230.0f * a) << 24 | 0x20u << 16 | g << 8 | 0xFFu;
        },
        pictures));
  // The surfaces' trail textures (s across the mark, t along it): tyre treads on tarmac, ruts
  // in dirt and mud, a wake of foam on water.
  w.push_back(ParticleTexture(
      "TSKIDTYRE00", 32,
      [](uint32_t x, uint32_t y)
      {
        const bool rib = (x / 4) % 2 == 0, bar = (y / 4) % 2 == 0;
        const uint32_t a = rib ? (bar ? 230 : 170) : 60;
        return a << 24 | 0x181818u;
      },
      pictures));
  w.push_back(ParticleTexture(
      "TSKIDDIRT00", 32,
      [](uint32_t x, uint32_t y)
      {
        const float across = std::fabs(static_cast<float>(x) - 15.5f);
        const uint32_t lump = (x * 7 + y * 13) % 5;
        const auto a =
            static_cast<uint32_t>(std::fmax(0.0f, 220.0f - 9.0f * across) - 10.0f * lump);
        return a << 24 | 0x183048u;
      },
      pictures));
  w.push_back(ParticleTexture(
      "TSKIDWAKE00", 32,
      [](uint32_t x, uint32_t y)
      {
        const uint32_t fleck = (x * 11 + y * 5) % 7;
        return (110u + 20u * fleck) << 24 | 0xF0F0E8u;
      },
      pictures));
  truckmesh::MaterialSpec chipColour;
  chipColour.mode = 0;
  chipColour.color[0] = 0.2f, chipColour.color[1] = 0.5f, chipColour.color[2] = 0.8f;
  w.push_back(truckmesh::MeshEntry("APCHIP__LT0",
                                   truckmesh::Box(0, 0, 0, 0.6f, 0.15f, 0.4f, 1, chipColour)));
  // White: the post's red rides on its colour words.
  truckmesh::MaterialSpec post;
  post.mode = 0;
  truckmesh::MeshSpec beacon = truckmesh::Box(0, 6, 0, 1.5f, 6, 1.5f, 1, post);
  for (truckmesh::Position& p : beacon.positions)
    p.colorWord = 0x81E03020u; // multiplied by a red
  beacon.lights.push_back(
      {{0, -1, 0}, {0.2f, 0.25f, 1.0f}, {0, 13, 0}, 2.0f, 70.0f, 0, 0x02 | 0x10});
  // Its faces are its collision polygons: what stops the probe's camera.
  beacon.collisionClass = mktrucktrack::CLASS_WALL;
  w.push_back(truckmesh::MeshEntry("ABEACON_LT0", beacon));
  // The probe's marker that casts a shadow: an orange post 4 ft tall, and its shadow, a soft
  // dark disc about 6 ft across (8 of 256 texels in radius) in the middle of a clear picture
  // that spans the shadow's whole 100 ft square once (the packets repeat their textures
  // whatever the clamp asks).
  truckmesh::MaterialSpec orange;
  orange.mode = 0;
  orange.color[0] = 0.1f, orange.color[1] = 0.45f, orange.color[2] = 0.95f;
  w.push_back(
      truckmesh::MeshEntry("AMARKER_LT0", truckmesh::Box(0, 2, 0, 1.5f, 2, 1.5f, 1, orange)));
  // A strobe lamp: a grey post 10 ft tall with a white lamp at its top that lights the post and
  // the road round it (the strobe scales its intensity and range each frame).
  truckmesh::MaterialSpec lampPost;
  lampPost.mode = 0;
  lampPost.color[0] = lampPost.color[1] = lampPost.color[2] = 0.5f;
  truckmesh::MeshSpec strobe =
      truckmesh::Join({truckmesh::Box(0, 5, 0, 0.4f, 5, 0.4f, 1, lampPost),
                       truckmesh::Box(0, 10.5f, 0, 0.8f, 0.5f, 0.8f, 1, post)},
                      {1, 2});
  strobe.lights.push_back({{0, -1, 0}, {1.0f, 0.95f, 0.85f}, {0, 12, 0}, 3.0f, 60.0f, 0, 0x02});
  w.push_back(truckmesh::MeshEntry("ASTROBE__P0", strobe));
  // A stack of crates in three parts (ids 1-3), the kind of mesh a destructible splits into
  // its pieces: two side by side and one on top.
  truckmesh::MaterialSpec wood = orange, darkWood = orange;
  wood.color[0] = 0.15f, wood.color[1] = 0.35f, wood.color[2] = 0.6f;
  darkWood.color[0] = 0.1f, darkWood.color[1] = 0.22f, darkWood.color[2] = 0.4f;
  w.push_back(truckmesh::MeshEntry(
      "ACRATES__P0", truckmesh::Join({truckmesh::Box(-2.1f, 2, 0, 2, 2, 2, 1, wood),
                                      truckmesh::Box(2.1f, 2, 0, 2, 2, 2, 1, darkWood),
                                      truckmesh::Box(0, 5.8f, 0, 1.8f, 1.8f, 1.8f, 1, wood)},
                                     {1, 2, 3})));
  // A fence that trucks knock apart: a beam along the ground (part 0, 4096; its broken look
  // 4100, darker) holding three boards (4097-4099). Spheres 1-5 are the beam's, two a board's
  // after them.
  {
    truckmesh::MaterialSpec board = wood, beam = darkWood, cracked = darkWood;
    board.color[0] = 0.3f, board.color[1] = 0.75f, board.color[2] = 0.95f;
    cracked.color[0] = 0.05f, cracked.color[1] = 0.1f, cracked.color[2] = 0.2f;
    truckmesh::MeshSpec fence =
        truckmesh::Join({truckmesh::Box(0, 0.75f, 0, 18, 0.75f, 0.75f, 1, beam),
                         truckmesh::Box(-12, 5, 0, 5.8f, 3.5f, 0.3f, 1, board),
                         truckmesh::Box(0, 5, 0, 5.8f, 3.5f, 0.3f, 1, board),
                         truckmesh::Box(12, 5, 0, 5.8f, 3.5f, 0.3f, 1, board),
                         truckmesh::Box(0, 0.75f, 0, 18, 0.75f, 0.75f, 1, cracked)},
                        {4096, 4097, 4098, 4099, 4100});
    // The beam's low spheres clear the boards' (a fragment breaks off touching nothing it left).
    fence.spheres = {{1, 1.0f, {-14, 0.9f, 0}},
                     {2, 1.0f, {-7, 0.9f, 0}},
                     {3, 1.0f, {0, 0.9f, 0}},
                     {4, 1.0f, {7, 0.9f, 0}},
                     {5, 1.0f, {14, 0.9f, 0}}};
    for (uint16_t k = 0; k < 3; ++k)
      for (float side : {-3.0f, 3.0f})
        fence.spheres.push_back({static_cast<uint16_t>(6 + 2 * k + (side > 0 ? 1 : 0)),
                                 3.0f,
                                 {-12.0f + 12.0f * k + side, 5, 0}});
    w.push_back(truckmesh::MeshEntry("AFENCE___P0", fence));
    // The course's second fence: the same shape under its own name, as a destructible's
    // descriptor is built once for each mesh.
    w.push_back(truckmesh::MeshEntry("AFENCEB__P0", fence));
  }
  // A stack of crates on a pallet: the pallet (4096; its broken look 4100) under two crates
  // side by side (4097, 4098) and a third on top (4099). Spheres 1 and 2 are the pallet's, then
  // one a crate, clear of each other.
  {
    truckmesh::MaterialSpec pallet = darkWood, split = darkWood;
    split.color[0] = 0.05f, split.color[1] = 0.1f, split.color[2] = 0.2f;
    truckmesh::MeshSpec stack =
        truckmesh::Join({truckmesh::Box(0, 0.3f, 0, 4.5f, 0.3f, 2.5f, 1, pallet),
                         truckmesh::Box(-2.1f, 2.6f, 0, 2, 2, 2, 1, wood),
                         truckmesh::Box(2.1f, 2.6f, 0, 2, 2, 2, 1, darkWood),
                         truckmesh::Box(-1.0f, 6.4f, 0, 1.8f, 1.8f, 1.8f, 1, wood),
                         truckmesh::Box(0, 0.3f, 0, 4.5f, 0.3f, 2.5f, 1, split)},
                        {4096, 4097, 4098, 4099, 4100});
    stack.spheres = {{1, 0.3f, {-2.5f, 0.3f, 0}},
                     {2, 0.3f, {2.5f, 0.3f, 0}},
                     {3, 1.8f, {-2.1f, 2.6f, 0}},
                     {4, 1.8f, {2.1f, 2.6f, 0}},
                     {5, 1.7f, {-1.0f, 6.4f, 0}}};
    w.push_back(truckmesh::MeshEntry("ASTACK___P0", stack));
  }
  // The power-ups: a nitro canister standing 2 ft tall and a set of spiked tyres lying flat,
  // each with one sphere its pair test and reach read.
  {
    truckmesh::MaterialSpec can = orange, tyre = orange;
    can.color[0] = 0.95f, can.color[1] = 0.35f, can.color[2] = 0.1f;
    tyre.color[0] = tyre.color[1] = tyre.color[2] = 0.15f;
    truckmesh::MeshSpec nitro = truckmesh::Box(0, 1.0f, 0, 0.75f, 1.0f, 0.75f, 1, can);
    nitro.spheres = {{1, 2.5f, {0, 1.0f, 0}}};
    w.push_back(truckmesh::MeshEntry("ANITRO___P0", nitro));
    // A can that turns and hops by its generic animation rather than the shared spin.
    truckmesh::MeshSpec hopping = truckmesh::Join({nitro}, {1});
    hopping.spheres = nitro.spheres;
    w.push_back(truckmesh::MeshEntry("ANITROHOPP0", hopping));
    w.push_back(Entry{
        "XNATROHOPP0",
        AnimData({{1,
                   {{0, 99, {0, 0, 0}, {0, 0.01f, 0}}, {100, 199, {0, 1, 0}, {0, -0.01f, 0}}},
                   {{0, 100, {0, 0, 0}}, {100, 199, {0, 32768, 0}}, {199, 199, {0, 65535, 0}}}}}),
        {}});
    truckmesh::MeshSpec tyres = truckmesh::Box(0, 0.5f, 0, 1.5f, 0.5f, 1.5f, 1, tyre);
    tyres.spheres = {{1, 2.5f, {0, 0.5f, 0}}};
    w.push_back(truckmesh::MeshEntry("ASPKTIRE_P0", tyres));
  }
  // The loose obstructions the trucks knock about (boxes each, no spheres of their own: the body
  // takes three from its box): a cone, a barrel, a small and a large hay bale, a water-filled
  // wall block and a spare tyre on its tread, standing on y 0.
  {
    struct Loose
    {
      const char* name;
      float hx, hy, hz;
      float r, g, b;
    } const loose[] = {{"ACONE____P0", 0.9f, 1.8f, 0.9f, 0.1f, 0.45f, 1.0f},
                       {"ABARREL__P0", 1.1f, 1.6f, 1.1f, 0.15f, 0.2f, 0.75f},
                       {"AHAYBALE_P0", 1.5f, 1.25f, 2.5f, 0.3f, 0.8f, 0.9f},
                       {"AHAYBALELP0", 2.5f, 2.0f, 3.5f, 0.25f, 0.7f, 0.85f},
                       {"AWATERWL_P0", 4.0f, 1.6f, 1.0f, 0.85f, 0.85f, 0.9f},
                       {"ASPARTYREP0", 0.7f, 2.0f, 2.0f, 0.12f, 0.12f, 0.12f}};
    for (const Loose& l : loose)
    {
      truckmesh::MaterialSpec m = orange;
      m.color[0] = l.r, m.color[1] = l.g, m.color[2] = l.b;
      w.push_back(truckmesh::MeshEntry(l.name, truckmesh::Box(0, l.hy, 0, l.hx, l.hy, l.hz, 1, m)));
    }
  }
  w.push_back(ParticleTexture(
      "TSHADOWMRK0", 256,
      [](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 127.5f) / 8.0f;
        const float dy = (static_cast<float>(y) - 127.5f) / 8.0f;
        const float d2 = dx * dx + dy * dy;
        return d2 < 1.0f ? static_cast<uint32_t>(200.0f * (1.0f - d2)) << 24 : 0u;
      },
      pictures));
  // The animated cards: a flipbook of six frames (a hue each, a white bar stepping across)
  // and a fading glow, thin boards 6 ft wide and 8 ft tall; the placeholder a missing card
  // texture takes.
  static const uint32_t HUES[6] = {0xFF2020E0u, 0xFF20A0E0u, 0xFF20E0E0u,
                                   0xFF20E020u, 0xFFE0A020u, 0xFFE020A0u};
  for (uint32_t k = 0; k < 6; ++k)
    w.push_back(ParticleTexture(
        "TCARDFLP_A" + std::to_string(k), 32,
        [k](uint32_t x, uint32_t) { return x / 5 == k ? 0xFFFFFFFFu : HUES[k]; }, pictures));
  w.push_back(ParticleTexture(
      "TCARDFAD_A0", 32,
      [](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float d = std::fmin(1.0f, dx * dx + dy * dy);
        return 0xFF000000u | static_cast<uint32_t>(255.0f * (1.0f - d)) << 8 | 0xFFu;
      },
      pictures));
  w.push_back(ParticleTexture(
      "TDUMMYTEX10", 16,
      [](uint32_t x, uint32_t y) { return ((x / 4 + y / 4) & 1) ? 0xFFFF00FFu : 0xFF000000u; },
      pictures));
  for (const char* card : {"GCARDFLIP_5", "GCARDFADE_0"})
  {
    truckmesh::MaterialSpec board;
    board.texture = card[5] == 'F' && card[6] == 'L' ? "TCARDFLP_A0" : "TCARDFAD_A0";
    w.push_back(truckmesh::MeshEntry(card, truckmesh::Box(0, 4, 0, 3, 4, 0.15f, 1, board)));
  }
  // Generic animations: a sign whose board turns once round its post in 200 frames, and a
  // tree whose crown sways and bobs; the tree's lower level has no animation data of its own.
  truckmesh::MaterialSpec grey, yellow, bark, leaves;
  grey.mode = yellow.mode = bark.mode = leaves.mode = 0;
  grey.color[0] = grey.color[1] = grey.color[2] = 0.55f;
  yellow.color[0] = 0.1f, yellow.color[1] = 0.8f, yellow.color[2] = 0.95f;
  bark.color[0] = 0.15f, bark.color[1] = 0.3f, bark.color[2] = 0.45f;
  leaves.color[0] = 0.2f, leaves.color[1] = 0.7f, leaves.color[2] = 0.25f;
  // A lamp glowing at the board's far end rides round with it.
  truckmesh::MeshSpec sign = truckmesh::Join({truckmesh::Box(0, 5, 0, 0.4f, 5, 0.4f, 1, grey),
                                              truckmesh::Box(0, 12, 0, 6, 2.5f, 0.3f, 1, yellow)},
                                             {1, 2});
  sign.lights.push_back({{1, 0, 0}, {1.0f, 0.6f, 0.2f}, {6.5f, 12, 0}, 0.6f, 14.0f, 0, 0x10, 0, 2});
  w.push_back(truckmesh::MeshEntry("ASGNTURN_P0", sign));
  w.push_back(Entry{"XSANTURN_P0",
                    AnimData({{2,
                               {},
                               {{0, 66, {0, 0, 0}},
                                {66, 133, {0, 21845, 0}},
                                {133, 199, {0, 43690, 0}},
                                {199, 199, {0, 65535, 0}}}}}),
                    {}});
  truckmesh::MeshSpec tree = truckmesh::Join({truckmesh::Box(0, 6, 0, 0.8f, 6, 0.8f, 1, bark),
                                              truckmesh::Box(0, 16, 0, 5, 4, 5, 1, leaves)},
                                             {1, 2});
  tree.lodDistance2 = 400.0f * 400.0f;
  tree.nextLevel = "ATRESWAY_H0";
  w.push_back(truckmesh::MeshEntry("ATRESWAY_H0", truckmesh::Box(0, 10, 0, 4, 10, 4, 1, leaves)));
  w.push_back(truckmesh::MeshEntry("ATRESWAY_P0", tree));
  w.push_back(Entry{
      "XTAESWAY_P0",
      AnimData({{2,
                 {{0, 99, {0, 0, 0}, {0, 0.01f, 0}}, {100, 199, {0, 1, 0}, {0, -0.01f, 0}}},
                 {{0, 100, {0, 0, -1800}}, {100, 199, {0, 0, 1800}}, {199, 199, {0, 0, -1800}}}}}),
      {}});
  // Water: two puddles whose pictures step through numbered frames (the last frame is the
  // mesh's own texture: "TPUDDLEA__3" of four, "TPUDDLEB__2" of three), a ring widening by
  // frame, and a pond of one picture; translucent, so the draw reads their moving heights
  // and coordinates each frame.
  auto waterPicture = [&](const std::string& name, uint32_t tint, uint32_t ring)
  {
    w.push_back(ParticleTexture(
        name, 32,
        [=](uint32_t x, uint32_t y)
        {
          const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
          const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
          const float d = std::sqrt(dx * dx + dy * dy);
          const bool onRing = ring != 0 && std::fabs(d - 0.22f * static_cast<float>(ring)) < 0.08f;
          return onRing ? 0xE0F0F0F0u : tint;
        },
        pictures));
  };
  for (uint32_t k = 0; k < 4; ++k)
    waterPicture("TPUDDLEA__" + std::to_string(k), 0xB0A06030u, k + 1);
  for (uint32_t k = 0; k < 3; ++k)
    waterPicture("TPUDDLEB__" + std::to_string(k), 0xB0806040u, k + 1);
  waterPicture("TWAVEPOND00", 0xC0C07020u, 0);
  truckmesh::MaterialSpec puddleA, puddleB, pond;
  puddleA.mode = puddleB.mode = pond.mode = 0x0201; // textured, translucent
  puddleA.color[3] = puddleB.color[3] = 0.75f, pond.color[3] = 0.85f;
  puddleA.texture = "TPUDDLEA__3";
  puddleB.texture = "TPUDDLEB__2";
  pond.texture = "TWAVEPOND00";
  w.push_back(truckmesh::MeshEntry("APUDDLEA_P0", truckmesh::Surface(8, 6, 6, 2, puddleA)));
  w.push_back(truckmesh::MeshEntry("APUDDLEB_P0", truckmesh::Surface(6, 6, 5, 2, puddleB)));
  w.push_back(truckmesh::MeshEntry("AWAVEPOND_0", truckmesh::Surface(15, 15, 10, 3, pond)));
  // The track's four waterfall pictures: the sheet in falling streaks, its two edges thinning
  // out sideways, and a soft puff of mist.
  auto fallPicture = [&](const std::string& name, int edge)
  {
    w.push_back(ParticleTexture(
        name, 32,
        [=](uint32_t x, uint32_t y)
        {
          const uint32_t streak = (x * 7 + (y / 4) * 3) % 5 == 0 ? 0x30u : 0u;
          uint32_t a = 0xC0;
          if (edge != 0)
            a = (edge < 0 ? x : 31 - x) * 6;
          return a << 24 | (0xC8u + streak) << 16 | (0xB8u + streak) << 8 | (0xA0u + streak);
        },
        pictures));
  };
  fallPicture("TWFALLSHT00", 0);
  fallPicture("TWFALLLFT00", -1);
  fallPicture("TWFALLRGT00", 1);
  w.push_back(ParticleTexture(
      "TWFALLMST00", 32,
      [](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float d = std::fmin(std::sqrt(dx * dx + dy * dy), 1.0f);
        return static_cast<uint32_t>(200.0f * (1.0f - d)) << 24 | 0xF0F0F0u;
      },
      pictures));
  // Tuning records: keyed and in order.
  // The skies: definition 0 maps every track to the second, a clear day under a dome of its
  // own; the first keeps the built-in dome's name. Both domes are boxes round the eye, their
  // colour bluer toward the top, lit by the definitions' ambient.
  w.push_back(Record("D_SKYDEFS01", "BEGIN_RECORD NO_KEY\n"
                                    "SKY_NAME str Dusk over the quarry\n"
                                    "DOME_MESH_NAME str G_XCLWDOBP0\n"
                                    "FLAGS one 2\n"
                                    "SKY_HEIGHT one 600.0\n"
                                    "VIEWABLE_DISTANCE one 5200.0\n"
                                    "SCROLL_SPEED one 2\n"
                                    "AMBIENT vec3 0.6 0.5 0.7\n"
                                    "LIGHT0_POWER one 1\n"
                                    "LIGHT0_START_ELEV one 12000\n"
                                    "LIGHT0_END_ELEV one 14000\n"
                                    "LIGHT0_START_ANG one 0\n"
                                    "LIGHT0_END_ANG one 8000\n"
                                    "LIGHT0_SPEED one 30\n"
                                    "LIGHT0_COLOR vec3 0.3 0.5 1.0\n"
                                    "LIGHT0_INTENSITY one 0.8\n"
                                    "LIGHT0_RADIUS one 400.0\n"
                                    "LIGHT0_RADIAL_ATTENUATION one 0.5\n"
                                    "SUN_START_ANG one 40000\n"
                                    "SUN_END_ANG one 42000\n"
                                    "SUN_CYCLE_TIME one 120.0\n"
                                    "DEFAULT_TRACK_SKY_MAP str BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n"
                                    "BEGIN_RECORD NO_KEY\n"
                                    "SKY_NAME str Clear day\n"
                                    "DOME_MESH_NAME str G_XCLRDOMP0\n"
                                    "FLAGS one 7\n"
                                    "SCROLL_SPEED one 2\n"
                                    "AMBIENT vec3 1.0 1.0 1.0\n"));
  for (const char* dome : {"G_XCLWDOBP0", "G_XCLRDOMP0"})
  {
    truckmesh::MaterialSpec air;
    air.mode = 0;
    const bool clear = dome[3] == 'C' && dome[4] == 'L' && dome[5] == 'R';
    air.color[0] = clear ? 0.95f : 0.55f, air.color[1] = clear ? 0.7f : 0.35f;
    air.color[2] = clear ? 0.45f : 0.45f;
    truckmesh::MeshSpec m = truckmesh::Box(0, 0, 0, 100, 100, 100, 1, air);
    for (truckmesh::Position& p : m.positions)
      if (p.y > 0)
        p.colorWord = 0x3F99999Au; // 1.2: brighter overhead
    w.push_back(truckmesh::MeshEntry(dome, m));
  }
  // The clear day's cloud layer (the built-in name): soft white puffs that tile.
  w.push_back(ParticleTexture(
      "M_XCLOUDF20", 64,
      [](uint32_t x, uint32_t y)
      {
        constexpr float K = 6.2831853f / 64.0f;
        const float fx = static_cast<float>(x) * K, fy = static_cast<float>(y) * K;
        const float v = std::sin(fx) * std::sin(fy) +
                        0.5f * std::sin(2.0f * fx + 1.0f) * std::cos(3.0f * fy) +
                        0.25f * std::cos(5.0f * fx - 2.0f * fy);
        const float a = std::fmin(std::fmax(0.6f * v + 0.2f, 0.0f), 1.0f);
        return static_cast<uint32_t>(230.0f * a) << 24 | 0xFFFFFFu;
      },
      pictures));
  // The sun of track letter A: a soft yellow disc.
  w.push_back(ParticleTexture(
      "TAFSUN1_A20", 32,
      [](uint32_t x, uint32_t y)
      {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float d = std::fmin(std::sqrt(dx * dx + dy * dy), 1.0f);
        return static_cast<uint32_t>(255.0f * (1.0f - d * d)) << 24 | 0x60F0FFu;
      },
      pictures));
  // The lens flare's pictures: a wide soft halo, a ring and a small bright disc.
  const auto flare = [&](const char* name, float inner, float outer, uint32_t rgb, float peak)
  {
    w.push_back(ParticleTexture(
        name, 32,
        [=](uint32_t x, uint32_t y)
        {
          const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
          const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
          const float d = std::sqrt(dx * dx + dy * dy);
          const float mid = 0.5f * (inner + outer), half = 0.5f * (outer - inner);
          const float f = std::fmax(0.0f, 1.0f - std::fabs(d - mid) / half);
          return static_cast<uint32_t>(peak * f) << 24 | rgb;
        },
        pictures));
  };
  flare("T_FFLR1_A20", 0.0f, 1.0f, 0xA0E0FFu, 120.0f);
  flare("T_FFLR2_A20", 0.6f, 0.95f, 0xFFC080u, 110.0f);
  flare("T_FFLR3_A20", 0.0f, 0.9f, 0x80FFC0u, 90.0f);
  // The text pictures, stored with their rows turned over (the texture's first row is the foot
  // of the picture as one looks at it): the font the raw font image replaces, the marquee
  // glyphs and the grid background.
  {
    std::string error;
    const std::vector<uint32_t> font = truckfont::TextFont(false, TRUCK_FONT_TTF, &error);
    const std::vector<uint32_t> marquee = truckfont::MarqueeFont(TRUCK_FONT_TTF, &error);
    const std::vector<uint32_t> box = truckfont::StatusBox();
    const std::pair<const char*, const std::vector<uint32_t>*> texts[] = {
        {"TGWFONTAI40", &font}, {"MSTSTAR1T20", &marquee}, {"TW_STATBX20", &box}};
    for (const auto& [name, picture] : texts)
      if (picture->size() == 256 * 256)
        w.push_back(ParticleTexture(
            name, 256,
            [picture](uint32_t x, uint32_t y) { return (*picture)[(255 - y) * 256 + x]; },
            pictures));
  }
  // The racer tags of every game mode: a 4 x 4 grid of cells, a racer's cell a disc of its
  // colour (the units', the second team's, the nitro flashes, the drone, the flag carrier), cell
  // 14 the ring drawn over each. A cell's texture rows run from the picture's foot: cell n sits
  // in the (3 - n / 4)th row of cells from the top.
  for (const char* tag : {"TGTAGTEAM20", "TW_RTAG_A20"})
    w.push_back(ParticleTexture(
        tag, 64,
        [](uint32_t x, uint32_t y)
        {
          static constexpr uint32_t CELL_RGB[16] = {
              0x3030E0, 0xE06030, 0x30C040, 0x20D0E0, 0x2090F0, 0xE0D040, 0xD040D0, 0x7F50A0,
              0xFFFFFF, 0x909090, 0xD0D0D0, 0x20C0FF, 0,        0,        0xFFFFFF, 0};
          const uint32_t n = (3 - y / 16) * 4 + x / 16;
          const float dx = static_cast<float>(x % 16) - 7.5f,
                      dy = static_cast<float>(y % 16) - 7.5f;
          const float d = std::sqrt(dx * dx + dy * dy);
          const bool ring = n == 14;
          const bool inside = ring ? d > 5.5f && d < 7.2f : d < 5.0f;
          if (CELL_RGB[n] == 0 || !inside)
            return 0u;
          return (ring ? 0xFF000000u : 0xD0000000u) | CELL_RGB[n];
        },
        pictures));
  // The race cameras: every truck letter's views (driver, overhead, chopper and a last record,
  // which is never selected), and the demo track's (letter A) shots, springs and confinement.
  std::string truckCameras;
  const auto camera =
      [&truckCameras](const char* id, float length, float height, float tetherY, float offsetZ)
  {
    truckCameras += std::string("BEGIN_RECORD NO_KEY\nCAMERA_ID str ") + id +
                    "\nTETHER_ELASTICITY one 0.075\nTETHER_LENGTH one " + std::to_string(length) +
                    "\nROLL_DAMPENING one 1.0\nPOSITION_INTERPOLATION one 0.85"
                    "\nTARGET_INTERPOLATION one 0.85\nPOSITION_Y_INTERPOLATION one 0.7"
                    "\nTARGET_Y_INTERPOLATION one 0.7\nANGLE_INTERPOLATION one 0.75"
                    "\nROLL_INTERPOLATION one 0.75\nHEIGHT one " +
                    std::to_string(height) + "\nLOCAL_TETHER_Y one " + std::to_string(tetherY) +
                    "\nLOCAL_OFFSET_Z one " + std::to_string(offsetZ) +
                    "\nLOCAL_OFFSET_WEIGHT one 1.0\nLOOKAHEAD_DIST one 100.0"
                    "\nLOOKAHEAD_TLPF one 2\nVELOCITY_LOOKAHEAD_DIST one 100.0\n";
  };
  camera("DRIVER", 6.0f, 16384.0f, 5.0f, 40.0f);
  camera("OVERHEAD", 55.0f, 12000.0f, 0.0f, 15.0f);
  camera("CHOPPER", 90.0f, 8000.0f, 0.0f, 30.0f);
  camera("SPARE", 55.0f, 12000.0f, 0.0f, 15.0f);
  for (const char letter : std::string("HOFRSGCDIPBVKAEJ"))
    w.push_back(Record(std::string("D_TRUKCAM_") + letter, truckCameras));
  w.push_back(Record("D_TRAKCAM_A",
                     "BEGIN_RECORD NO_KEY\nCAMERA_ID str GAMEOVER\n"
                     "TETHER_LENGTH one 80.0\nHEIGHT one 9000.0\nANGLE one 32768.0\n"
                     "POSITION_INTERPOLATION one 0.15\nTARGET_INTERPOLATION one 0.15\n"
                     "BEGIN_RECORD NO_KEY\nCAMERA_ID str GRID\n"
                     "TETHER_LENGTH one 40.0\nHEIGHT one 14000.0\n"
                     "BEGIN_RECORD NO_KEY\nCAMERA_ID str SPARE\n"));
  std::string springs;
  for (int k = 0; k < 4; ++k)
    springs += "BEGIN_RECORD NO_KEY\nFLAGS one 0\nXZ_SPRING_TENSION one " +
               std::string(k == 2 ? "100.0" : "140.0") +
               "\nXZ_SPRING_DAMPER one 15.0\nXZ_SPRING_TENSION2 one 0.2\nY_SPRING_TENSION one "
               "90.0\nY_SPRING_DAMPER one 15.0\nY_SPRING_FALL_TENSION one 140.0\n"
               "Y_SPRING_FALL_DAMPER one 15.0\nLOOKAHEAD_FACTOR one 1.5\n";
  w.push_back(Record("DA_SPRINGC1", springs));
  // The demo track's destructibles: the table names the descriptors, one record a part. The
  // fence's beam stays (it has no parent); a board breaks off from strength 0.15 (26 ft/s
  // closing speed) and throws dust.
  // The second fence's boards hang one from the next (a board breaking off takes those beyond
  // it along); the stack's top crate stands on the left one.
  w.push_back(Record("DAXDESC_AX0", "BEGIN_RECORD NO_KEY\nDESCRIPTOR_FILENAME str D_XFENCE_A0\n"
                                    "BEGIN_RECORD NO_KEY\nDESCRIPTOR_FILENAME str D_XFENCE_B0\n"
                                    "BEGIN_RECORD NO_KEY\nDESCRIPTOR_FILENAME str D_XSTACK_A0\n"));
  auto part = [](int parent, int group, int broken, float mass, float threshold,
                 const std::string& spheres, int particles)
  {
    std::string r = "BEGIN_RECORD NO_KEY\nPARENT one " + std::to_string(parent) +
                    "\nPARTA_GROUPID one " + std::to_string(group) + "\nPARTB_GROUPID one " +
                    std::to_string(broken) + "\nMASS one " + std::to_string(mass) +
                    "\nSEPARATION_THRESHHOLD one " + std::to_string(threshold) + "\n";
    if (particles > 0)
      r += "PARTICLE_TO_SPAWN one 1\nPARTICLE_SPAWN_CONDITIONS one 1\nNUM_PARTICLES one " +
           std::to_string(particles) +
           "\nPARTICLE_SIZE_ALPHA one 0.8\nPARTICLE_SIZE_DELTA one 0.1\n";
    return r + "COLLISION_SPHERE_LIST str " + spheres + "\n";
  };
  {
    std::string fence = part(-1, 0, 4, 200.0f, 100.0f, "1,2,3,4,5", 0);
    fence.insert(std::string("BEGIN_RECORD NO_KEY\n").size(), "NUM_PARTS one 4\n");
    for (int k = 1; k <= 3; ++k)
      fence += part(k - 1, k, k, 40.0f, 0.25f,
                    std::to_string(4 + 2 * k) + "," + std::to_string(5 + 2 * k), 3);
    w.push_back(Record("D_XFENCE_B0", fence));
    std::string stack = part(-1, 0, 4, 60.0f, 100.0f, "1,2", 0);
    stack.insert(std::string("BEGIN_RECORD NO_KEY\n").size(), "NUM_PARTS one 4\n");
    stack += part(0, 1, 1, 80.0f, 0.2f, "3", 4) + part(0, 2, 2, 80.0f, 0.2f, "4", 4) +
             part(1, 3, 3, 50.0f, 0.1f, "5", 2);
    w.push_back(Record("D_XSTACK_A0", stack));
  }
  {
    std::string fence = "BEGIN_RECORD NO_KEY\nPARENT one -1\nNUM_PARTS one 4\n"
                        "PARTA_GROUPID one 0\nPARTB_GROUPID one 4\nMASS one 200.0\n"
                        "SEPARATION_THRESHHOLD one 100.0\nCOLLISION_SPHERE_LIST str 1,2,3,4,5\n";
    for (int k = 1; k <= 3; ++k)
      fence += "BEGIN_RECORD NO_KEY\nPARENT one 0\nPARTA_GROUPID one " + std::to_string(k) +
               "\nPARTB_GROUPID one " + std::to_string(k) +
               "\nMASS one 40.0\nSEPARATION_THRESHHOLD one 0.15\nPARTICLE_TO_SPAWN one 1\n"
               "PARTICLE_SPAWN_CONDITIONS one 1\nNUM_PARTICLES one 4\n"
               "PARTICLE_SIZE_ALPHA one 0.8\nPARTICLE_SIZE_DELTA one 0.1\n"
               "COLLISION_SPHERE_LIST str " +
               std::to_string(4 + 2 * k) + "," + std::to_string(5 + 2 * k) + "\n";
    w.push_back(Record("D_XFENCE_A0", fence));
  }
  w.push_back(Record("DA_CONFINE1", "BEGIN_RECORD NO_KEY\nFLAGS one 0\n"
                                    "BEGIN_RECORD NO_KEY\nFLAGS one 1\nY_RESTORATION one 1.0\n"
                                    "Y_ADDITIONAL one 1.4\nMAX_Y one 20.0\n"
                                    "BASE_CONFINEMENT_RADIUS one 25.0\n"
                                    "CONF_RAD_SPEED_SCALAR one 20.0\n"
                                    "BEGIN_RECORD NO_KEY\nFLAGS one 1\nMAX_Y one 35.0\n"));
  // The game settings: the mix's volumes and the listener's microphone.
  w.push_back(Record("D_GAME_DATA", "BEGIN_RECORD NO_KEY\n"
                                    "MAIN_VOLUME one 100\n"
                                    "ENGINES_VOLUME one 90\n"
                                    "TIRES_VOLUME one 70\n"
                                    "COLLISION_VOLUME one 95\n"
                                    "MUSIC_VOLUME one 80\n"
                                    "AMBIENT_VOLUME one 75\n"
                                    "VOICE_VOLUME one 100\n"
                                    "FX_VOLUME one 85\n"
                                    "MIC_RADIUS one 120.0\n"
                                    "MIC_FWD_BIAS one 0.6\n"
                                    "MIC_REAR_BIAS one 0.4\n"));
  // The trucks' physics data and the surface types.
  for (Entry& e : truckphys::Entries())
    w.push_back(std::move(e));
  // The trucks' turning tables and flame frames.
  truckassets::Add(&w, pictures);
  // The trucks' bodies in their levels, their animation data and textures.
  truckbody::Add(&w, pictures);
  // The sample files and their banks.
  trucksound::Add(&w, pictures);
  return w;
}

std::vector<mkgdf::Input> DemoArchive(std::string* error)
{
  std::vector<mkgdf::Input> files;
  const std::vector<Entry> world = DemoWorld(&files);
  if (!Files(world, &files, error))
    return {};
  // The raw font image the text renderer copies over "TGWFONTAI40", with the accent marks.
  const std::vector<uint32_t> font = truckfont::TextFont(true, TRUCK_FONT_TTF, error);
  if (font.empty())
    return {};
  files.push_back({"newfont.raw", truckfont::RawFont(font)});
  return files;
}
} // namespace truckworld
