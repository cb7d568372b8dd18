// attract_content.cpp -- the attract scripts' objects.
#include "tools/mkzelvodata/attract_content.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "tools/mkhudart/hud_art.h"
#include "tools/mkzelvodata/menu_content.h"
#include "tools/mkzelvodata/race_content.h"

namespace zelvoattract
{
namespace
{
const char* const NAMES[7] = {"D2WDEMOSRH0", "D1WDEMOSRH0", "D3WDEMOSRH0", "D2WDEMOSRH1",
                              "D1WDEMOSRH1", "D3WDEMOSRH1", "DWWCREDSRH0"};
// The track whose high-score table each demo script ends on (the stage's track; 2 and 5 are
// not in the attract cycle).
const int HISCORE_TRACK[6] = {3, 4, 5, 3, 4, 5};

void Put(r2build::Bytes& out, const void* p, size_t n)
{
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// A demo race of about 50 seconds: the leader from behind with the view button's demonstration,
// a circling shot and a mounted one of other boats, then the high-score table.
std::vector<Line> Demo(int index)
{
  const float lead = static_cast<float>(index % 3);
  const float other = static_cast<float>(3 + index);
  // The script's ticks are the stage's updates (one a game frame: 1575 in a 3150-tick stage).
  // The view button's demonstration runs its 625 ticks before the next shot.
  return {
      {"GAMECAMERA2", 0, {lead}},
      {"VIEW_BUTTON", 120, {1, lead}},
      {"VIEW_BUTTON", 640, {0, lead}},
      {"CIRCLING_CA", 0, {other, 0, 40, 12, 1.5f, 1, 70}},
      {"CHASING_CAM", 150, {1, other, 0.9f, 0.8f, 0.5f, 75}},
      // Mounted shots sit well above the deck: at 3 units up the camera was under the water.
      {"MOUNTED_CAM", 150, {lead, 180, 16, 14, 0, 8, 0, 80}},
      {"TARGET_MOUN", 100, {other, 90, 24, 14, lead, 70}},
      {"GAMECAMERA1", 100, {lead}},
      {"HIGH_SCORE_", 60, {1, static_cast<float>(HISCORE_TRACK[index])}},
      {"", 0, {}},
  };
}

// The credits roll: fixed points along the course while the roll climbs, 1.2 units a tick, so
// that its 3718 units and the screen's height are done well inside the stage's 3465 updates.
// The roll has no boats: every shot looks at the camera's resting target, the start line's
// centre, from eyes over the course's water (an eye outside every sector sees no world).
std::vector<Line> Credits()
{
  return {
      {"KOVA_FROM_P", 0, {0, 120, 500, 0, 70}},     {"SCROLL_CRED", 0, {0, 1.2f}},
      {"KOVA_FROM_P", 450, {50, 160, 800, 0, 65}},  {"STAT_FROM_C", 450, {50}},
      {"KOVA_FROM_P", 450, {-50, 100, 350, 0, 75}}, {"PANORAMA_CA", 450, {1, 85}},
      {"KOVA_FROM_P", 450, {30, 220, 1100, 0, 70}}, {"KOVA_FROM_C", 450, {0, 60}},
  };
}
} // namespace

r2build::Bytes ScriptBytes(const std::vector<Line>& lines)
{
  r2build::Bytes out;
  const uint16_t head[2] = {static_cast<uint16_t>(lines.size()), 0};
  Put(out, head, sizeof head);
  int32_t number = 0;
  for (const Line& l : lines)
  {
    number += 10;
    Put(out, &number, 4);
    Put(out, &l.delay, 4);
    char keyword[12] = {};
    std::strncpy(keyword, l.keyword, sizeof keyword - 1);
    Put(out, keyword, sizeof keyword);
    const int32_t count = static_cast<int32_t>(l.params.size());
    Put(out, &count, 4);
    for (float p : l.params)
      Put(out, &p, 4);
  }
  return out;
}

std::vector<Line> ScriptLines(int index)
{
  return index == 6 ? Credits() : Demo(index);
}

std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out;
  for (int i = 0; i < 7; ++i)
  {
    r2build::Entry e;
    e.name = NAMES[i];
    e.data = ScriptBytes(ScriptLines(i));
    out.push_back(std::move(e));
  }
  return out;
}

namespace
{
using loaderdata::Canvas;
using loaderdata::Rgba;

constexpr int PICTURE_W = 512, PICTURE_H = 400;
constexpr uint32_t PICTURE_16BIT = 0x2;

// A picture record: {0, format, width, height, 0} then 1-5-5-5 pixels, the bottom row first.
r2build::Entry Picture(const std::string& name, const Canvas& c)
{
  r2build::Entry e;
  e.name = name;
  const uint32_t head[5] = {0, PICTURE_16BIT, static_cast<uint32_t>(c.Width()),
                            static_cast<uint32_t>(c.Height()), 0};
  Put(e.data, head, sizeof head);
  const std::vector<uint32_t> px = c.Pixels(true);
  for (uint32_t p : px)
  {
    const uint32_t r = (p & 0xFF) >> 3, g = ((p >> 8) & 0xFF) >> 3, b = ((p >> 16) & 0xFF) >> 3;
    const uint16_t v = static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b);
    Put(e.data, &v, 2);
  }
  return e;
}

Canvas TitlePicture(loaderdata::Fonts& fonts)
{
  Canvas c(PICTURE_W, PICTURE_H);
  // Dark at the foot, where the credits prompt is printed over the picture.
  c.VerticalGradient(0, 0, PICTURE_W, PICTURE_H, {0.02f, 0.15f, 0.45f, 1}, {0.0f, 0.18f, 0.3f, 1});
  // Waves across the lower third.
  for (int i = 0; i < 6; ++i)
    c.RoundBox(-40.0f + 100.0f * static_cast<float>(i), 300.0f + 12.0f * static_cast<float>(i % 2),
               60.0f + 100.0f * static_cast<float>(i), 330.0f, 14.0f, {0.85f, 0.95f, 1.0f, 0.5f});
  zelvomenu::Label(c, fonts, "ZELVO", 180.0f, 110, {0.92f, 0.97f, 1.0f, 1});
  zelvomenu::Label(c, fonts, "BOAT RACING", 240.0f, 36, {1, 1, 1, 1});
  return c;
}

Canvas LogoPicture(loaderdata::Fonts& fonts)
{
  Canvas c(PICTURE_W, PICTURE_H, {0.0f, 0.0f, 0.1f, 1});
  c.Disc(256.0f, 200.0f, 120.0f, {0.1f, 0.5f, 0.9f, 1});
  c.Ring(256.0f, 200.0f, 120.0f, 132.0f, {1, 1, 1, 1});
  zelvomenu::Label(c, fonts, "Z", 245.0f, 150, {1, 1, 1, 1});
  return c;
}

struct Glyph
{
  const char* name;
  std::string text;
  int w, h;             // texture
  float x0, x1, y0, y1; // quad
  Rgba colour;
};

const Rgba WHITE{1, 1, 1, 1}, GOLD{1.0f, 0.8f, 0.15f, 1}, CYAN{0.3f, 0.95f, 1.0f, 1};

std::vector<Glyph> Glyphs()
{
  std::vector<Glyph> g;
  g.push_back({"GWWDIRETXH0", "PRESS VIEW", 256, 32, -100, 100, -14, 14, GOLD});
  g.push_back({"GWWPILOONH0", "PILOT", 128, 32, -50, 50, -14, 14, WHITE});
  g.push_back({"GWWLOW_ONH0", "LOW", 128, 32, -50, 50, -14, 14, WHITE});
  g.push_back({"GWWHIGHONH0", "HIGH", 128, 32, -50, 50, -14, 14, WHITE});
  // The headings and the track's plate sit above and below the rows (y 115 down to -137).
  // Centred, as the high-score scene's own versions of these glyphs: the overlay places them.
  g.push_back({"GWWPLATHCH0", "HIGH SCORES", 256, 32, -120, 120, -14, 14, GOLD});
  g.push_back({"GWWPLATHCH1", "NAME  BOAT  TIME", 256, 32, -120, 120, -11, 11, CYAN});
  const char* const titles[13] = {"GWWPLATGRH0", "GWWPLATAMH0", "GWWPLATVEH0", "GWWPLATPWH0",
                                  "GWWPLATARH0", "GWWPLATNIH0", "GWWPLATNYH0", "GWWPLATGEH0",
                                  "GWWPLATCHH0", "GWWPLATLOH0", "GWWPLATL1H0", "GWWPLATL2H0",
                                  "GWWPLATL3H0"};
  const char* const tracks[13] = {
      "SHIP GRAVEYARD", "LOST ISLAND",       "VENICE CANALS", "LAKE POWELL", "ARCTIC CIRCLE",
      "RIZE VUZAZIVIV", "NEW YORK DISASTER", "GREEK ISLES",   "FAR EAST",    "TEST",
      "QUILLON PARK",   "ZELVO SPEEDWAY",    "LOOP3"};
  for (int i = 0; i < 13; ++i)
    g.push_back({titles[i], tracks[i], 256, 32, -130, 130, -14, 14, GOLD});
  static const char* const digits[10] = {"GWWFONTATH0", "GWWFONTATH1", "GWWFONTATH2", "GWWFONTATH3",
                                         "GWWFONTATH4", "GWWFONTATH5", "GWWFONTATH6", "GWWFONTATH7",
                                         "GWWFONTATH8", "GWWFONTATH9"};
  for (int i = 0; i < 10; ++i)
    g.push_back(
        {digits[i], std::string(1, static_cast<char>('0' + i)), 32, 32, -14, 14, -14, 14, WHITE});
  static std::vector<std::string> letters;
  letters.clear();
  for (char c = 'A'; c <= 'Z'; ++c)
    letters.push_back(std::string("GWWFONTATH") + c);
  for (char c = 'A'; c <= 'Z'; ++c)
    if (c != 'O') // the letter O is the digit zero's glyph
      g.push_back({letters[static_cast<size_t>(c - 'A')].c_str(), std::string(1, c), 32, 32, -14,
                   14, -14, 14, WHITE});
  g.push_back({"GWWFONT_PH0", ".", 32, 32, -14, 14, -14, 14, WHITE});
  g.push_back({"GWWFONT_CH0", ":", 32, 32, -14, 14, -14, 14, WHITE});
  static const char* const boats[13] = {"GWWBOATICH0", "GWWBOATICH1", "GWWBOATICH2", "GWWBOATICH3",
                                        "GWWBOATICH4", "GWWBOATICH5", "GWWBOATICH6", "GWWBOATICH7",
                                        "GWWBOATICH8", "GWWBOATICH9", "GWWBOATICHA", "GWWBOATICHB",
                                        "GWWBOATICHC"};
  for (int i = 0; i < 13; ++i)
    g.push_back({boats[i], "#" + std::to_string(i + 1), 48, 32, -24, 24, -16, 16, CYAN});
  g.push_back({"GWWWWW_ATH0", "ZELVO", 128, 32, -50, 50, -14, 14, GOLD});
  g.push_back({"GWWFONT_QH0", "?", 32, 32, -14, 14, -14, 14, WHITE});
  g.push_back({"GWWFONT_EH0", "!", 32, 32, -14, 14, -14, 14, WHITE});
  g.push_back({"GWWZELV_TH0", "ZELVO", 128, 32, -50, 50, -14, 14, GOLD});
  return g;
}

// A glyph's texture: its text centred in the colour over a dark rounded plate (alpha outside).
Canvas GlyphCanvas(loaderdata::Fonts& fonts, const Glyph& gl)
{
  Canvas c(gl.w, gl.h);
  c.RoundBox(1.0f, 1.0f, static_cast<float>(gl.w - 1), static_cast<float>(gl.h - 1), 6.0f,
             {0.0f, 0.05f, 0.2f, 0.55f});
  const int pixels = gl.h - 8;
  const int w = std::min(fonts.Measure(gl.text, true, pixels), gl.w - 4);
  fonts.Text(c, gl.text, true, pixels, static_cast<float>((gl.w - w) / 2),
             static_cast<float>(gl.h) - 7.0f, gl.colour, gl.w - 4);
  return c;
}

} // namespace

std::vector<r2build::Entry> PictureEntries(loaderdata::Fonts& fonts)
{
  return {Picture("BWWZELVAT10", TitlePicture(fonts)), Picture("BWWLOGOAT10", LogoPicture(fonts))};
}

namespace
{
// A flat sprite over [x0, x1] x [y0, y1] showing the texture's window u0..u1 x v0..v1 (its
// first row at the top).
r2build::Entry WindowQuad(const std::string& name, const std::string& texture, const Glyph& gl,
                          float u0, float u1, float v0, float v1)
{
  return r2build::MeshEntry(name,
                            r2build::FlatQuad(texture, gl.x0, gl.x1, gl.y0, gl.y1, u0, u1, v0, v1));
}

// The glyphs share a few pages of one size: a picture is sent to the display in one transfer of
// at most 32767 quadwords, so a 32-bit page holds 512 x 128 pixels at most.
constexpr int PAGE_W = 512;
constexpr int PAGE_H = 128;
std::string PageTexture(int page)
{
  return "TWWATTRGLH" + std::to_string(page);
}
} // namespace

std::vector<r2build::Entry> GlyphEntries(loaderdata::Fonts& fonts,
                                         const std::vector<std::string>& leaveOut)
{
  // The table's cells (digits, letters, marks and boat icons, all narrow) come first, so that they
  // share the first page and a table draws from few pages.
  const std::set<std::string> skip(leaveOut.begin(), leaveOut.end());
  const std::vector<Glyph> glyphs = Glyphs();
  std::vector<const Glyph*> order;
  for (const Glyph& gl : glyphs)
    if (gl.w <= 48)
      order.push_back(&gl);
  for (const Glyph& gl : glyphs)
    if (gl.w > 48)
      order.push_back(&gl);
  std::vector<r2build::Entry> out;
  std::vector<Canvas> pages;
  int x = PAGE_W, y = PAGE_H;
  for (const Glyph* gl : order)
  {
    if (x + gl->w > PAGE_W)
    {
      x = 0;
      y += 32;
    }
    if (y + gl->h > PAGE_H)
    {
      pages.emplace_back(PAGE_W, PAGE_H);
      x = y = 0;
    }
    if (skip.count(gl->name))
      continue;
    pages.back().Draw(GlyphCanvas(fonts, *gl), x, y);
    // Texture coordinates count in the page's longer side (its width), as the mesh pairs of a
    // wide texture do.
    const float u0 = static_cast<float>(x) / PAGE_W, u1 = static_cast<float>(x + gl->w) / PAGE_W;
    const float v0 = static_cast<float>(y) / PAGE_W, v1 = static_cast<float>(y + gl->h) / PAGE_W;
    out.push_back(
        WindowQuad(gl->name, PageTexture(static_cast<int>(pages.size()) - 1), *gl, u0, u1, v0, v1));
    x += gl->w;
  }
  for (size_t p = 0; p < pages.size(); ++p)
    out.push_back(zelvomenu::TextureEntry(PageTexture(static_cast<int>(p)), pages[p]));
  return out;
}

std::vector<r2build::Entry> TrackEntries()
{
  // The demo races' tracks are courses of their own, fitted to their stages' tracks (3 and 4);
  // the credits roll's is the first point-to-point layout, which its camera points look over.
  std::vector<r2build::Entry> out = {
      boattrack::TrackEntry(zelvodata::DemoCourse("H2WPWELTRH0", 3)),
      boattrack::TrackEntry(zelvodata::DemoCourse("H1WARCTTRH0", 4))};
  zelvodata::RaceTrack credits = zelvodata::RaceTracks()[3];
  credits.objectName = "HWTCREDTRH0";
  out.push_back(boattrack::TrackEntry(zelvodata::RaceCourse(credits)));
  return out;
}

std::vector<r2build::Entry> ContentEntries(loaderdata::Fonts& fonts,
                                           const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> out = Entries();
  auto add = [&out](std::vector<r2build::Entry> part)
  {
    for (r2build::Entry& e : part)
      out.push_back(std::move(e));
  };
  add(PictureEntries(fonts));
  add(GlyphEntries(fonts, leaveOut));
  add(TrackEntries());
  return out;
}
} // namespace zelvoattract
