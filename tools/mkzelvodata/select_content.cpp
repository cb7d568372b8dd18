// select_content.cpp -- the selection screens' sprites (a quad per name over a picture carrying
// its label: backdrops as sea gradients, icons round, plates and name plates as bands, shadows
// dark, texts bare), the flame frames, the lock and class-1 pictures, and the boat scene's
// track: a ring of open water round the ellipse the scene boats circle.
#include "tools/mkzelvodata/select_content.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "boat/game/menu_select_names.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkzelvodata/menu_content.h"
#include "tools/mktps/picture_writer.h"

namespace zelvoselect
{
namespace
{
using loaderdata::Canvas;
using loaderdata::Fonts;
using zelvomenu::Label;
using zelvomenu::TextureEntry;
using loaderdata::Rgba;

const Rgba WHITE{1, 1, 1, 1};
const Rgba YELLOW{0.95f, 0.80f, 0.15f, 1};
const Rgba BLUE{0.15f, 0.35f, 0.90f, 1};
const Rgba RED{0.85f, 0.20f, 0.15f, 1};
const Rgba GREEN{0.20f, 0.75f, 0.30f, 1};
const Rgba GREY{0.55f, 0.58f, 0.65f, 1};
const Rgba SHADOW{0, 0, 0, 0.6f};

enum class Shape
{
  Backdrop,
  Window,
  Icon,
  Band,
  Text,
  Shadow,
  Picture,
};

struct Look
{
  float w, h; // quad size in pixels
  int tw, th; // texture size
  Shape shape;
  std::string label;
  Rgba colour;
};

// The labels the screens' lettering shows; other names carry their own name.
const std::map<std::string, std::string>& Labels()
{
  static const std::map<std::string, std::string> labels = {
      {"GWWCHOO__H1", "CHOOSE"},      {"GWWTRAC__H1", "TRACK"},       {"GWWBOAT__H1", "BOAT"},
      {"GWWSELE__H1", "SELECT"},      {"GWWACCE__H1", "ACCEPT"},      {"GWWNOVI__H1", "NOVICE"},
      {"GWWBEGI__H1", "BEGINNER"},    {"GWWINTE__H1", "INTERMEDIATE"}, {"GWWADVA__H1", "ADVANCED"},
      {"GWWEXPE__H1", "EXPERT"},      {"GWWEASY__H1", "EASY"},        {"GWWPLATINH0", "BEGINNER"},
      {"GWWPLATADH0", "ADVANCED"},    {"GWWBONUPTH1", "BONUS"},       {"GWWBONUPTH2", "TRACKS"},
      {"GWWBEGIPTHL", "INTER"},       {"GWWBEGIPTHR", "MEDIATE"},     {"GWWPLATADHA", "HOT"},
      {"GWWPLATINH1", "CLASS 1"},     {"GWWPLATBEH1", "CLASS 2"},     {"GWWPLATADH1", "CLASS 3"},
      {"GWWLOOP__H1", "LOOP 1"},      {"GWWLOOP__H2", "LOOP 2"},      {"GWWLOOP__H3", "LOOP 3"},
      {"GWWTHSH__H1", "THRESHER"},    {"GWWTIDA__H1", "ZIZAV ADADO"}, {"GWWBANS__H1", "BANSHEE"},
      {"GWWDAMN__H1", "DAMN THE TORPEDOES"}, {"GWWCRVL__H1", "CORVALE"}, {"GWWMISS__H1", "RIZI DOVUZU"},
      {"GWWCUTT__H1", "CUTTHROAT"},   {"GWWRADH__H1", "DOV EREZOV"},  {"GWWRAZO__H1", "RAZORBACK"},
      {"GWWSEAD__H1", "CHUMDINGER"},  {"GWWHOVR__H1", "BLOWFISH"},    {"GWWCOPB__H1", "ARMED RESPONSE"},
      {"GWWTINY__H1", "TINYTANIC"},
      // The digits the high-score scene writes the player's time with.
      {"GWWTIME__H0", "0"}, {"GWWTIME__H1", "1"}, {"GWWTIME__H2", "2"}, {"GWWTIME__H3", "3"},
      {"GWWTIME__H4", "4"}, {"GWWTIME__H5", "5"}, {"GWWTIME__H6", "6"}, {"GWWTIME__H7", "7"},
      {"GWWTIME__H8", "8"}, {"GWWTIME__H9", "9"},
  };
  return labels;
}

bool Has(const std::string& name, const char* part)
{
  return name.find(part) != std::string::npos;
}

Rgba IconColour(const std::string& name)
{
  if (Has(name, "_YL"))
    return YELLOW;
  if (Has(name, "_BU"))
    return BLUE;
  if (Has(name, "_RD"))
    return RED;
  if (Has(name, "_GR"))
    return GREEN;
  return GREY;
}

Look LookOf(const std::string& name)
{
  const auto it = Labels().find(name);
  std::string label = it != Labels().end() ? it->second : name.substr(3, 4);
  if (name == "GWWTRASBGH1")
    return {640, 480, 64, 64, Shape::Backdrop, "", BLUE};
  if (name == "GWWBOASBGH0")
    return {640, 480, 64, 64, Shape::Window, "", BLUE};
  if (Has(name, "GWWICO_"))
    return {36, 36, 64, 64, Shape::Icon, label.substr(0, 3), IconColour(name)};
  if (Has(name, "GWWTRS_"))
    return {150, 100, 128, 128, Shape::Picture, name.substr(7, 2), GREY};
  if (Has(name, "SHH") || Has(name, "FRAMSH"))
    return Has(name, "FRAM") ? Look{240, 60, 128, 32, Shape::Shadow, "", SHADOW}
                             : Look{60, 60, 64, 64, Shape::Shadow, "", SHADOW};
  if (Has(name, "ICH"))
    return {60, 60, 64, 64, Shape::Icon, label, IconColour(name)};
  if (Has(name, "PLAT") || Has(name, "BONU") || Has(name, "BEGIP") || Has(name, "FRAMB"))
    return {120, 30, 128, 32, Shape::Band, Has(name, "FRAMB") ? "" : label, GREY};
  if (Has(name, "SELEFL"))
    return {24, 48, 32, 64, Shape::Band, "", RED};
  if (name.size() == 11 && name.compare(7, 2, "__") == 0 && label != name.substr(3, 4))
    return {110, 22, 128, 32, Shape::Text, label, WHITE}; // a labelled text or name plate
  return {100, 22, 128, 32, Shape::Text, label, WHITE};
}


Canvas Picture(Fonts& fonts, const Look& look)
{
  Canvas c(look.tw, look.th);
  const float w = static_cast<float>(look.tw), h = static_cast<float>(look.th);
  switch (look.shape)
  {
  case Shape::Backdrop:
    c.VerticalGradient(0, 0, look.tw, look.th, Rgba{0.30f, 0.60f, 0.85f, 1}, Rgba{0.02f, 0.12f, 0.35f, 1});
    break;
  case Shape::Window:
    // A frame round the boat scene: bands at the top (the heading) and the edges, clear within.
    c.VerticalGradient(0, 0, look.tw, 10, Rgba{0.05f, 0.15f, 0.40f, 0.9f}, Rgba{0.05f, 0.15f, 0.40f, 0.6f});
    c.VerticalGradient(0, look.th - 4, look.tw, look.th, Rgba{0.05f, 0.15f, 0.40f, 0.6f}, Rgba{0.05f, 0.15f, 0.40f, 0.9f});
    c.VerticalGradient(0, 10, 3, look.th - 4, Rgba{0.05f, 0.15f, 0.40f, 0.8f}, Rgba{0.05f, 0.15f, 0.40f, 0.8f});
    c.VerticalGradient(look.tw - 3, 10, look.tw, look.th - 4, Rgba{0.05f, 0.15f, 0.40f, 0.8f},
                       Rgba{0.05f, 0.15f, 0.40f, 0.8f});
    break;
  case Shape::Icon:
    c.Disc(w / 2, h / 2, w / 2 - 1, look.colour);
    c.Ring(w / 2, h / 2, w / 2 - 4, w / 2 - 1, WHITE);
    Label(c, fonts, look.label, h / 2 + h / 10, static_cast<int>(h / 5) + 2, WHITE);
    break;
  case Shape::Band:
    c.RoundBox(1, 1, w - 1, h - 1, std::min(w, h) / 3, look.colour);
    if (!look.label.empty())
      Label(c, fonts, look.label, h * 0.72f, static_cast<int>(h * 0.55f), WHITE);
    break;
  case Shape::Text:
    Label(c, fonts, look.label, h * 0.8f, static_cast<int>(h * 0.7f), look.colour);
    break;
  case Shape::Shadow:
    c.RoundBox(1, 1, w - 1, h - 1, std::min(w, h) / 2, look.colour);
    break;
  case Shape::Picture:
    // A track preview: water with a course line through it and the track's letters.
    c.VerticalGradient(0, 0, look.tw, look.th, Rgba{0.35f, 0.70f, 0.45f, 1}, Rgba{0.10f, 0.40f, 0.75f, 1});
    c.Ring(w / 2, h / 2, w / 3, w / 3 + 6, WHITE);
    Label(c, fonts, look.label, h * 0.6f, static_cast<int>(h * 0.25f), WHITE);
    break;
  }
  return c;
}

r2build::Entry Quad(const std::string& name, const std::string& texture, float w, float h)
{
  return r2build::MeshEntry(name, zelvomenu::QuadMesh(texture, w, h));
}

// Flame frame k: a tongue of fire whose tip sways with k.
Canvas Flame(int k)
{
  Canvas c(32, 64);
  const float sway = 4.0f * std::sin(static_cast<float>(k) * 0.6283185f);
  c.Triangle(6, 62, 26, 62, 16 + sway, 4, Rgba{0.95f, 0.35f, 0.05f, 0.9f});
  c.Triangle(10, 62, 22, 62, 16 + 0.6f * sway, 22, Rgba{1.0f, 0.85f, 0.20f, 0.95f});
  return c;
}

// The lock pictures: a padlock on the group's colour (b, a) or a key (keys).
Canvas Lock(Fonts& fonts, int which)
{
  Canvas c(64, 64);
  const Rgba base = which == 0 ? YELLOW : which == 1 ? BLUE : GREEN;
  c.Disc(32, 32, 31, Rgba{base.r * 0.5f, base.g * 0.5f, base.b * 0.5f, 1});
  c.Ring(32, 32, 27, 31, WHITE);
  if (which < 2)
  {
    c.Ring(32, 24, 8, 12, GREY);
    c.RoundBox(18, 26, 46, 48, 4, GREY);
  }
  else
  {
    c.Ring(22, 32, 5, 10, GREY);
    c.RoundBox(30, 29, 52, 35, 2, GREY);
  }
  Label(c, fonts, "LOCKED", 60, 9, WHITE);
  return c;
}

// Open water round the scene boats' circle: 40 cross lines on the ellipse of half-axes 1750 by
// 2400 round (0, 2150), in the boats' direction of travel, starting where their circle starts.
boattrack::Course SceneCourse()
{
  boattrack::Course c;
  c.name = MENU_SCENE_TRACK;
  c.loop = true;
  constexpr int LINES = 40;
  for (int i = 0; i < LINES; ++i)
  {
    const float t = 1.5707963f + 6.2831853f * static_cast<float>(i) / LINES;
    boattrack::CrossLine l;
    l.x = 1750.0f * std::sin(t);
    l.z = 2150.0f + 2400.0f * std::cos(t);
    l.width = 1600.0f;
    c.lines.push_back(l);
  }
  c.amplitude = 0.0f; // a calm sea: the boats float on the drawn surface
  return c;
}

r2build::Bytes MakeTps(const Canvas& canvas, std::string* error)
{
  pictools::Picture pic;
  pic.width = static_cast<uint32_t>(canvas.Width());
  pic.height = static_cast<uint32_t>(canvas.Height());
  pic.pixels = canvas.Pixels(false);
  r2build::Bytes out;
  if (!pictools::MakeTps(pic, false, false, true, &out, error))
    out.clear();
  return out;
}

std::string TextureName(const std::string& name)
{
  return "TWX" + name.substr(3);
}
} // namespace

std::vector<std::string> ListNames()
{
  std::vector<std::string> out;
  auto add = [&out](const char* name) {
    if (std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
  };
  for (const char* n : menu_TrackListNames)
    add(n);
  for (const char* n : menu_BoatListNames)
    add(n);
  return out;
}

std::vector<r2build::Entry> Entries(Fonts& fonts, const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> out;
  for (const std::string& name : ListNames())
  {
    if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
      continue;
    if (name.rfind("T_FFIRE_A2", 0) == 0)
    {
      out.push_back(TextureEntry(name, Flame(name.back() - '0')));
      continue;
    }
    const Look look = LookOf(name);
    out.push_back(TextureEntry(TextureName(name), Picture(fonts, look)));
    out.push_back(Quad(name, TextureName(name), look.w, look.h));
  }
  if (std::find(leaveOut.begin(), leaveOut.end(), MENU_SCENE_TRACK) == leaveOut.end())
    out.push_back(boattrack::TrackEntry(SceneCourse()));
  // The scene draws the water of track slot 0 (its texture letters 'G', '9').
  for (r2build::Entry& e : boatassets::WaterEntries('G', '9'))
    if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
      out.push_back(std::move(e));
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>> TextureTps(const std::vector<r2build::Entry>& entries,
                                                               std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out;
  for (const r2build::Entry& e : entries)
  {
    // The water's frames and falls ("T?TWAT...") keep the pictures every texture gets.
    if (e.name.empty() || e.name[0] != 'T' || e.data.size() < 36 || e.name.compare(2, 4, "TWAT") == 0)
      continue;
    auto get = [&](size_t at) {
      return e.data[at] | e.data[at + 1] << 8 | e.data[at + 2] << 16 | static_cast<uint32_t>(e.data[at + 3]) << 24;
    };
    pictools::Picture pic;
    pic.width = get(16);
    pic.height = get(20);
    const size_t first = 36 + 4 * static_cast<size_t>(get(4));
    if (get(8) != 4 || first + size_t{4} * pic.width * pic.height > e.data.size())
      continue;
    for (size_t i = 0; i < size_t{pic.width} * pic.height; ++i)
      pic.pixels.push_back(get(first + 4 * i));
    r2build::Bytes tps;
    if (!pictools::MakeTps(pic, false, false, true, &tps, error))
      return {};
    out.emplace_back(e.name + ".tps", std::move(tps));
  }
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>> Tps(Fonts& fonts, const std::vector<r2build::Entry>& entries,
                                                        std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out = TextureTps(entries, error);
  if (!error->empty())
    return {};
  for (int i = 0; i < 3; ++i)
  {
    r2build::Bytes tps = MakeTps(Lock(fonts, i), error);
    if (tps.empty())
      return {};
    out.emplace_back(std::string(menu_LockTextures[i]) + ".tps", std::move(tps));
  }
  Canvas plate(128, 64);
  plate.RoundBox(1, 1, 127, 63, 20, BLUE);
  Label(plate, fonts, "CLASS 2", 42, 26, WHITE);
  r2build::Bytes tps = MakeTps(plate, error);
  if (tps.empty())
    return {};
  out.emplace_back(std::string(MENU_CLASS1_TEXTURE) + ".tps", std::move(tps));
  return out;
}
} // namespace zelvoselect
