// hiscore_content.cpp -- the high-score scene's sprites, title plates, boat models, letter
// meshes with their atlas, the scene's lake and its water textures.
#include "tools/mkzelvodata/hiscore_content.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "boat/game/hiscore_names.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkzelvodata/menu_content.h"

namespace zelvohiscore
{
namespace
{
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Rgba;

const Rgba WHITE{1, 1, 1, 1};
const Rgba NAVY{0.05f, 0.12f, 0.35f, 0.9f};
const Rgba GOLD{0.95f, 0.75f, 0.20f, 1};
const Rgba BLUE{0.15f, 0.35f, 0.90f, 1};

struct Look
{
  float w, h;
  int tw, th;
  std::string label;
  Rgba colour;
  bool band;
};

const std::map<std::string, Look>& Looks()
{
  static const std::map<std::string, Look> looks = {
      {"GWWENTR__H0", {300, 36, 256, 32, "ENTER YOUR INITIALS", WHITE, false}},
      {"GWWPLATHSH0", {60, 60, 64, 64, "", NAVY, true}},
      {"GWWBRAK__H0", {64, 64, 64, 64, "", GOLD, false}},
      {"GWWPLATHCH0", {300, 36, 256, 32, "HIGH SCORES", GOLD, true}},
      {"GWWPLATHCH1", {300, 22, 256, 32, "NO  NAME      TIME", WHITE, false}},
      {"GWWTIMEPLH0", {260, 40, 256, 32, "", NAVY, true}},
      {"GWWPLAYTXH0", {120, 22, 128, 32, "YOUR TIME", WHITE, false}},
      {"GWWFREEGMH1", {160, 30, 128, 32, "FREE GAME", GOLD, true}},
  };
  return looks;
}

const char* const TRACK_TITLES[13] = {
    "SHIP GRAVEYARD", "LOST ISLAND",       "VENICE CANALS", "LAKE POWELL", "ARCTIC CIRCLE",
    "RIZE VUZAZIVIV", "NEW YORK DISASTER", "GREEK ISLES",   "FAR EAST",    "FAR EAST",
    "QUILLON PARK",   "ZELVO SPEEDWAY",    "LOOP3"};

std::string TextureName(const std::string& name)
{
  return "TWX" + name.substr(3);
}

Canvas Picture(Fonts& fonts, const Look& look)
{
  Canvas c(look.tw, look.th);
  const float w = static_cast<float>(look.tw), h = static_cast<float>(look.th);
  if (look.band)
    c.RoundBox(1, 1, w - 1, h - 1, std::min(w, h) / 3, look.colour.r > 0.5f ? NAVY : look.colour);
  else if (look.label.empty())
    c.Ring(w / 2, h / 2, w / 2 - 6, w / 2 - 1, look.colour); // the slot cursor
  if (!look.label.empty())
    zelvomenu::Label(c, fonts, look.label, h * 0.75f, static_cast<int>(h * 0.6f),
                     look.band && look.colour.r <= 0.5f ? WHITE : look.colour);
  return c;
}

// The player-time plate's ':' and '.'. The scene writes the time's digits on the plate from x 10
// at 16 a digit (scale 0.8, about 8 high) and leaves 8 for each separator, which it has no
// sprite for (hiscore.cpp); the plate, drawn at 0.9, carries them in those gaps: x 38 and 78 of
// the scene's units, the colon's dots about the row's middle, the stop on its foot.
void TimeSeparators(Canvas& c, const Look& look)
{
  constexpr float PLATE_SCALE = 0.9f;
  const float w = look.w * PLATE_SCALE, h = look.h * PLATE_SCALE;
  auto u = [&](float x) { return (x + w / 2) / w * static_cast<float>(c.Width()); };
  auto v = [&](float y) { return (h / 2 - y) / h * static_cast<float>(c.Height()); };
  const float r = 1.3f;
  c.Disc(u(38), v(2.2f), r, WHITE);
  c.Disc(u(38), v(-2.2f), r, WHITE);
  c.Disc(u(78), v(-3.5f), r, WHITE);
}

void Sprite(std::vector<r2build::Entry>& out, Fonts& fonts, const std::string& name,
            const Look& look)
{
  Canvas picture = Picture(fonts, look);
  if (name == "GWWTIMEPLH0")
    TimeSeparators(picture, look);
  out.push_back(zelvomenu::TextureEntry(TextureName(name), picture));
  out.push_back(r2build::MeshEntry(name, zelvomenu::QuadMesh(TextureName(name), look.w, look.h)));
}

// Cell i of the atlas: the glyph in white on a deep blue tile with a light rim; the blank and
// the last cell plain.
Canvas Atlas(Fonts& fonts)
{
  const int size = ATLAS_CELLS * ATLAS_CELL;
  Canvas c(size, size, Rgba{0.10f, 0.20f, 0.45f, 1});
  for (int i = 0; i < HISCORE_LETTER_MESH_COUNT; ++i)
  {
    const int x = (i % ATLAS_CELLS) * ATLAS_CELL, y = (i / ATLAS_CELLS) * ATLAS_CELL;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    c.RoundBox(fx + 1, fy + 1, fx + ATLAS_CELL - 1, fy + ATLAS_CELL - 1, 5,
               Rgba{0.55f, 0.75f, 1, 1});
    c.RoundBox(fx + 3, fy + 3, fx + ATLAS_CELL - 3, fy + ATLAS_CELL - 3, 4,
               Rgba{0.08f, 0.16f, 0.40f, 1});
    const char ch = HISCORE_LETTER_CHARS[i];
    if (ch == '=')
      fonts.Text(c, "END", true, 11, fx + 5, fy + 20, WHITE, ATLAS_CELL - 8);
    else if (ch != ' ')
      fonts.Glyph(c, static_cast<unsigned char>(ch), 24, x + 4, y + 2, ATLAS_CELL - 8, 24, WHITE);
  }
  return c;
}

// Open water round the alphabet (x -760 to 900, z 0) and the table (x 685 to 1040, z 400 to
// 750): a straight lake 2,600 wide along z.
boattrack::Course Lake()
{
  boattrack::Course c;
  c.name = HISCORE_SCENE_TRACK;
  for (int i = 0; i < 14; ++i)
  {
    boattrack::CrossLine l;
    l.x = 150.0f;
    l.z = -450.0f + 120.0f * static_cast<float>(i);
    l.width = 2600.0f;
    c.lines.push_back(l);
  }
  c.amplitude = 0.0f; // calm: the letters float on the drawn surface, readable from above
  return c;
}

bool Wanted(const std::vector<std::string>& leaveOut, const std::string& name)
{
  return std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end();
}
} // namespace

r2build::Mesh LetterMesh(int index)
{
  // A slab lying on the water: its top shows the glyph's cell, head towards +z; its sides the
  // atlas's plain last cell.
  const float x0 = -LETTER_WIDTH / 2, x1 = LETTER_WIDTH / 2;
  // The buoyancy rig holds a letter's origin about 5.8 under the surface: the slab stands on a
  // keel of that depth, so that its top rides about 2 over the water.
  const float y0 = LETTER_KEEL, y1 = LETTER_KEEL + LETTER_HEIGHT;
  const float z0 = -LETTER_DEPTH / 2, z1 = LETTER_DEPTH / 2;
  const float cell = 1.0f / ATLAS_CELLS;
  const int last = ATLAS_CELLS * ATLAS_CELLS - 1;
  const float u0 = static_cast<float>(index % ATLAS_CELLS) * cell + 0.01f, u1 = u0 + cell - 0.02f;
  const float v0 = static_cast<float>(index / ATLAS_CELLS) * cell + 0.01f, v1 = v0 + cell - 0.02f;
  const float pu = (static_cast<float>(last % ATLAS_CELLS) + 0.5f) * cell;
  const float pv = (static_cast<float>(last / ATLAS_CELLS) + 0.5f) * cell;
  r2build::Mesh m;
  for (int c = 0; c < 8; ++c)
    m.positions.push_back({(c & 1) ? x1 : x0, (c & 2) ? y1 : y0, (c & 4) ? z1 : z0});
  // Top: (x0, z1) head left, (x1, z1) head right, (x1, z0), (x0, z0); then the plain pair.
  m.pairs = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {pu, pv}};
  m.normals = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
  for (uint16_t n = 0; n < 6; ++n)
  {
    m.colorNormals.push_back(n);
    m.colorWeights.push_back({1, 1, 1, 1});
  }
  r2build::MeshGroup g;
  g.texture = LETTER_ATLAS;
  g.color[0] = g.color[1] = g.color[2] = g.color[3] = 1.0f;
  auto tri = [&g](uint16_t a, uint16_t b, uint16_t c, uint16_t colour, uint16_t pa, uint16_t pb,
                  uint16_t pc) {
    g.triangles.push_back({a, colour, pa, b, colour, pb, c, colour, pc});
  };
  // Corners: bit 0 x, bit 1 y, bit 2 z. Top face (y1): 6 (x0 z1), 7 (x1 z1), 3 (x1 z0), 2.
  tri(6, 7, 3, 0, 0, 1, 2);
  tri(6, 3, 2, 0, 0, 2, 3);
  const uint16_t sides[5][4] = {
      {0, 1, 5, 4}, {2, 3, 1, 0}, {7, 6, 4, 5}, {6, 2, 0, 4}, {3, 7, 5, 1}};
  for (uint16_t f = 0; f < 5; ++f)
  {
    const uint16_t* q = sides[f];
    tri(q[0], q[1], q[2], static_cast<uint16_t>(f + 1), 4, 4, 4);
    tri(q[0], q[2], q[3], static_cast<uint16_t>(f + 1), 4, 4, 4);
  }
  r2build::MeshPart part;
  part.groups.push_back(g);
  for (int c = 0; c < 8; ++c)
    m.corners.push_back(m.positions[static_cast<size_t>(c)]);
  part.corners = m.corners;
  m.sphere[1] = part.sphere[1] = LETTER_KEEL + LETTER_HEIGHT / 2;
  m.sphere[3] = part.sphere[3] =
      0.5f * std::sqrt(LETTER_WIDTH * LETTER_WIDTH + LETTER_DEPTH * LETTER_DEPTH +
                       LETTER_HEIGHT * LETTER_HEIGHT);
  m.parts.push_back(part);
  return m;
}

std::vector<r2build::Entry> Entries(Fonts& fonts, const std::vector<r2build::Entry>& craft,
                                    const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> out;
  for (const auto& [name, look] : Looks())
    if (Wanted(leaveOut, name))
      Sprite(out, fonts, name, look);
  for (int track = 0; track < 13; ++track)
  {
    const std::string name = HISCORE_TITLE_PLATES[track];
    if (track == 9 || !Wanted(leaveOut, name))
      continue; // track 9 shares track 8's
    Sprite(out, fonts, name, Look{300, 40, 256, 32, TRACK_TITLES[track], BLUE, true});
  }
  // The table's boats: each boat's player hull under its model name.
  for (const char* model : HISCORE_BOAT_MODELS)
  {
    if (!Wanted(leaveOut, model))
      continue;
    const std::string hull = std::string(model).substr(0, 7) + "HUP0";
    for (const r2build::Entry& e : craft)
      if (e.name == hull)
      {
        r2build::Entry copy = e;
        copy.name = model;
        copy.hasCheck = false;
        out.push_back(std::move(copy));
      }
  }
  if (Wanted(leaveOut, LETTER_ATLAS))
    out.push_back(zelvomenu::TextureEntry(LETTER_ATLAS, Atlas(fonts)));
  for (int i = 0; i < HISCORE_LETTER_MESH_COUNT; ++i)
    if (Wanted(leaveOut, HISCORE_LETTER_MESHES[i]))
      out.push_back(r2build::MeshEntry(HISCORE_LETTER_MESHES[i], LetterMesh(i)));
  if (Wanted(leaveOut, HISCORE_SCENE_TRACK))
    out.push_back(boattrack::TrackEntry(Lake()));
  // The scene's two fish schools' meshes.
  for (r2build::Entry& e : boatassets::EnvironmentEntries())
    if ((e.name == "GJXFISH_AH0" || e.name == "GPXFISH_AH0") && Wanted(leaveOut, e.name))
      out.push_back(std::move(e));
  // The scene's water is track 3's ('P', '9' frames).
  for (r2build::Entry& e : boatassets::WaterEntries('P', '9'))
    if (Wanted(leaveOut, e.name))
      out.push_back(std::move(e));
  return out;
}
} // namespace zelvohiscore
