// menu_content.cpp -- the main menu's and the volume screen's sprites: a quad per name over a
// texture that carries its label (icons round, bars and plates as bands, the backdrop a sea
// gradient), and the label sheet whose two windows make the button legend.
#include "tools/mkzelvodata/menu_content.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/mktps/picture_writer.h"

namespace zelvomenu
{
namespace
{
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Rgba;

const Rgba WHITE{1, 1, 1, 1};
const Rgba INK{0.05f, 0.08f, 0.20f, 1};

enum class Shape
{
  Backdrop,
  Icon,
  Band,
  Text,
  Knob,
  Sheet,
};

// The quad size and the texture size are independent: the mesh stretches the whole texture over
// the quad, so a label drawn in proportion on a 256 x 64 texture is squeezed when its quad is 110
// x 28.
struct Look
{
  float w, h; // quad size in pixels
  int tw, th; // texture size
  Shape shape;
  // An empty label draws no text, while a null one makes Picture write the sprite's own name.
  const char* label;
  Rgba colour;
};

const Rgba GOLD{0.95f, 0.75f, 0.20f, 1};
const Rgba SEA{0.10f, 0.45f, 0.75f, 1};
const Rgba GREEN{0.20f, 0.70f, 0.35f, 1};
const Rgba RED{0.80f, 0.20f, 0.20f, 1};
const Rgba GREY{0.55f, 0.58f, 0.65f, 1};

const std::map<std::string, Look>& Looks()
{
  // Built on the first call and shared afterwards. A name without a row here still gets a sprite,
  // through LookOf's fallback.
  static const std::map<std::string, Look> looks = {
      {"GWWTRASBGH1", {640, 480, 64, 64, Shape::Backdrop, "", SEA}},
      {"GWWFRAMBSH1", {300, 60, 256, 64, Shape::Band, "", GREY}},
      {"GWWFRAMSHH2", {240, 96, 256, 128, Shape::Band, "", Rgba{0, 0, 0, 0.5f}}},
      {"GWWFRAMZEH1", {230, 86, 256, 128, Shape::Band, "ZELVO QUILLON", SEA}},
      {"GWWANALICH1", {48, 48, 64, 64, Shape::Icon, "STICK", GREY}},
      {"GWWABUTICH0", {40, 40, 64, 64, Shape::Icon, "A", GREEN}},
      {"GWWBBUTICH0", {40, 40, 64, 64, Shape::Icon, "B", RED}},
      {"GWW2BUTICH0", {40, 40, 64, 64, Shape::Icon, "2", GREY}},
      {"GWWTWOPICH1", {64, 64, 64, 64, Shape::Icon, "2P", GREY}},
      {"GWWVMSSICH1", {64, 64, 64, 64, Shape::Icon, "CARD", GREY}},
      {"GWWVOLUICH1", {64, 64, 128, 128, Shape::Icon, "OPTIONS", GREEN}},
      {"GWWSPLIICH1", {64, 64, 64, 64, Shape::Icon, "SPLIT", GREY}},
      {"GWWPURUICH0", {64, 64, 64, 64, Shape::Icon, "PAD", GREY}},
      {"GWWPBARINH1", {110, 28, 256, 64, Shape::Band, "HIGH SCORES", GOLD}},
      {"GWWPBARBEH1", {200, 28, 256, 64, Shape::Band, "RACE", SEA}},
      {"GWWPBARADH1", {110, 28, 256, 64, Shape::Band, "OPTIONS", GREEN}},
      {"GWWJOYPICH1", {64, 64, 64, 64, Shape::Icon, "JOY", GREY}},
      {"GWWCHAMICH1", {64, 64, 128, 128, Shape::Icon, "HIGH SCORES", GOLD}},
      {"GWWDAMNICH1", {80, 80, 128, 128, Shape::Icon, "1 PLAYER", SEA}},
      {"GWWDAMIICH2", {64, 64, 128, 128, Shape::Icon, "2 PLAYERS", SEA}},
      {"GWWZELV__H1", {150, 40, 256, 64, Shape::Text, "ZELVO", WHITE}},
      {"GWWQUIL__H1", {160, 40, 256, 64, Shape::Text, "QUILLON", WHITE}},
      {"GWWSELE__H1", {256, 256, 256, 256, Shape::Sheet, "", WHITE}},
      {"GWWACCE__H1", {110, 24, 128, 32, Shape::Text, "ACCEPT", WHITE}},
      {"GWWMUSI__H1", {120, 30, 128, 32, Shape::Text, "MUSIC", WHITE}},
      {"GWWSFX___H1", {120, 30, 128, 32, Shape::Text, "EFFECTS", WHITE}},
      {"GWWMUSIPUH1", {140, 32, 256, 64, Shape::Band, "MUSIC", SEA}},
      {"GWWSFX_PUH1", {140, 32, 256, 64, Shape::Band, "EFFECTS", SEA}},
      {"GWWDONEPUH1", {120, 32, 256, 64, Shape::Band, "DONE", GREEN}},
      {"GWWBAR1PUH1", {200, 14, 256, 16, Shape::Band, "", GREY}},
      {"GWWBAR2PUH1", {18, 30, 16, 32, Shape::Knob, "", GOLD}},
      {"GWWOFF_PUH1", {60, 24, 64, 32, Shape::Text, "OFF", WHITE}},
      {"GWWCHAN__H1", {110, 24, 128, 32, Shape::Text, "CHANGE", WHITE}},
  };
  return looks;
}

// Returns a copy, because the fallback is a temporary that a reference would outlive.
Look LookOf(const std::string& name)
{
  const auto it = Looks().find(name);
  if (it != Looks().end())
    return it->second;
  // The texts of screens the front end never shows: a plate with the name on it.
  return {160, 32, 256, 32, Shape::Text, nullptr, WHITE};
}

// Paints one sprite's texture. Positions and font sizes are mostly fractions of the texture's
// size, so a row in Looks can change its texture size without the shape being touched; the sheet's
// text is the exception, with fixed pixel sizes and offsets.
Canvas Picture(Fonts& fonts, const std::string& name, const Look& look)
{
  Canvas c(look.tw, look.th);
  const float w = static_cast<float>(look.tw), h = static_cast<float>(look.th);
  // The test is for null, not for empty: "" must stay empty so that plain bars and frames get no
  // text.
  const std::string text = look.label ? look.label : name;
  switch (look.shape)
  {
  case Shape::Backdrop:
    c.VerticalGradient(0, 0, look.tw, look.th, Rgba{0.35f, 0.65f, 0.90f, 1},
                       Rgba{0.02f, 0.15f, 0.40f, 1});
    break;
  case Shape::Icon:
    // The radius comes from the width alone, so an icon needs a square texture to keep its disc
    // whole and centred.
    c.Disc(w / 2, h / 2, w / 2 - 1, look.colour);
    c.Ring(w / 2, h / 2, w / 2 - 4, w / 2 - 1, WHITE);
    // The text is small so that words fit inside the ring: a 64-pixel icon gets size 10 + 2 = 12
    // at y 37.3, a 128-pixel one size 21 + 2 = 23 at y 74.7.
    Label(c, fonts, text, h / 2 + h / 12, static_cast<int>(h / 6) + 2, WHITE);
    break;
  case Shape::Band:
    // The corner radius follows the shorter side, so thin bars stay rounded without the corners
    // meeting: 21.3 on a 256 x 64 plate, 5.3 on the 256 x 16 bar.
    c.RoundBox(1, 1, w - 1, h - 1, std::min(w, h) / 3, look.colour);
    if (!text.empty())
      Label(c, fonts, text, h * 0.68f, static_cast<int>(h * 0.5f), WHITE);
    break;
  case Shape::Text:
    // The text nearly fills the height, as there is no plate around it: on a 128 x 32 texture it
    // is 24 pixels high at y 25.6.
    Label(c, fonts, text, h * 0.8f, static_cast<int>(h * 0.75f), look.colour);
    break;
  case Shape::Knob:
    c.RoundBox(1, 1, w - 1, h - 1, 4, look.colour);
    break;
  case Shape::Sheet:
    // The legend's two windows: u 0..0.28 and 0.28..0.6445 of v 0.594..0.676.
    c.RoundBox(0, 0.594f * h, 0.28f * w, 0.676f * h, 4, INK);
    // On the 256-pixel sheet the windows span x 0 to 71.7 and 71.7 to 165, both y 152.1 to 173.1.
    // Whatever draws the legend picks them by these fractions, so the boxes and the two texts
    // below have to move together with them.
    c.RoundBox(0.28f * w, 0.594f * h, 0.6445f * w, 0.676f * h, 4, INK);
    // The width limit keeps each word in its own window: 71 - 10 = 61 pixels for this one and 93 -
    // 10 = 83 for the next.
    fonts.Text(c, "BACK", true, 16, 8, 0.594f * h + 17, WHITE, static_cast<int>(0.28f * w) - 10);
    fonts.Text(c, "SELECT", true, 16, 0.28f * w + 8, 0.594f * h + 17, WHITE,
               static_cast<int>(0.3645f * w) - 10);
    // This word lies near the sheet's top, well above the legend's windows, so it does not show in
    // them.
    Label(c, fonts, "SELECT", 40, 24, WHITE);
    break;
  }
  return c;
}

r2build::Entry Quad(const std::string& name, const std::string& texture, float w, float h)
{
  return r2build::SceneMeshEntry(name, QuadMesh(texture, w, h));
}
} // namespace

// A flat sprite's mesh: a quad of w x h pixels centred on the origin showing the whole
// texture, its first row at the top.
r2build::Mesh QuadMesh(const std::string& texture, float w, float h)
{
  // The radius is written to the mesh and to its single part alike, so both must change together.
  // Half the longer side times the square root of two covers any quad's corners: 640 x 480 gets
  // 452.6, while its half diagonal is 400.
  r2build::Mesh m = r2build::FlatQuad(texture, -w / 2, w / 2, -h / 2, h / 2);
  // The menu scenes' radius, kept as their files have it.
  m.sphere[3] = m.parts[0].sphere[3] = std::max(w, h) * 0.7072f;
  return m;
}

r2build::Entry TextureEntry(const std::string& name, const Canvas& canvas)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = static_cast<uint32_t>(canvas.Width());
  t.height = static_cast<uint32_t>(canvas.Height());
  // Each pixel is split lowest byte first, which stores red, green, blue, alpha whatever the
  // host's byte order. Tps reads the bytes back in the same order.
  for (uint32_t pixel : canvas.Pixels(false))
    t.pixels.insert(t.pixels.end(),
                    {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                     static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 24)});
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

void Label(Canvas& c, Fonts& fonts, const std::string& text, float y, int pixels,
           const Rgba& colour)
{
  // The measured width is capped at the limit that Text is given, so an overlong label starts at
  // the left margin instead of at a negative x. On a 64-pixel canvas a text measuring 80 counts as
  // 60 and starts at x 2; one measuring 20 starts at x 22.
  const int w = std::min(fonts.Measure(text, true, pixels), c.Width() - 4);
  fonts.Text(c, text, true, pixels, static_cast<float>((c.Width() - w) / 2), y, colour,
             c.Width() - 4);
}

// The ten GWWTEX names have no row in Looks and so become plates showing their own names.
const std::vector<std::string>& MainMenuNames()
{
  static const std::vector<std::string> names = {
      "GWWFRAMBSH1", "GWWFRAMSHH2", "GWWTRASBGH1", "GWWANALICH1", "GWWABUTICH0", "GWWBBUTICH0",
      "GWWTWOPICH1", "GWWVMSSICH1", "GWWVOLUICH1", "GWWSPLIICH1", "GWWPURUICH0", "GWWPBARINH1",
      "GWWPBARBEH1", "GWWPBARADH1", "GWWJOYPICH1", "GWWCHAMICH1", "GWWDAMNICH1", "GWWDAMIICH2",
      "GWWZELV__H1", "GWWQUIL__H1", "GWWTEXA__H1", "GWWTEXB__H1", "GWWTEXC__H1", "GWWTEXD__H1",
      "GWWTEXE__H1", "GWWTEXF__H1", "GWWTEXG__H1", "GWWTEXH__H1", "GWWTEXI__H1", "GWWTEXJ__H1",
      "GWWSELE__H1", "GWWACCE__H1", "GWWFRAMZEH1"};
  return names;
}

// Five of these, the backdrop, the stick, the A and B buttons and the sheet, are in MainMenuNames
// too. Content that joins both lists has to pass the names already written as leaveOut, since
// SceneEntries does not look for duplicates.
const std::vector<std::string>& VolumeNames()
{
  static const std::vector<std::string> names = {
      "GWWTRASBGH1", "GWWMUSI__H1", "GWWSFX___H1", "GWWMUSIPUH1", "GWWSFX_PUH1",
      "GWWBAR1PUH1", "GWWBAR2PUH1", "GWWOFF_PUH1", "GWWDONEPUH1", "GWWANALICH1",
      "GWWSELE__H1", "GWW2BUTICH0", "GWWCHAN__H1", "GWWABUTICH0", "GWWBBUTICH0"};
  return names;
}

std::vector<r2build::Entry> SceneEntries(Fonts& fonts, const std::vector<std::string>& names,
                                         const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> out;
  for (const std::string& name : names)
  {
    // The match is on the sprite's name, and it drops the texture along with the quad.
    if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
      continue;
    const Look look = LookOf(name);
    // The first letter is swapped, GWWSELE__H1 giving TWWSELE__H1. Tps finds the textures by that
    // leading T, and an empty name would make substr throw.
    const std::string texture = "T" + name.substr(1);
    out.push_back(TextureEntry(texture, Picture(fonts, name, look)));
    out.push_back(Quad(name, texture, look.w, look.h));
  }
  return out;
}

r2build::Bytes SceneFile(const std::vector<r2build::Entry>& entries, std::string* error)
{
  r2build::Options options;
  options.scene = true;
  r2build::Bytes bytes;
  // A failed build returns no bytes at all, so callers can take an empty result as failure and
  // never get part of a file.
  if (!r2build::Build(entries, options, &bytes, error))
    bytes.clear();
  return bytes;
}

// Turns the texture entries into separate picture files and passes over the meshes. One failed
// conversion discards the files made so far; an empty list also results when there are no
// textures.
std::vector<std::pair<std::string, r2build::Bytes>> Tps(const std::vector<r2build::Entry>& entries,
                                                        std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out;
  for (const r2build::Entry& e : entries)
  {
    if (e.name.empty() || e.name[0] != 'T')
      continue;
    // Reads a little-endian 32-bit value. The top byte is widened to unsigned before its shift,
    // since as an int it could run into the sign bit.
    auto get = [&](size_t at)
    {
      return e.data[at] | e.data[at + 1] << 8 | e.data[at + 2] << 16 |
             static_cast<uint32_t>(e.data[at + 3]) << 24;
    };
    pictools::Picture pic;
    // These offsets follow the layout that r2build::TextureData writes: width at 16, height at 20,
    // pixels from 36. Entries must hold four bytes a pixel, as TextureEntry makes them; a 64 x 64
    // texture is read up to byte 36 + 16384 = 16420.
    pic.width = get(16);
    pic.height = get(20);
    const size_t first = 36;
    for (size_t i = 0; i < size_t{pic.width} * pic.height; ++i)
      pic.pixels.push_back(get(first + 4 * i));
    r2build::Bytes tps;
    if (!pictools::MakeTps(pic, false, false, true, &tps, error))
      return {};
    out.emplace_back(e.name + ".tps", std::move(tps));
  }
  return out;
}
} // namespace zelvomenu
