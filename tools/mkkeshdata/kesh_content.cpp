// kesh_content.cpp -- sets for every row: front-end pictures with 2D lists, cars with their
// sheen, brake and two-level models, paint jobs, tracks with placements and a world header, the
// textures of every set's pictures, the UI pictures, and the raw files (score and select images,
// paths); the fonts come from kesh_fonts.cpp, the message files from kesh_messages.cpp, the
// worlds and road sets from tools/mkcartrack.
#include "tools/mkkeshdata/kesh_content.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/visuals/carmodel.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/route_builder.h"
#include "tools/mkcartrack/track_builder.h"

namespace kesh_content
{
namespace
{
// Filler that does not compress to nothing, the same on every run.
Bytes Filler(size_t size, uint32_t seed)
{
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i)
  {
    x = x * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

std::string Name(const char* a, int n)
{
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s%d", a, n);
  return buf;
}

carset::Set PictureSet(int pictures, uint32_t plhd, int models, uint32_t padding)
{
  carset::Set s;
  for (int i = 0; i < pictures; ++i)
    s.pictures.push_back({Name("pic", i), uint16_t(16 << (i % 3)), 16});
  for (int i = 0; i < models; ++i)
    s.models.push_back({Name("MODEL", i), 1.0f + float(i), 1 + i % 2});
  s.plhdRecords = plhd;
  s.padding = padding;
  return s;
}

// The brake lamps' picture of car set `car` (1-13), a red glow.
const char* CarBrakePicture(int car)
{
  return car % 2 ? "C1_BRAKE" : "C3_BRAKE2";
}

carset::Set CarSet(int car)
{
  carset::Set s;
  // The hood's sheen is drawn through the view-dependent path under the sheen picture the car
  // gives it.
  s.models = {{"BODY", 2.5f, 2},     {"HOODSHEEN", 1.2f, 1, 0x11}, {"SHEEN", 1.0f, 1},
              {"BRAKE_FL", 0.4f, 1}, {"BRAKE_FR", 0.4f, 1},        {"WHEEL_FL", 0.5f, 2},
              {"WHEEL_FR", 0.5f, 2}, {"SPOILER", 0.8f, 3},         {"COCKPIT", 1.0f, 4}};
  s.pictures = {{Name("car", car) + "body", 128, 128},
                {"glass", 32, 32, 1},
                {"tyre", 64, 64},
                {"HOODSHEEN", 64, 32},
                {CarBrakePicture(car), 16, 16, 1}};
  // The nine parts the car model assembly names, sized as a car's parts.
  constexpr float PART_RADIUS[CAR_PART_COUNT] = {2.5f, 1.2f, 2.5f, 0.4f, 2.4f,
                                                 2.4f, 1.2f, 0.4f, 0.6f};
  // The body's layers have a far level too, so that cars down the road still show.
  for (int part = 0; part < CAR_PART_COUNT; ++part)
    s.models.push_back({std::string(carmodel_CarPrefix(car - 1)) + carmodel_PartSuffix(part),
                        PART_RADIUS[part], PART_RADIUS[part] >= 2.0f ? 2 : 1});
  // The car type's paintable pictures, which the paint jobs relink to their own textures.
  const CarPaintables paintables = carmodel_Paintables(car - 1);
  for (int k = 0; k < paintables.count; ++k)
    s.pictures.push_back({paintables.names[k], 32, 32});
  s.padding = 150000u + 5000u * unsigned(car);
  return s;
}

// A paint job's row: car type t, paint p (rows car1pj1 .. car13pj12).
int PaintJobCar(int row)
{
  return (row - RES_FIRST_PAINT_JOB) / PAINT_SUFFIX_COUNT;
}
int PaintJobPaint(int row)
{
  return (row - RES_FIRST_PAINT_JOB) % PAINT_SUFFIX_COUNT;
}

// A paint job: one texture per paintable picture of its car, named picture + suffix.
carset::Set PaintJobSet(int row)
{
  carset::Set s;
  const int car = PaintJobCar(row);
  const CarPaintables paintables = carmodel_Paintables(car);
  const char* suffix = carmodel_PaintSuffix(car, PaintJobPaint(row));
  for (int k = 0; k < paintables.count; ++k)
    s.pictures.push_back({std::string(paintables.names[k]) + suffix, 16, 16});
  return s;
}

// The shade a suffix names (0xAABBGGRR), so that a painted car shows its colour.
uint32_t PaintColour(const std::string& suffix)
{
  struct Shade
  {
    const char* suffix;
    uint32_t colour;
  };
  constexpr Shade SHADES[] = {
      {"_BLU", 0xFFD04020}, {"_RED", 0xFF2020D0}, {"_YEL", 0xFF20D0E0}, {"_GRN", 0xFF30B030},
      {"_PUR", 0xFFA02090}, {"_TEL", 0xFF909020}, {"_TEA", 0xFF909020}, {"_ORG", 0xFF2080F0},
      {"_ORA", 0xFF2080F0}, {"_CHR", 0xFFC0C0C0}, {"_SIL", 0xFFB0B0B0}, {"_SLV", 0xFFB0B0B0},
      {"_PNK", 0xFFB070F0}, {"_PIN", 0xFFB070F0}, {"_SGN", 0xFF20C0A0}, {"_CYA", 0xFFE0D020},
      {"_CYN", 0xFFE0D020}, {"_PLC", 0xFFF0F0F0}, {"_BLK", 0xFF202020}, {"_GOL", 0xFF30A0D0},
      {"_GRY", 0xFF707070}, {"_BWN", 0xFF204070}, {"_TBL", 0xFF806040}, {"_ROY", 0xFFB02010},
      {"_LIM", 0xFF20E0A0}, {"_CAM", 0xFF306050}, {"_WHT", 0xFFFFFFFF}, {"_YER", 0xFF2060E0}};
  for (const Shade& shade : SHADES)
    if (suffix == shade.suffix)
      return shade.colour;
  return 0xFF808080;
}

// Sizes of the fixed model entries as drawn: wheel, effects, weapons, wings, track objects.
float EntryRadius(int entry)
{
  if (entry == MODEL_ENTRY_WHEEL)
    return 0.5f;
  if (entry < MODEL_ENTRY_WEAPON)
    return entry >= MODEL_ENTRY_SPARK && entry < MODEL_ENTRY_THRUSTER ? 0.6f : 1.0f;
  if (entry < MODEL_ENTRY_CONE)
    return 0.8f;
  return 1.5f;
}

// The shared sets every race loads ("wings.lzs") or the race tracks load ("vehicles.lzs"): the
// wheel, effect, weapon and wing models with the rims, effect and fire pictures; the track
// objects' models with both mine looks.
constexpr int WINGS_ROW = RES_FIRST_FRONT_END + 16, VEHICLES_ROW = RES_FIRST_FRONT_END + 17;
// "selcom.lzs", one of the sets the front end holds from the logo on: the menus' pictures.
constexpr int MENU_SET_ROW = RES_FIRST_FRONT_END + 4;
// "hud.lzs", which every race loads: the countdown's numbers among its pictures.
constexpr int HUD_ROW = RES_FIRST_FRONT_END + 7;

// A number's picture as seven bars, white edged in black, over a clear ground.
std::vector<uint32_t> DigitPixels(int digit, uint32_t side)
{
  // Bars a to g: top, upper right, lower right, bottom, lower left, upper left, middle.
  static const uint8_t BARS[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int s = int(side), t = s / 8, x0 = s / 4, x1 = s - s / 4, y0 = s / 16, y1 = s - s / 16,
            ym = s / 2;
  struct Box
  {
    int l, tp, r, b;
  };
  const Box boxes[7] = {{x0, y0, x1, y0 + t},
                        {x1 - t, y0, x1, ym},
                        {x1 - t, ym, x1, y1},
                        {x0, y1 - t, x1, y1},
                        {x0, ym, x0 + t, y1},
                        {x0, y0, x0 + t, ym},
                        {x0, ym - t / 2, x1, ym + t - t / 2}};
  const auto inBar = [&](int x, int y, int grow)
  {
    for (int b = 0; b < 7; ++b)
      if ((BARS[digit] >> b & 1) && x >= boxes[b].l - grow && x < boxes[b].r + grow &&
          y >= boxes[b].tp - grow && y < boxes[b].b + grow)
        return true;
    return false;
  };
  std::vector<uint32_t> px;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x)
      px.push_back(inBar(x, y, 0) ? 0xFFFFFFFFu : inBar(x, y, 2) ? 0xFF000000u : 0u);
  return px;
}

// The HUD's plates and the tachometer, as pictures of w x h texels (the texture capped; its
// sides are powers of two).
struct HudPicture
{
  const char* name;
  uint16_t width, height;
};
constexpr HudPicture HUD_PICTURES[] = {
    {"SPEEDBG", 256, 128},     {"SPEEDBG2", 128, 64},      {"ELAPSEBG", 256, 64},
    {"ELAPSEBG2", 128, 32},    {"TACHOMETER_LG", 128, 64}, {"TACHOMETER_MD", 64, 64},
    {"TACHOMETER_SM", 64, 32},
};

// A plate: dark blue with a lighter edge. A tachometer: the dial (a plate with ten marks) over
// its lit bar, green to red from left to right.
std::vector<uint32_t> HudPixels(const std::string& name, uint32_t w, uint32_t h)
{
  const bool tacho = name.rfind("TACHOMETER", 0) == 0;
  std::vector<uint32_t> px;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
    {
      const uint32_t half = tacho ? h / 2 : h, row = tacho && y >= half ? y - half : y;
      const bool edge = x < 2 || x + 2 >= w || row < 2 || row + 2 >= half;
      if (tacho && y >= half)
      {
        const uint32_t red = 255 * x / (w - 1), green = 255 - red;
        px.push_back(0xFF000000u | (green << 8) | red);
      }
      else if (tacho && row + 4 >= half && x % (w / 10) == 0)
        px.push_back(0xFFFFFFFFu);
      else
        px.push_back(edge ? 0xFFA08060u : 0xFF402010u);
    }
  return px;
}

void AddVehicleModels(int row, carset::Set& s)
{
  const bool wings = row == WINGS_ROW;
  const int first = wings ? MODEL_ENTRY_WHEEL : MODEL_ENTRY_CONE;
  const int last = wings ? MODEL_ENTRY_CONE : MODEL_ID_COUNT;
  for (int e = first; e < last; ++e)
    s.models.push_back({carmodel_EntryName(e), EntryRadius(e), 1});
  if (!wings)
  {
    s.models.push_back({"MINEG1", 1.0f, 1});
    s.models.push_back({"MINE1", 2.0f, 1});
    return;
  }
  for (int r = 0; r < RIM_COUNT; ++r)
  {
    char name[24];
    carmodel_RimName(r, name, sizeof name);
    s.pictures.push_back({name, 32, 32});
  }
  for (int k = 0; k < FX_PICTURE_COUNT; ++k)
    if (std::string(carmodel_FxPictureName(k)) != "ARROW")
      s.pictures.push_back({carmodel_FxPictureName(k), 32, 32, k < 9 ? 1u : 0u});
  for (int k = 1; k <= 10; ++k)
    s.pictures.push_back({Name("SHEEN", k), 32, 32});
  for (const char* fire : {"FIREGEN01", "FIREGEN03", "FIREGEN05", "FIREGEN07", "FIREGEN10"})
    s.pictures.push_back({fire, 32, 32, 1});
}

// The names the texture rules single out, each on one track (the track's own list is on its
// set too): sizes copied or turned, the light textures, the arrow, skies, street lights.
struct RuleName
{
  int track;
  const char* name;
  uint16_t width, height;
};
const RuleName RULE_NAMES[] = {
    {0, "B2", 32, 32},          {0, "CONTROLS_SM", 64, 32},    {0, "FRONTLIGHT", 16, 16},
    {0, "SIDELIGHT", 16, 16},   {0, "HEADLIGHT_GLOW", 16, 16}, {0, "ARROW", 32, 16},
    {1, "SUNSET_1", 64, 32},    {1, "BLUSKY2", 64, 32},        {1, "DESRTSKY", 64, 32},
    {1, "AL_GRNSKY", 64, 32},   {2, "AL_STRTLIGHT", 16, 16},   {2, "AL_STRTBLUE", 16, 16},
    {2, "AL_STRTORNG", 16, 16}, {2, "AL_FUTLIGH2", 16, 16},    {3, "CNTDWN_GO", 32, 32},
};

carset::Set TrackSet(int track)
{
  carset::Set s;
  for (int i = 0; i < 24; ++i)
    s.models.push_back({Name("SCENERY", i), 4.0f + float(i), 1 + i % 4});
  s.models.push_back({"POLE1_A1", 2.0f, 1});
  // Two pictures of one name: the second finds the texture owned and links in the second pass.
  s.pictures = {{"road", 256, 256},
                {"sky", 256, 128},
                {"sky", 256, 128},
                {"grass", 128, 128},
                {"water", 64, 64, 1}};
  std::set<std::string> names;
  const auto add = [&](const char* name, uint16_t w, uint16_t h)
  {
    if (names.insert(name).second)
      s.pictures.push_back({name, w, h});
  };
  for (const char* name : tex_ListNames(TEXLIST_TRACK, track))
    add(name, 16, 16);
  // Lists A-D spread over the tracks, so that every name is on one.
  for (TexList list : {TEXLIST_A, TEXLIST_B, TEXLIST_C, TEXLIST_D})
  {
    const std::vector<const char*> all = tex_ListNames(list, 0);
    for (size_t k = 0; k < all.size(); ++k)
      if (k % RES_TRACK_COUNT == size_t(track))
        add(all[k], 16, 16);
  }
  for (const RuleName& r : RULE_NAMES)
    if (r.track == track)
      add(r.name, r.width, r.height);
  s.plhdRecords = 4;
  for (int i = 0; i < 40; ++i)
    s.placements.push_back({Name("PLACE", i), float(i * 10), 0, float(track)});
  s.worldHeader = true;
  const bool largest = track == LARGEST_TRACK;
  s.padding = largest ? 2900000u : track < 6 ? 500000u + 100000u * unsigned(track) : 200000u;
  return s;
}

bool IsSetRow(int i)
{
  return i >= RES_FIRST_FONT_TEX && (i < 24 || i >= RES_FIRST_FRONT_END) && i < RES_FIRST_WORLDS;
}

carset::Set SetOf(int i)
{
  if (i < 24)
    return PictureSet(4, 2, 0, 0);
  if (i == WINGS_ROW || i == VEHICLES_ROW)
  {
    carset::Set s = PictureSet(6, 3, i % 3, 0);
    AddVehicleModels(i, s);
    return s;
  }
  if (i == MENU_SET_ROW)
  {
    // The menus' background: the full picture in its two bands (the race setup's below) and
    // the copy that scrolls behind the buttons.
    carset::Set s = PictureSet(6, 3, i % 3, 0);
    s.pictures.push_back({"BACKGROUND", 640, 1008});
    s.pictures.push_back({"BACKGROUND_SFX", 64, 64});
    // The 3D buttons' models, sized for the menus' camera space (rows 40 apart at depth 300)
    // and seen to 1,000, with the pictures the buttons put on them: a plate's front and back,
    // the cursor and the two signs.
    for (const carset::Model& m :
         std::initializer_list<carset::Model>{{"BUTTON_S1G1", 30.0f, 1, 1, 1000.0f},
                                              {"BUTTON_S2G1", 30.0f, 1, 1, 1000.0f},
                                              {"CURSORG1", 14.0f, 1, 1, 1000.0f},
                                              {"AB_BUTTONG1", 16.0f, 1, 1, 1000.0f},
                                              {"ARROW_BGG1", 8.0f, 1, 0, 1000.0f},
                                              {"ARROW_FGG1", 8.0f, 1, 0, 1000.0f},
                                              {"BAR_BGG1", 20.0f, 1, 0, 1000.0f},
                                              {"BAR_FGG1", 20.0f, 1, 0, 1000.0f}})
      s.models.push_back(m);
    for (const char* picture : {"BUTTON", "BUTTON_SELECT", "CURSOR", "CURSOR_B", "A1", "B1"})
      s.pictures.push_back({picture, 64, 32});
    // The maker's logo page.
    s.pictures.push_back({"CORVALE", 512, 177});
    // The intro's splash page, its left and right parts side by side over the whole frame (the
    // right one placed at 255 in the half-frame layout).
    s.pictures.push_back({"KESH_SPLASH_A", 510, 448});
    s.pictures.push_back({"KESH_SPLASH_B", 130, 448});
    return s;
  }
  if (i == HUD_ROW)
  {
    carset::Set s = PictureSet(6, 3, i % 3, 0);
    for (const char* number : {"CNTDWN1", "CNTDWN2", "CNTDWN3"})
      s.pictures.push_back({number, 64, 64, 1});
    for (const HudPicture& p : HUD_PICTURES)
      s.pictures.push_back({p.name, p.width, p.height});
    return s;
  }
  if (i < RES_FIRST_CAR)
    return PictureSet(6, 3, i % 3, i == 41 ? 200000u : 0u);
  if (i < RES_FIRST_PAINT_JOB)
    return CarSet(i - RES_FIRST_CAR + 1);
  if (i < RES_FIRST_TRACK)
    return PaintJobSet(i);
  return TrackSet(i - RES_FIRST_TRACK);
}

uint16_t Capped(uint16_t side)
{
  return std::min<uint16_t>(side, 64);
}

uint32_t TrackScaled(int track, uint32_t largest, uint32_t small)
{
  return track == LARGEST_TRACK ? largest : small + 1000u * uint32_t(track);
}
} // namespace

Bytes FileBytes(int i)
{
  if (i < 6)
    return MessageFile(i);
  if (i >= RES_FIRST_FONT_TEX && i < RES_FIRST_FONT_TEX + FONT_FILE_COUNT)
    return carset::Build(FontTextureSet(i - RES_FIRST_FONT_TEX));
  if (i >= RES_FIRST_FONT_DATA && i < RES_FIRST_FONT_DATA + FONT_FILE_COUNT)
    return FontGlyphFile(i - RES_FIRST_FONT_DATA);
  if (i == 6)
    return Filler(65536, 6);
  if (i == 7)
    return Filler(4096, 7);
  if (IsSetRow(i))
    return carset::Build(SetOf(i));
  if (i < RES_FIRST_FRONT_END)
    return Filler(4096, uint32_t(i));
  const int track = (i - RES_FIRST_TRACK) % RES_TRACK_COUNT;
  if (i < RES_FIRST_ROAD)
    return cartrack::BuildWorlds(track, TrackScaled(track, 950000, 100000));
  if (i < RES_FIRST_PATH)
    return cartrack::BuildRoad(track);
  return cartrack::BuildRoutes(track, i >= RES_FIRST_PATH_BACK);
}

std::vector<carset::Texture> SetTextures(int i)
{
  if (i >= RES_FIRST_FONT_TEX && i < RES_FIRST_FONT_TEX + FONT_FILE_COUNT)
    return FontTextures(i - RES_FIRST_FONT_TEX);
  std::vector<carset::Texture> textures;
  if (!IsSetRow(i))
    return textures;
  std::set<std::string> names;
  for (const carset::Picture& p : SetOf(i).pictures)
  {
    if (!names.insert(p.name).second)
      continue;
    carset::Texture t;
    t.name = p.name;
    t.width = Capped(p.width);
    t.height = Capped(p.height);
    if (p.name == "B2")
      t.width = t.height = 16; // the picture takes the texture's size
    else if (p.name == "CONTROLS_SM")
      std::swap(t.width, t.height); // and turned
    // Every third texture is stored as 8-bit indices, every fifth turned.
    const size_t k = textures.size();
    t.format = k % 3 == 2 ? 27 : 0;
    t.swapped = t.height > t.width || k % 5 == 4;
    t.translucent = (p.flags & 1) != 0;
    if (i >= RES_FIRST_CAR && i < RES_FIRST_PAINT_JOB &&
        p.name == CarBrakePicture(i - RES_FIRST_CAR + 1))
    {
      // Red, brightest at the lamp's middle.
      t.format = 0;
      t.swapped = false;
      for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x)
        {
          const bool middle =
              x >= t.width / 4 && x < 3 * t.width / 4 && y >= t.height / 4 && y < 3 * t.height / 4;
          t.pixels.push_back(middle ? 0xFF4040FFu : 0xFF1818C0u);
        }
    }
    if (i == WINGS_ROW && p.name.rfind("FIREGEN", 0) == 0)
    {
      // Flames: yellow at the root fading through orange to red at the tips.
      t.format = 0;
      t.swapped = false;
      for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x)
        {
          const uint32_t g = 0xE0 - 0xB0 * y / t.height;
          t.pixels.push_back(0xFF000000u | 0x10u << 16 | g << 8 | 0xFFu);
        }
    }
    if (p.name.rfind("CNTDWN", 0) == 0 && i == HUD_ROW)
    {
      t.format = 0;
      t.swapped = false;
      t.pixels = DigitPixels(p.name.back() - '0', t.width);
    }
    for (const HudPicture& hud : HUD_PICTURES)
      if (i == HUD_ROW && p.name == hud.name)
      {
        t.format = 0;
        t.swapped = false;
        t.pixels = HudPixels(p.name, t.width, t.height);
      }
    if (i >= RES_FIRST_PAINT_JOB && i < RES_FIRST_TRACK)
    {
      // The paint's colour over a checker of its darker shade.
      const uint32_t colour = PaintColour(p.name.substr(p.name.size() - 4));
      const uint32_t dark = 0xFF000000u | ((colour & 0x00FEFEFEu) >> 1);
      t.format = 0;
      t.swapped = false;
      for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x)
          t.pixels.push_back(((x / 4 + y / 4) & 1) ? dark : colour);
    }
    textures.push_back(t);
  }
  return textures;
}

carset::ObjectSet SetObjects(int i)
{
  carset::ObjectSet objects;
  if (!IsSetRow(i) || (i >= RES_FIRST_FONT_TEX && i < RES_FIRST_FONT_TEX + FONT_FILE_COUNT))
    return objects;
  const carset::Set set = SetOf(i);
  const bool track = i >= RES_FIRST_TRACK;
  objects.shortForm = track;
  // Track, arena and stunt sets draw each object in three layers (base, forward, backward) of
  // two meshes; the obstacle set in one.
  const bool layered = track && i < RES_FIRST_TRACK + RES_TRACK_COUNT - 1;
  std::vector<std::string> textures;
  for (const carset::Picture& p : set.pictures)
    if (std::find(textures.begin(), textures.end(), p.name) == textures.end())
      textures.push_back(p.name);
  uint32_t seed = uint32_t(i) * 7919u;
  for (size_t m = 0; m < set.models.size(); ++m)
  {
    const carset::Model& model = set.models[m];
    // A model named with a '1' finds its objects under the name variant with '2'.
    std::string name = model.name;
    if (name == "POLE1_A1")
      name = "POLE2_A2";
    for (int level = 0; level < std::min(model.lodCount, 4); ++level)
    {
      carset::Object o;
      o.name = name;
      const float r = model.radius;
      seed = seed * 1664525u + 1013904223u;
      const uint8_t colour[4] = {uint8_t(96 + (seed >> 24) % 128), uint8_t(96 + (seed >> 16) % 128),
                                 uint8_t(96 + (seed >> 8) % 128), 128};
      std::string texture =
          textures.empty() ? std::string() : textures[(m + size_t(level)) % textures.size()];
      // A car's parts take its type's own shape; its body and hood wear its paintable
      // pictures, so that its paint job shows, and its cabin the glass.
      if (i >= RES_FIRST_CAR && i < RES_FIRST_PAINT_JOB)
      {
        const int car = i - RES_FIRST_CAR;
        const std::string prefix = carmodel_CarPrefix(car);
        const CarPaintables paintables = carmodel_Paintables(car);
        int part = -1;
        for (int k = 0; k < CAR_PART_COUNT && part < 0; ++k)
          if (name == prefix + carmodel_PartSuffix(k))
            part = k;
        if (part == PART_FRAME || part == PART_HULK)
          texture = paintables.names[level % paintables.count];
        else if (part == PART_HOOD)
          texture = paintables.names[1 % paintables.count];
        else if (part == PART_BRAKE || part == PART_BRAKE2)
          texture = CarBrakePicture(car + 1);
        if (part >= 0)
        {
          o.meshes = CarPartMeshes(car, part, level, colour, texture, "glass");
          objects.objects.push_back(std::move(o));
          continue;
        }
      }
      // Finer levels have more segments; every level has a box and a ring.
      const int segments = 48 >> level;
      // Particles and sparks, drawn by the hundred, the wheels and the police bar are a box
      // alone.
      const bool particle = name.rfind("SMOKEG", 0) == 0 || name.rfind("SPLASHG", 0) == 0 ||
                            name == "FIREFIRE" || name == "SPARKG1" ||
                            name == carmodel_EntryName(MODEL_ENTRY_WHEEL) ||
                            name.rfind("CAR", 0) == 0;
      const auto shapes = [&](carset::Object& out, const std::string& tex)
      {
        out.meshes.push_back(carset::BoxMesh(0.6f * r, 0.4f * r, 0.6f * r, colour, tex));
        if (!particle)
          out.meshes.push_back(carset::RingMesh(0.8f * r, 0.5f * r, segments < 4 ? 4 : segments,
                                                colour, level == 1 ? std::string() : tex));
      };
      shapes(o, texture);
      if (layered)
      {
        shapes(o, texture);
        shapes(o, texture);
      }
      objects.objects.push_back(std::move(o));
    }
  }
  return objects;
}

std::vector<carset::Texture> UiPictures()
{
  std::vector<carset::Texture> pictures;
  for (const char* name : tex_NormalBlendNames())
    pictures.push_back({name, 64, 32});
  pictures.push_back({"opback_menu", 128, 64});
  pictures.push_back({"defaultfont", 256, 64, 27, false, true});
  // Pictures that blend reversed: a palette one, a turned one and a translucent one.
  pictures.push_back({"cursor", 32, 32, 27});
  pictures.push_back({"sidebar", 32, 128, 0, true});
  pictures.push_back({"glow", 64, 64, 0, false, true});
  // The title prompt's panel and controller pictures (the pause overlay's too), the options
  // menu's second controller picture and its 31 background frames.
  pictures.push_back({"pgtex", 128, 128});
  // The pause overlay's highlight bar, drawn at half alpha over its rows.
  pictures.push_back({"opbar", 128, 16, 0, false, true});
  pictures.push_back({"padkesh1", 128, 64});
  pictures.push_back({"padkesh2", 128, 64});
  for (int frame = 0; frame < 31; ++frame)
  {
    char name[16];
    std::snprintf(name, sizeof name, "op\\back00%02d", frame);
    pictures.push_back({name, 64, 32});
  }
  return pictures;
}
} // namespace kesh_content
